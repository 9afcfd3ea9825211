// A jack's colour matrix: the full matrix in 16.16 fixed point, or the
// pair of matrix types.
#include <cmath>

#include "ku_fixed.h"
#include "ku_internal.h"

namespace {

// Reads or sets a jack's colour matrix through one driver record, converting between the caller's
// doubles and the record's 16.16 words. The word count is the sum of the three arrays that
// matrix_value joins: 10 for the matrix, 4 for inoffset and 4 for outoffset. Version 1 uses these
// values and version 2 the pair of matrix types; bquery chooses between reading and setting.
constexpr int matrix_words = 18;

bool to_fixed(double value, int32_t &word) { return ku_to_fixed16(value, ku_fixed_rounding::nearest, word); }

// The 18 values in wire order: matrix, then inoffset, then outoffset.
double &matrix_value(ku_jack_matrixinfo &m, int i)
{
    // Maps one running index onto the three arrays: 9 is matrix[9], 12 is inoffset[2] and 17 is
    // outoffset[3].
    if (i < 10)
        return m.v1.matrix[i];
    if (i < 14)
        return m.v1.inoffset[i - 10];
    return m.v1.outoffset[i - 14];
}

} // namespace

extern "C" int ku_jack_matrix(ku_handle *ku, int jack, int bquery, int version, int,
                              ku_jack_matrixinfo *pvalue)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (pvalue == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_jack_matrix rec;
    ku_record_init(&rec);
    rec.jack = static_cast<uint32_t>(jack);
    if (bquery != 0) {
        rec.command = OXLINK_JACK_MATRIX_GET;
        if (int res = ox_driver_call(ku, OXLINK_REQ_JACK_MATRIX, &rec); res != KU_OK)
            return res;
        // In a query the version matters only after the driver has answered, so a driver error
        // takes precedence over an unknown version.
        if (version == 1) {
            // A word of 98304 gives 1.5, and -32768 gives -0.5.
            for (int i = 0; i < matrix_words; ++i)
                matrix_value(*pvalue, i) = rec.matrix[i] / 65536.0;
        } else if (version == 2) {
            pvalue->v2.matrixtype_source = static_cast<int32_t>(rec.matrixtype_source);
            pvalue->v2.matrixtype_dest = static_cast<int32_t>(rec.matrixtype_dest);
        } else {
            return KU_ERROR_NOTIMPLEMENTED;
        }
        return KU_OK;
    }
    if (version == 1) {
        rec.command = OXLINK_JACK_MATRIX_SET;
        // A value that can't be converted ends the call before the request is sent, so the driver
        // doesn't get a partly filled matrix.
        for (int i = 0; i < matrix_words; ++i)
            if (!to_fixed(matrix_value(*pvalue, i), rec.matrix[i]))
                return KU_ERROR_PARAMETER;
        rec.flags = static_cast<uint32_t>(pvalue->v1.flags);
        rec.matrixid = static_cast<uint32_t>(pvalue->v1.matrixid);
    } else if (version == 2) {
        rec.command = OXLINK_JACK_MATRIX_SET_TYPES;
        rec.matrixtype_source = static_cast<uint32_t>(pvalue->v2.matrixtype_source);
        rec.matrixtype_dest = static_cast<uint32_t>(pvalue->v2.matrixtype_dest);
        rec.flags = static_cast<uint32_t>(pvalue->v2.flags);
        rec.matrixid = static_cast<uint32_t>(pvalue->v2.matrixid);
    } else {
        return KU_ERROR_NOTIMPLEMENTED;
    }
    return ox_driver_call(ku, OXLINK_REQ_JACK_MATRIX, &rec);
}
