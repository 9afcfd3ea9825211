/* kestrel.h - Belmar2 board code: register primitives, chip programmers
 * and the board update sequence. */
#ifndef ZORBOOTSTRAP_BOARDS_KESTREL_H
#define ZORBOOTSTRAP_BOARDS_KESTREL_H

#include "bootstrap.h"

#ifdef __cplusplus
extern "C" {
#endif

int kestrel_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid);
int kestrel_program_svf(bs_handle *pbs, unsigned int version, char *description,
                        unsigned char *buffer, unsigned int buffersize);

#ifdef __cplusplus
}
#endif

#endif
