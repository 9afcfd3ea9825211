// The colour-matrix conversion of a captured picture: 8-bit fixed-point
// matrices between the six matrix types, in place on 4:2:2 groups of two
// pixels (Cb Y0 Cr Y1 for YCbCr, B G0 R G1 for RGB).
#ifndef KU_MEM_COLOUR_H
#define KU_MEM_COLOUR_H

#include <cstdint>

// One conversion: for each output (Y, Cb, Cr) the coefficients of the
// inputs (byte 1 or 3: Y or G; byte 0: Cb or B; byte 2: Cr or R), scaled
// by 256, and the constant added before the shift right by 8.  Every result
// is clamped to 0..255.
struct ku_colour_matrix {
    int32_t coef[3][3];
    int32_t bias[3];
};

// The matrix from type `from` (1 to 6) to type `to` (3 to 6, not `from`);
// null for any other pair.
const ku_colour_matrix *ku_colour_matrix_of(int from, int to);

// Converts the first `bytes` bytes of buffer (whole 4-byte groups; a
// remainder is left alone) from type `from` to type `to`.  Returns the type
// the buffer holds afterwards: `to`, or `from` for a pair without a
// conversion (the buffer untouched).
int ku_colour_convert(uint8_t *buffer, uint64_t bytes, int from, int to);

#endif // KU_MEM_COLOUR_H
