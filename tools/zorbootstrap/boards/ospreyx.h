/* ospreyx.h - the older board family's updater and the version parsers. */
#ifndef ZORBOOTSTRAP_BOARDS_OSPREYX_H
#define ZORBOOTSTRAP_BOARDS_OSPREYX_H

#include "bootstrap.h"

#ifdef __cplusplus
extern "C" {
#endif

unsigned int ospreyx_scan_version(const char *version);
unsigned int jedec_scan_version(const char *version);
/* Date YYYYMMDD of a Xilinx bitstream header, 0 when none.  Looks at no
 * more than the first 266 bytes and never past size. */
int ospreyx_scan_date(const unsigned char *p, size_t size);

int ospreyx_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid);
int ospreyx_program(bs_handle *pbs, unsigned int flashmap, unsigned int version,
                    char *description, unsigned char *buffer, unsigned int buffersize);
int ospreyx_verify(bs_handle *pbs, char *description, unsigned int version);
int ospreyx_flash_info(bs_handle *pbs);

#ifdef __cplusplus
}
#endif

#endif
