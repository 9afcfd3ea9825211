// The switch EEPROM's image format, as the switch walks it at power-up:
// byte 0 the signature 0x5A, bytes 2-3 the little-endian count of the
// bytes after the 4-byte header, then 6-byte entries {16-bit register
// address, 32-bit value}, little-endian.  The walk stops at the count and
// at the end of the EEPROM.
#pragma once

#include <cstdint>

#include "register_map.h"

namespace zorsim::belmar2 {

// Calls f(register, value) for each entry of the EEPROM `bytes` (stored
// inverted, as in eeprom.img).  Returns the number of entries, or -1 when
// the signature is missing.
template <typename F>
int walk_eeprom(const uint8_t *inverted, F f)
{
    auto byte = [inverted](uint32_t i) { return static_cast<uint8_t>(~inverted[i]); };
    if (byte(0) != plx::eeprom_signature)
        return -1;
    uint32_t count = byte(2) | uint32_t{byte(3)} << 8;
    uint32_t end = 4 + count < plx::eeprom_size ? 4 + count : plx::eeprom_size;
    int entries = 0;
    for (uint32_t p = 4; p + 6 <= end; p += 6) {
        uint32_t reg = byte(p) | uint32_t{byte(p + 1)} << 8;
        uint32_t value = byte(p + 2) | uint32_t{byte(p + 3)} << 8 | uint32_t{byte(p + 4)} << 16 |
                         uint32_t{byte(p + 5)} << 24;
        f(reg, value);
        entries++;
    }
    return entries;
}

} // namespace zorsim::belmar2
