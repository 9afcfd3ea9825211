// 16.16 fixed point of the values callers give as doubles: matrices round
// to nearest, speeds truncate toward zero.
#ifndef KU_FIXED_H
#define KU_FIXED_H

#include <cmath>
#include <cstdint>

enum class ku_fixed_rounding {
    nearest,
    toward_zero
};

// False for a value that is not finite or whose word would not fit 32 bits.
inline bool ku_to_fixed16(double value, ku_fixed_rounding rounding, int32_t &word)
{
    if (!std::isfinite(value))
        return false;
    const double scaled = value * 65536.0;
    double whole = std::trunc(scaled);
    if (rounding == ku_fixed_rounding::nearest)
        whole = scaled > 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return false;
    word = static_cast<int32_t>(whole);
    return true;
}

#endif
