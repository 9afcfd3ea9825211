// The CRC that 7-series configuration logic keeps over a configuration
// stream: CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) over 37
// bits per register write, the 32 data bits and then the 5 bits of the
// register address, each least significant bit first.  Writing the CMD
// register with RCRC resets it to 0; a write to the CRC register compares
// the value written with it, and a mismatch fails the configuration.
#ifndef ZOR_FIRMWARE_CONFIG_CRC_H
#define ZOR_FIRMWARE_CONFIG_CRC_H

#include <cstdint>

namespace zorfwgen {

constexpr uint32_t config_crc_reg = 0;  // the CRC register
constexpr uint32_t config_cmd_reg = 4;  // the CMD register
constexpr uint32_t config_cmd_rcrc = 7; // CMD: reset the CRC

struct ConfigCrcTables {
    uint32_t byte[256];
    uint32_t five_bits[32];
};

constexpr uint32_t config_crc_bits(uint32_t crc, unsigned bits)
{
    for (unsigned i = 0; i < bits; ++i)
        crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    return crc;
}

constexpr ConfigCrcTables make_config_crc_tables()
{
    ConfigCrcTables t{};
    for (uint32_t i = 0; i < 256; ++i)
        t.byte[i] = config_crc_bits(i, 8);
    for (uint32_t i = 0; i < 32; ++i)
        t.five_bits[i] = config_crc_bits(i, 5);
    return t;
}

inline constexpr ConfigCrcTables config_crc_tables = make_config_crc_tables();

// The CRC after `data` was written to register `reg`.
constexpr uint32_t config_crc_word(uint32_t crc, uint32_t reg, uint32_t data)
{
    for (unsigned k = 0; k < 4; ++k)
        crc = (crc >> 8) ^ config_crc_tables.byte[(crc ^ (data >> (8 * k))) & 0xFF];
    return (crc >> 5) ^ config_crc_tables.five_bits[(crc ^ reg) & 0x1F];
}

// The table-driven step is the bit-serial definition.
static_assert([] {
    uint32_t slow = 0x12345678, fast = 0x12345678;
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t data = i * 0x9E3779B9u, reg = i & 0x1F;
        uint64_t bits = data | (uint64_t{reg} << 32);
        for (int b = 0; b < 37; ++b, bits >>= 1)
            slow = ((slow ^ static_cast<uint32_t>(bits)) & 1) ? (slow >> 1) ^ 0x82F63B78u : slow >> 1;
        fast = config_crc_word(fast, reg, data);
    }
    return slow == fast;
}());

} // namespace zorfwgen

#endif
