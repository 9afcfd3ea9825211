// Settings and faults of one virtual Belmar2, kept as key=value lines in
// the board's board.conf beside the keys of the driver core.  Every key,
// its meaning and its default is one row of the table in settings.cpp; the
// board reads them whenever its node is opened.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boards/setting_values.h"
#include "register_map.h"
#include "state.h"

namespace zorsim::belmar2 {

inline constexpr const char *settings_file = "board.conf";

// A register value shown and read in hexadecimal.
struct HexWord {
    uint32_t value;
    bool operator==(const HexWord &) const = default;
};

// A count that may be switched off; -1 is off.
struct OptionalCount {
    int64_t value = -1;
    bool enabled() const { return value >= 0; }
    bool operator==(const OptionalCount &) const = default;
};

// A probability in [0, 1], also kept as a threshold for 64-bit draws.
struct Probability {
    double value = 0.0;
    uint64_t threshold() const;
    bool operator==(const Probability &) const = default;
};

// A factor of the busy durations, above 0.
struct Factor {
    double value = 1.0;
    bool operator==(const Factor &) const = default;
};

// Which column of the busy durations (timing.h) the chips take.
enum class Timing : uint8_t {
    typical,
    slowest
};

// Error bits that a stuck flash shows beside WIP.
enum class StuckError : uint8_t {
    none,
    e_err,
    p_err
};

struct FlashChipFaults {
    HexWord rdid{flash_rdid};
    OptionalCount wip_stuck; // WIP sticks after this many program/erase/WRR operations
    StuckError stuck_error = StuckError::none;
    bool wel_never = false; // WREN never sets WEL
    bool no_stick = false;  // programmed bits stay 1
};

struct CpldFaults {
    HexWord idcode{xo2::default_idcode};
    bool fail_erase = false; // ISC_ERASE ends with Fail and erases nothing
    OptionalCount fail_row;  // programming this row ends with Fail
    bool stuck_busy = false; // Busy never clears; commands are refused
};

struct Settings {
    HexWord plx_revision{plx::default_revision};
    bool ral_fitted = true;
    bool sdi3g_fitted = true;
    HexWord dip_switches{0xF};
    Timing timing = Timing::typical;
    Factor timing_factor;
    uint32_t request_ns = 1100;            // virtual cost of one driver request
    bool realtime = false;                 // sleeps are real, the clock follows real time
    uint32_t flash_program_busy_reads = 0; // faults: busy for extra status reads
    uint32_t flash_erase_busy_reads = 0;
    uint32_t flash_wrr_busy_reads = 0;
    uint32_t cpld_program_busy_reads = 0;
    uint32_t cpld_erase_busy_reads = 0;
    uint32_t eeprom_busy_reads = 0;
    bool eeprom_stuck_busy = false;
    OptionalCount power_loss_after;
    uint64_t seed = 1;
    Probability bit_drop;
    Probability extra_busy;
    FlashChipFaults flash[flash_chips];
    CpldFaults cpld[cpld_count];
};

using zorsim::SettingInfo;

// All keys, in the order of the table.
std::span<const SettingInfo> setting_infos();

// Sets one key from its text.  Returns an empty string, or the reason the
// key or value was refused (nothing changed then).
std::string set_setting(Settings &settings, std::string_view key, std::string_view value);

// True when the key is one of the table's.
bool is_known_setting(std::string_view key);

// True when the key belongs to this board (a key of the table, or one with
// a chip prefix "flash<N>." or "cpld_<C>.", known or not); other keys are
// the driver core's.
bool is_board_key(std::string_view key);

// Applies key=value pairs: keys of the board must be valid, other keys are
// passed over.  Returns an empty string or the first reason; `settings`
// changes only when all are valid.
std::string apply_settings(const SettingPairs &pairs, Settings &settings);

// Reads the key=value lines of a settings file (blank lines and lines
// starting with '#' skipped).  Returns an empty string or "file:line: reason".
std::string read_settings_file(const std::string &path, SettingPairs &pairs);

// read_settings_file and apply_settings; a missing file gives the defaults.
std::string load_settings(const std::string &path, Settings &settings);

// Sets `key` to `value` in a settings file, replacing the key's line or
// appending one, keeping every other line; an empty value removes the key.
// Replaces the file in one rename.  Returns an empty string or the reason.
std::string update_settings_file(const std::string &path, std::string_view key, std::string_view value);

// One key=value line per setting that differs from its default.
std::string format_settings(const Settings &settings);

// Names of the CPLDs as settings and reports use them.
inline constexpr std::string_view cpld_names[cpld_count] = {"main", "ral", "sdi3g"};

} // namespace zorsim::belmar2
