// Hexadecimal digits of the texts callers give (raw deck commands, keys).
#include <array>
#include <cstdint>

#include "ku_internal.h"

namespace {

constexpr std::array<int8_t, 256> digit_values = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int8_t i = 0; i < 10; ++i)
        t['0' + i] = i;
    for (int8_t i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<int8_t>(10 + i);
        t['a' + i] = static_cast<int8_t>(10 + i);
    }
    return t;
}();

} // namespace

int ku_hex_digit(char c) { return digit_values[static_cast<uint8_t>(c)]; }
