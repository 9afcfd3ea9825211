/*
 * Turns configuration keys into a Settings value through one table, whose rows pair a key's help
 * text with the function that parses and stores it. Listing, key recognition and assignment all
 * use that table, so they agree on the key names. A second table maps device types to the flash
 * command that OspreyxKind::program compares with a request.
 */
#include "settings.h"

#include "boards/setting_values.h"

namespace zorsim::ospreyx {

namespace {

// The devtype row below repeats the range 22 to 27 in its limits and help text, so a new type
// needs changes in both places.
struct CommandEntry {
    uint32_t devtype;
    uint32_t command;
};

// The flash command of each board type of the family.
constexpr CommandEntry flash_commands[] = {
    {22, 13}, {23, 12}, {24, 11}, {25, 14}, {26, 15}, {27, 16},
};

// A status of the driver: 0 switches the fault off.  Kept below 0x10000,
// which holds every status code the library knows.
constexpr uint64_t max_status = 0xFFFF;

using Setter = std::string (*)(Settings &, std::string_view);

// The setter returns an empty string on success, otherwise a message without the key, which
// set_setting puts in front.
struct Entry {
    SettingInfo info;
    Setter set;
};

// The flash number is a template argument because Setter is a plain function pointer and cannot
// carry a captured value. Flash 4 sets no_stick[1].
template <uint32_t Flash>
std::string set_no_stick(Settings &s, std::string_view v)
{
    return parse_flag(v, s.no_stick[Flash - first_flash]);
}

// clang-format off
constexpr Entry entries[] = {
    {{"devtype", "22-27", "device type that query 13 answers; it selects the flash command the board accepts (22: 13, 23: 12, 24: 11, 25: 14, 26: 15, 27: 16)"},
     [](Settings &s, std::string_view v) { return parse_count(v, 22, 27, s.devtype); }},
    {{"jtag_status", "0|status", "fault: a JTAG request that passed its checks fails with this status and writes nothing (0: no fault)"},
     [](Settings &s, std::string_view v) { return parse_count(v, 0, max_status, s.jtag_status); }},
    {{"jtag_chip", "0|3-5", "with jtag_status: only requests for this flash fail (0: every flash)"},
     [](Settings &s, std::string_view v) {
         std::string err = parse_count(v, 0, first_flash + flash_count - 1, s.jtag_chip);
         // The parsed range is 0 to 5, so 1 and 2 must be refused here. The bad value is already
         // stored by then, but only in set_setting's copy.
         if (err.empty() && s.jtag_chip != 0 && s.jtag_chip < first_flash)
             err = "not 0 or a flash from 3 to 5: '" + std::string(v) + "'";
         return err;
     }},
    {{"flash3.no_stick", "0|1", "fault: flash 3 keeps its old image and version; its JTAG requests still answer 0, the listing shows the old version"},
     set_no_stick<3>},
    {{"flash4.no_stick", "0|1", "fault: the same for flash 4"}, set_no_stick<4>},
    {{"flash5.no_stick", "0|1", "fault: the same for flash 5"}, set_no_stick<5>},
    {{"versions_status", "0|status", "fault: once a JTAG request was answered since the node was opened, every version listing request fails with this status (0: no fault)"},
     [](Settings &s, std::string_view v) { return parse_count(v, 0, max_status, s.versions_status); }},
    {{"flash_info_status", "0|status", "fault: the flash-information request (debug operation 73) fails with this status (0: no fault)"},
     [](Settings &s, std::string_view v) { return parse_count(v, 0, max_status, s.flash_info_status); }},
};
// clang-format on

constexpr auto key_infos = infos_of(entries);

} // namespace

// The span views a table with static storage, so it stays valid after the call.
std::span<const SettingInfo> setting_infos() { return key_infos; }

bool is_board_key(std::string_view key)
{
    // Claims any single-digit flash key, even one without a row: "flash7.no_stick" is accepted
    // here and set_setting then answers "unknown key". The length test comes first so that key[5]
    // and key[6] exist.
    if (key.size() > 7 && key.starts_with("flash") && key[5] >= '0' && key[5] <= '9' && key[6] == '.')
        return true;
    for (const Entry &e : entries)
        if (e.info.name == key)
            return true;
    return false;
}

std::string set_setting(Settings &settings, std::string_view key, std::string_view value)
{
    for (const Entry &e : entries) {
        if (e.info.name != key)
            continue;
        // The setter works on a copy, so a refused value leaves the caller's settings as they
        // were.
        Settings changed = settings;
        std::string err = e.set(changed, value);
        if (!err.empty())
            return std::string(key) + ": " + err;
        settings = changed;
        return {};
    }
    return "unknown key '" + std::string(key) + "'";
}

std::string apply_settings(const SettingPairs &pairs, Settings &settings)
{
    // is_board_key and set_setting go in as callbacks. A non-empty result makes
    // OspreyxKind::configure discard the settings and leave the board without any.
    return apply_board_settings(pairs, settings, is_board_key, set_setting);
}

uint32_t flash_command(uint32_t devtype)
{
    for (const CommandEntry &entry : flash_commands)
        if (entry.devtype == devtype)
            return entry.command;
    // No row uses command 0, so 0 clearly means an unknown device type.
    return 0;
}

} // namespace zorsim::ospreyx
