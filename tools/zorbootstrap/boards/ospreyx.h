/* ospreyx.h - the older board family's updater and the version parsers. */
#ifndef ZORBOOTSTRAP_BOARDS_OSPREYX_H
#define ZORBOOTSTRAP_BOARDS_OSPREYX_H

#include "bitstream_date.h"
#include "bootstrap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The parsers pack a version string into the word that ospreyx_program prints and ospreyx_verify
   compares; ospreyx_update runs program, flash info and verify in that order for a chip. */
unsigned int ospreyx_scan_version(const char *version);
/* "288" gives 0x00020808; an empty string or one longer than four characters gives 0. */
unsigned int jedec_scan_version(const char *version);

int ospreyx_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid);
int ospreyx_program(bs_handle *pbs, unsigned int flashmap, unsigned int version, char *description,
                    unsigned char *buffer, unsigned int buffersize);
int ospreyx_verify(bs_handle *pbs, char *description, unsigned int version);
int ospreyx_flash_info(bs_handle *pbs);

#ifdef __cplusplus
}
#endif

#endif
