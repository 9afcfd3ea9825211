/* bitstream_date.h - the build date in a Xilinx bitstream header. */
#ifndef ZORTOOLS_BITSTREAM_DATE_H
#define ZORTOOLS_BITSTREAM_DATE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Date YYYYMMDD of a Xilinx bitstream header, 0 when none.  Looks at no
 * more than the first 266 bytes and never past size. */
int ospreyx_scan_date(const unsigned char *p, size_t size);

#ifdef __cplusplus
}
#endif

#endif
