/* The five firmware images built into the updater: read-only, alive as long
   as the program. Each runs from its _start symbol up to (not including) its
   _end symbol. */
#ifndef ZOR_FIRMWARE_BUILTIN_IMAGES_H
#define ZOR_FIRMWARE_BUILTIN_IMAGES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char fw_ic1_top_2_6_22_1_bit_start[], fw_ic1_top_2_6_22_1_bit_end[];
extern const unsigned char fw_ironwood_288_jed_start[], fw_ironwood_288_jed_end[];
extern const unsigned char fw_sdi3g_129_jed_start[], fw_sdi3g_129_jed_end[];
extern const unsigned char fw_plx_1_4_3_1_bin_start[], fw_plx_1_4_3_1_bin_end[];
extern const unsigned char fw_plx_2_2_0_1_bin_start[], fw_plx_2_2_0_1_bin_end[];

/* Size of an image from its two symbols, e.g.
   fw_image_size(fw_plx_2_2_0_1_bin_start, fw_plx_2_2_0_1_bin_end) is 70. */
static inline size_t fw_image_size(const unsigned char *start, const unsigned char *end)
{
    return (size_t)((uintptr_t)end - (uintptr_t)start);
}

#ifdef __cplusplus
}
#endif

#endif
