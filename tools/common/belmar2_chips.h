// The Belmar2's chips, one row per chip id in the order the update
// sequence visits them.  The update sequence, the catalogues, the
// container code and zorfw all read them from here.
#ifndef ZORTOOLS_BELMAR2_CHIPS_H
#define ZORTOOLS_BELMAR2_CHIPS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace belmar2 {

// The device type the board reports, and that its container entries carry.
inline constexpr int device_type = 28;

// The programmer that writes a chip; none: the updater never writes it.
enum class chip_kind {
    none,
    machxo2,
    virtex7,
    plx
};
// What makes an image plausible for a chip, as zorfw checks it.
enum class image_check {
    none,
    cpld_rows,
    bitstream,
    eeprom
};

// Configuration port bases of the MachXO2 CPLDs (board register offsets).
inline constexpr uint32_t main_cpld_port = 0x150000;
inline constexpr uint32_t ral_cpld_port = 0x8F000;
inline constexpr uint32_t sdi3g_cpld_port = 0xCF000;
// Revisions of the PCIe switch; each has its own EEPROM image.
inline constexpr unsigned switch_ba = 0xBA;
inline constexpr unsigned switch_ca = 0xCA;

struct chip {
    unsigned id;
    const char *module; // the name the board reports the chip's version under
    chip_kind kind;
    const char *label;        // how the container catalogue describes the chip
    uint32_t cpld_port;       // MachXO2 only
    unsigned switch_revision; // switch EEPROM only: the revision its image is for
    image_check check;
};

inline constexpr std::array<chip, 10> chips = {{
    {0, "cpld", chip_kind::machxo2, "machxo2", main_cpld_port, 0, image_check::cpld_rows},
    {1, "pciversion", chip_kind::virtex7, "virtex7", 0, 0, image_check::bitstream},
    {2, "pcie", chip_kind::plx, "plx eeprom", 0, switch_ba, image_check::eeprom},
    {3, "pgood", chip_kind::none, "pgood", 0, 0, image_check::none},
    {4, "hotplug", chip_kind::none, "hotplug", 0, 0, image_check::none},
    {5, "jtag", chip_kind::none, "jtag", 0, 0, image_check::none},
    {6, "powerup", chip_kind::none, "powerup", 0, 0, image_check::none},
    {7, "ral", chip_kind::machxo2, "ral", ral_cpld_port, 0, image_check::cpld_rows},
    {8, "pcie", chip_kind::plx, "plx eeprom", 0, switch_ca, image_check::eeprom},
    {9, "sdi3g", chip_kind::machxo2, "sdi3g", sdi3g_cpld_port, 0, image_check::cpld_rows},
}};
inline constexpr unsigned chip_count = chips.size();

// The first chip id reported under module, chip_count when none is.
constexpr unsigned chip_id(std::string_view module)
{
    for (const chip &c : chips)
        if (module == c.module)
            return c.id;
    return chip_count;
}

// The container catalogue's description of a chip's image into out (size
// bytes, always terminated): its label, and for the FPGA the build date of
// the bitstream at image ("virtex7 20160905"; 0 without an image).
void container_description(const chip &c, const unsigned char *image, size_t image_size, char *out,
                           size_t size);

} // namespace belmar2

#endif
