// PLX switch EEPROM images: a 4-byte header (0x5A, format byte 0x00, byte
// count) and register entries that the switch applies at power-up.
#include <array>

#include "fwgen.h"
#include "prng.h"

namespace zorfwgen {
namespace {

constexpr uint8_t signature = 0x5A;
constexpr uint8_t format_byte = 0x00;
constexpr unsigned entry_size = 6;
constexpr unsigned max_count = 32760; // the EEPROM holds 32 KiB with the header
constexpr unsigned ports = 16;
constexpr unsigned port_stride = 0x1000;

struct Setting {
    uint16_t offset;
    uint32_t value;
    uint32_t vary; // bits that differ from port to port
};

// Per-port register settings: subsystem ids, interrupt pin, device and link
// control, power budget, lane and port configuration.
constexpr std::array<Setting, 14> settings = {{
    {0x02C, 0x4B57001C, 0x00000000},
    {0x03C, 0x000001FF, 0x00000000},
    {0x068, 0x00002810, 0x00000000},
    {0x070, 0x10110040, 0x000F0000},
    {0x078, 0x00400000, 0x0000FF00},
    {0x07C, 0x00000000, 0x00000000},
    {0x1DC, 0x00000200, 0x000000FF},
    {0x208, 0x00000032, 0x00000000},
    {0x20C, 0x0000F501, 0x000000F0},
    {0x220, 0x01000040, 0x00000000},
    {0x224, 0x00000000, 0x0000000F},
    {0x234, 0x00000001, 0x00000000},
    {0x238, 0x00007FFF, 0x00000000},
    {0x660, 0x00000C21, 0x00000003},
}};

struct Entry {
    uint16_t address;
    uint32_t value;
};

// The other registers in a fixed order: the settings of every port first,
// then vendor-specific words of each port from 0x800 on.
Entry other_entry(size_t index, Prng &prng)
{
    if (index < settings.size() * ports) {
        const Setting &s = settings[index % settings.size()];
        unsigned port = static_cast<unsigned>(index / settings.size());
        uint32_t value = s.value ^ (prng.next32() & s.vary);
        return {static_cast<uint16_t>(port * port_stride + s.offset), value};
    }
    index -= settings.size() * ports;
    unsigned port = static_cast<unsigned>(index % ports);
    unsigned word = static_cast<unsigned>(index / ports);
    uint32_t value = prng.next32() & 0x00FF00FF;
    return {static_cast<uint16_t>(port * port_stride + 0x800 + 4 * word), value};
}

void put_entry(std::vector<uint8_t> &out, Entry e)
{
    out.push_back(static_cast<uint8_t>(e.address));
    out.push_back(static_cast<uint8_t>(e.address >> 8));
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(e.value >> shift));
}

} // namespace

std::string_view invalid_reason(const PlxDesc &desc)
{
    if (desc.count == 0 || desc.count % entry_size != 0 || desc.count > max_count)
        return "the byte count must be a multiple of 6 from 6 to 32760";
    return {};
}

std::vector<uint8_t> make_plx(const PlxDesc &desc)
{
    if (!invalid_reason(desc).empty())
        return {};
    std::vector<uint8_t> out = {signature, format_byte, static_cast<uint8_t>(desc.count),
                                static_cast<uint8_t>(desc.count >> 8)};
    const size_t entries = desc.count / entry_size;
    // The version entry sits in the middle: a reader has to walk the entries.
    const size_t version_at = entries / 2;
    Prng prng(seed_of("plx eeprom", desc.version));
    for (size_t i = 0, other = 0; i < entries; ++i) {
        if (i == version_at)
            put_entry(out, {plx_version_register, desc.version});
        else
            put_entry(out, other_entry(other++, prng));
    }
    return out;
}

} // namespace zorfwgen
