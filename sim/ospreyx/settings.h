// Settings and faults of one virtual OspreyX-family board, kept as
// key=value lines in board.conf beside the driver core's keys.  Every key
// is one row of the table in settings.cpp; the board reads them whenever
// its node is opened.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boards/setting_values.h"

namespace zorsim::ospreyx {

// The driver numbers the board's three flashes 3, 4 and 5.
inline constexpr uint32_t first_flash = 3;
inline constexpr uint32_t flash_count = 3;
inline constexpr uint32_t default_device_type = 23;

struct Settings {
    uint32_t devtype = default_device_type; // 22 to 27
    uint32_t jtag_status = 0;               // fault: status of failing JTAG requests, 0 none
    uint32_t jtag_chip = 0;                 // with jtag_status: only this flash (3-5); 0 every flash
    bool no_stick[flash_count] = {};        // fault: programming this flash changes nothing
    uint32_t versions_status = 0;           // fault: listing status after a JTAG request, 0 none
    uint32_t flash_info_status = 0;         // fault: status of the flash-information request, 0 none
    bool operator==(const Settings &) const = default;
};

using zorsim::SettingInfo;

// All keys, in the order of the table.
std::span<const SettingInfo> setting_infos();

// True when the key belongs to this board: a key of the table, or any key
// that starts with "flash<digit>." (so a mistyped flash key is refused).
bool is_board_key(std::string_view key);

// Sets one key from its text.  Returns an empty string, or the reason the
// key or value was refused (nothing changed then).
std::string set_setting(Settings &settings, std::string_view key, std::string_view value);

// Applies key=value pairs: keys of the board must be valid, the others are
// the driver core's and are passed over.  Returns an empty string or the
// first reason; `settings` changes only when all are valid.
std::string apply_settings(const SettingPairs &pairs, Settings &settings);

// The flash command that the driver accepts from a board of this device
// type, 0 for a type outside the family.
uint32_t flash_command(uint32_t devtype);

} // namespace zorsim::ospreyx
