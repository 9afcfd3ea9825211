/* The built-in firmware images, generated at build time by zorfwgen and
   included byte for byte. The build passes the image directory to the
   assembler's include path. */

.macro zor_image name, file
    .section .rodata
    .balign 16
    .globl \name\()_start
    .type \name\()_start, @object
\name\()_start:
    .incbin "\file"
    .size \name\()_start, . - \name\()_start
    .globl \name\()_end
    .type \name\()_end, @object
\name\()_end:
.endm

zor_image fw_ic1_top_2_6_22_1_bit, "ic1_top_2_6_22_1.bit"
zor_image fw_ironwood_288_jed, "ironwood_288.jed"
zor_image fw_sdi3g_129_jed, "sdi3g_129.jed"
zor_image fw_plx_1_4_3_1_bin, "plx_1_4_3_1.bin"
zor_image fw_plx_2_2_0_1_bin, "plx_2_2_0_1.bin"

.section .note.GNU-stack,"",@progbits
