/*
 * Turns key=value text into the fields of a Settings object and back, driven by one constexpr
 * table of keys. A key is split into a scope, a chip index and a field name, matched against the
 * table, and handed to that row's setter, which picks a parse overload from the member's type.
 * Loading a file chains reading the lines and applying them; writing settings out walks the same
 * table with the getters and format overloads. Updating a file works on its text alone and needs
 * no Settings object. Functions that can fail return an empty string for success and the reason
 * otherwise.
 */
#include "settings.h"

#include "driver/settings.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zorsim::belmar2 {

// Scales the probability to the range of a 64-bit draw: 0.5 gives 2^63, 0.25 gives 2^62.
uint64_t Probability::threshold() const
{
    // Written as a negated comparison so that NaN also ends up at 0.
    if (!(value > 0.0))
        return 0;
    // 1.0 would scale to 2^64, which does not fit in uint64_t, and converting it would be
    // undefined. The largest double below 1 scales to 2^64 - 2048, which fits.
    if (value >= 1.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(std::ldexp(value, 64));
}

namespace {

// Tells which part of Settings a key lives in: the object itself, one element of flash[], or one
// element of cpld[].
enum class Scope {
    board,
    flash,
    cpld
};

// One overload per member type, all with the same parameters, so that the setter templates can
// call parse without knowing the type. Types with a fixed set of values ignore the maximum.
std::string parse(std::string_view v, uint64_t max, uint64_t &out) { return parse_count(v, 0, max, out); }
std::string parse(std::string_view v, uint64_t max, uint32_t &out) { return parse_count(v, 0, max, out); }
std::string parse(std::string_view v, uint64_t, bool &out) { return parse_flag(v, out); }
std::string parse(std::string_view v, uint64_t max, HexWord &out) { return parse(v, max, out.value); }

// Accepts three spellings of off besides a plain count. The count is parsed into a local first, so
// a refused value leaves the old one in place.
std::string parse(std::string_view v, uint64_t max, OptionalCount &out)
{
    if (v == "off" || v == "none" || v == "-1") {
        out.value = -1;
        return {};
    }
    uint64_t n = 0;
    std::string err = parse(v, max, n);
    // The cast keeps the value as long as the row's maximum is at most INT64_MAX; a larger count
    // would turn negative and read as off.
    if (err.empty())
        out.value = static_cast<int64_t>(n);
    return err;
}

// A decimal fraction, all of the text; NaN when it is none.
double real(std::string_view v)
{
    double d = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // Both tests are needed: from_chars stops quietly at the first character it cannot use, so
    // "0.5x" converts to 0.5 with end short of the text. Empty text fails through ec.
    return ec == std::errc() && end == v.data() + v.size() ? d : std::nan("");
}

std::string parse(std::string_view v, uint64_t, Probability &out)
{
    double d = real(v);
    // NaN fails both comparisons, so the negated form refuses text that is no number together with
    // values out of range.
    if (!(d >= 0.0 && d <= 1.0))
        return "not a probability from 0 to 1: '" + std::string(v) + "'";
    out.value = d;
    return {};
}

// Zero is refused, unlike for a probability; the upper bound comes from the table row, for example
// 1000 for timing_factor.
std::string parse(std::string_view v, uint64_t max, Factor &out)
{
    double d = real(v);
    if (!(d > 0.0 && d <= static_cast<double>(max)))
        return "not a factor above 0 and at most " + std::to_string(max) + ": '" + std::string(v) + "'";
    out.value = d;
    return {};
}

// Must stay in the order of enum Timing, because format uses the enum value as the index.
constexpr std::array<std::string_view, 2> timing_names = {"typical", "slowest"};

std::string parse(std::string_view v, uint64_t, Timing &out)
{
    return parse_name(v, timing_names, "typical or slowest", out);
}

// Must stay in the order of enum StuckError, for the same reason as timing_names.
constexpr std::array<std::string_view, 3> stuck_error_names = {"none", "e_err", "p_err"};

std::string parse(std::string_view v, uint64_t, StuckError &out)
{
    return parse_name(v, stuck_error_names, "none, e_err or p_err", out);
}

std::string format(uint64_t v, uint64_t) { return std::to_string(v); }
std::string format(uint32_t v, uint64_t) { return std::to_string(v); }
std::string format(bool v, uint64_t) { return v ? "1" : "0"; }
// Writes "off" for a disabled count, which parse accepts again.
std::string format(const OptionalCount &v, uint64_t) { return v.enabled() ? std::to_string(v.value) : "off"; }
std::string format(const HexWord &v, uint64_t max)
{
    char buf[16];
    // The row's maximum chooses the width: 32-bit words are padded to eight digits, as in
    // 0x00190201, while small fields stay short, as in 0xba. The longest result is 10 characters
    // plus the terminator.
    std::snprintf(buf, sizeof buf, max > 0xFFFF ? "0x%08x" : "0x%x", v.value);
    return buf;
}
std::string format(const Probability &v, uint64_t)
{
    char buf[32];
    // 17 significant digits are enough to read back exactly the same double; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v.value);
    return buf;
}
std::string format(const Factor &v, uint64_t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v.value);
    return buf;
}
std::string format(Timing v, uint64_t) { return std::string(timing_names[static_cast<size_t>(v)]); }
std::string format(StuckError v, uint64_t) { return std::string(stuck_error_names[static_cast<size_t>(v)]); }

using Setter = std::string (*)(Settings &, unsigned, std::string_view, uint64_t);
using Getter = std::string (*)(const Settings &, unsigned, uint64_t);

// M is a pointer to a member, so each instantiation is a plain function whose address can stand in
// the constexpr table. The parse and format overloads must be declared above these templates, or
// calls on plain types such as bool would not find them.
template <auto M>
std::string set_board(Settings &s, unsigned, std::string_view v, uint64_t max)
{
    return parse(v, max, s.*M);
}
template <auto M>
std::string get_board(const Settings &s, unsigned, uint64_t max)
{
    return format(s.*M, max);
}
template <auto M>
std::string set_flash(Settings &s, unsigned i, std::string_view v, uint64_t max)
{
    // The index is not checked here. It must be below flash_chips, which split_key and the loop in
    // format_settings both ensure.
    return parse(v, max, s.flash[i].*M);
}
template <auto M>
std::string get_flash(const Settings &s, unsigned i, uint64_t max)
{
    return format(s.flash[i].*M, max);
}
template <auto M>
std::string set_cpld(Settings &s, unsigned i, std::string_view v, uint64_t max)
{
    // As with the flashes, the caller must keep the index below cpld_count.
    return parse(v, max, s.cpld[i].*M);
}
template <auto M>
std::string get_cpld(const Settings &s, unsigned i, uint64_t max)
{
    return format(s.cpld[i].*M, max);
}

// One row of the table. The scope and field together identify the key, so both must match in a
// lookup.
struct Entry {
    Scope scope;
    // The key without its chip prefix: "rdid" stands for flash0.rdid up to the last chip.
    std::string_view field;
    // Handed to both functions: an upper limit for counts and factors, and the choice of width for
    // hexadecimal words. Rows whose type ignores it hold 0 or 1.
    uint64_t max;
    Setter set;
    Getter get;
    SettingInfo info;
};

constexpr uint64_t u32 = UINT32_MAX;
// The row for power_loss_after halves this to INT64_MAX, the largest count an OptionalCount can
// store in its signed value.
constexpr uint64_t u64 = UINT64_MAX;

// clang-format off
constexpr Entry entries[] = {
    {Scope::board, "plx_revision", 0xFF, set_board<&Settings::plx_revision>, get_board<&Settings::plx_revision>,
     {"plx_revision", "0x00-0xff", "revision of the PCIe switch, the low byte of its register 8 (0xba, 0xca or any other)"}},
    {Scope::board, "ral_fitted", 1, set_board<&Settings::ral_fitted>, get_board<&Settings::ral_fitted>,
     {"ral_fitted", "0|1", "the RAL module is fitted: 0x80000 reads 0x12345678 and its CPLD answers"}},
    {Scope::board, "sdi3g_fitted", 1, set_board<&Settings::sdi3g_fitted>, get_board<&Settings::sdi3g_fitted>,
     {"sdi3g_fitted", "0|1", "the SDI3G module is fitted: 0xC0000 reads 0x12345678 and its CPLD answers"}},
    {Scope::board, "dip_switches", 0xF, set_board<&Settings::dip_switches>, get_board<&Settings::dip_switches>,
     {"dip_switches", "0x0-0xf", "the SDI3G module's DIP switches as 0xC0038 reads them (0xf: all OFF)"}},
    {Scope::board, "timing", 0, set_board<&Settings::timing>, get_board<&Settings::timing>,
     {"timing", "typical|slowest", "busy durations of the flashes, CPLDs and EEPROM controller: the datasheets' typical or maximum figures, in virtual time"}},
    {Scope::board, "timing_factor", 1000, set_board<&Settings::timing_factor>, get_board<&Settings::timing_factor>,
     {"timing_factor", "factor", "multiplies every busy duration; above 1 with slowest the chips are slower than their datasheets allow"}},
    {Scope::board, "request_ns", u32, set_board<&Settings::request_ns>, get_board<&Settings::request_ns>,
     {"request_ns", "nanoseconds", "virtual time one driver request costs"}},
    {Scope::board, "realtime", 1, set_board<&Settings::realtime>, get_board<&Settings::realtime>,
     {"realtime", "0|1", "the board's time is real time: a program's sleeps really wait, busy periods last in real time"}},
    {Scope::board, "flash_program_busy_reads", u32, set_board<&Settings::flash_program_busy_reads>, get_board<&Settings::flash_program_busy_reads>,
     {"flash_program_busy_reads", "count", "fault: status reads that show WIP after a page program, beyond its duration"}},
    {Scope::board, "flash_erase_busy_reads", u32, set_board<&Settings::flash_erase_busy_reads>, get_board<&Settings::flash_erase_busy_reads>,
     {"flash_erase_busy_reads", "count", "fault: status reads that show WIP after a sector erase, beyond its duration"}},
    {Scope::board, "flash_wrr_busy_reads", u32, set_board<&Settings::flash_wrr_busy_reads>, get_board<&Settings::flash_wrr_busy_reads>,
     {"flash_wrr_busy_reads", "count", "fault: status reads that show WIP after a register write (WRR), beyond its duration"}},
    {Scope::board, "cpld_program_busy_reads", u32, set_board<&Settings::cpld_program_busy_reads>, get_board<&Settings::cpld_program_busy_reads>,
     {"cpld_program_busy_reads", "count", "fault: CPLD status reads that show Busy after a row program or ISC_PROGRAM_DONE, beyond its duration"}},
    {Scope::board, "cpld_erase_busy_reads", u32, set_board<&Settings::cpld_erase_busy_reads>, get_board<&Settings::cpld_erase_busy_reads>,
     {"cpld_erase_busy_reads", "count", "fault: CPLD status reads that show Busy after ISC_ERASE, beyond its duration"}},
    {Scope::board, "eeprom_busy_reads", u32, set_board<&Settings::eeprom_busy_reads>, get_board<&Settings::eeprom_busy_reads>,
     {"eeprom_busy_reads", "count", "fault: reads of switch register 0x260 that show bit 18 after an EEPROM read or write, beyond its duration"}},
    {Scope::board, "eeprom_stuck_busy", 1, set_board<&Settings::eeprom_stuck_busy>, get_board<&Settings::eeprom_stuck_busy>,
     {"eeprom_stuck_busy", "0|1", "fault: the EEPROM controller's busy bit never clears and it takes no command"}},
    {Scope::board, "power_loss_after", u64 >> 1, set_board<&Settings::power_loss_after>, get_board<&Settings::power_loss_after>,
     {"power_loss_after", "off|count", "fault: the power fails when this many driver requests have been answered since the board was first opened in a process: the process ends at once (SIGKILL), the chips keep what was written, the next use powers the board up again; one shot, the board removes the key when it fires"}},
    {Scope::board, "seed", u64, set_board<&Settings::seed>, get_board<&Settings::seed>,
     {"seed", "number", "seed of the random faults; the generator restarts from it at every power-up and when it is set"}},
    {Scope::board, "bit_drop", 1, set_board<&Settings::bit_drop>, get_board<&Settings::bit_drop>,
     {"bit_drop", "0-1", "random fault: probability that one programmed bit of a flash page, CPLD row or EEPROM word does not stick"}},
    {Scope::board, "extra_busy", 1, set_board<&Settings::extra_busy>, get_board<&Settings::extra_busy>,
     {"extra_busy", "0-1", "random fault: probability that a flash, CPLD or EEPROM operation shows busy for one more status read"}},
    {Scope::flash, "rdid", u32, set_flash<&FlashChipFaults::rdid>, get_flash<&FlashChipFaults::rdid>,
     {"flash<N>.rdid", "0x...", "fault: identification read by RDID from flash chip N (0-7); 0x00190201 is the expected part"}},
    {Scope::flash, "wip_stuck", u32, set_flash<&FlashChipFaults::wip_stuck>, get_flash<&FlashChipFaults::wip_stuck>,
     {"flash<N>.wip_stuck", "off|count", "fault: WIP of chip N sticks once this many program, erase or WRR operations have been done since power-up (0: from power-up)"}},
    {Scope::flash, "stuck_error", 0, set_flash<&FlashChipFaults::stuck_error>, get_flash<&FlashChipFaults::stuck_error>,
     {"flash<N>.stuck_error", "none|e_err|p_err", "fault: error bit that chip N shows beside a stuck WIP"}},
    {Scope::flash, "wel_never", 1, set_flash<&FlashChipFaults::wel_never>, get_flash<&FlashChipFaults::wel_never>,
     {"flash<N>.wel_never", "0|1", "fault: WREN never sets WEL on chip N"}},
    {Scope::flash, "no_stick", 1, set_flash<&FlashChipFaults::no_stick>, get_flash<&FlashChipFaults::no_stick>,
     {"flash<N>.no_stick", "0|1", "fault: bits programmed into chip N do not stick (a verify finds them still 1)"}},
    {Scope::cpld, "idcode", u32, set_cpld<&CpldFaults::idcode>, get_cpld<&CpldFaults::idcode>,
     {"cpld_<C>.idcode", "0x...", "IDCODE of CPLD C (main, ral, sdi3g); 0x012bd043 is a MachXO2-7000HC"}},
    {Scope::cpld, "fail_erase", 1, set_cpld<&CpldFaults::fail_erase>, get_cpld<&CpldFaults::fail_erase>,
     {"cpld_<C>.fail_erase", "0|1", "fault: ISC_ERASE of CPLD C ends with Fail"}},
    {Scope::cpld, "fail_row", xo2::config_rows - 1, set_cpld<&CpldFaults::fail_row>, get_cpld<&CpldFaults::fail_row>,
     {"cpld_<C>.fail_row", "off|row", "fault: programming this row of CPLD C ends with Fail"}},
    {Scope::cpld, "stuck_busy", 1, set_cpld<&CpldFaults::stuck_busy>, get_cpld<&CpldFaults::stuck_busy>,
     {"cpld_<C>.stuck_busy", "0|1", "fault: CPLD C stays Busy: its reads still answer, every other command is refused"}},
};
// clang-format on

constexpr auto key_infos = infos_of(entries);

// The field is a view into the key that was split, so the result must not outlive that text.
struct ParsedKey {
    Scope scope = Scope::board;
    unsigned index = 0;
    std::string_view field;
};

// Takes a key apart without looking at the table: "flash3.rdid" becomes flash, 3, "rdid" and
// "cpld_ral.idcode" becomes cpld, 1, "idcode".
ParsedKey split_key(std::string_view key)
{
    constexpr std::string_view flash = "flash";
    constexpr std::string_view cpld = "cpld_";
    // The size test leaves room for the digit, the dot and at least one character of field, so the
    // two index accesses stay inside the key. Board keys such as flash_program_busy_reads fail on
    // the digit and fall through.
    if (key.size() > flash.size() + 2 && key.substr(0, flash.size()) == flash && key[flash.size()] >= '0' &&
        key[flash.size()] < '0' + static_cast<int>(flash_chips) && key[flash.size() + 1] == '.') {
        return {Scope::flash, static_cast<unsigned>(key[flash.size()] - '0'), key.substr(flash.size() + 2)};
    }
    if (key.substr(0, cpld.size()) == cpld) {
        std::string_view rest = key.substr(cpld.size());
        for (unsigned i = 0; i < cpld_count; i++) {
            std::string_view name = cpld_names[i];
            // The dot must follow the name directly, so a longer name that merely starts with a
            // known one does not match.
            if (rest.size() > name.size() + 1 && rest.substr(0, name.size()) == name &&
                rest[name.size()] == '.') {
                return {Scope::cpld, i, rest.substr(name.size() + 1)};
            }
        }
    }
    // Malformed chip keys such as "flash9.rdid" also land here whole. No board field contains a
    // dot, so their lookup finds nothing.
    return {Scope::board, 0, key};
}

// The board scope counts as one, so that loops over the indices visit its rows once.
unsigned scope_count(Scope scope)
{
    switch (scope) {
    case Scope::flash:
        return flash_chips;
    case Scope::cpld:
        return cpld_count;
    case Scope::board:
        break;
    }
    return 1;
}

// The reverse of split_key: the row "rdid" with index 3 gives "flash3.rdid". The index has no
// effect on board rows.
std::string key_name(const Entry &e, unsigned index)
{
    switch (e.scope) {
    case Scope::flash:
        return "flash" + std::to_string(index) + "." + std::string(e.field);
    case Scope::cpld:
        return "cpld_" + std::string(cpld_names[index]) + "." + std::string(e.field);
    case Scope::board:
        break;
    }
    return std::string(e.field);
}

} // namespace

std::span<const SettingInfo> setting_infos() { return key_infos; }

// The setter parses straight into the matching member. A chip field without its prefix, such as
// "idcode", is unknown, because the scope has to match as well.
std::string set_setting(Settings &settings, std::string_view key, std::string_view value)
{
    ParsedKey parsed = split_key(key);
    for (const Entry &e : entries) {
        if (e.scope == parsed.scope && e.field == parsed.field) {
            std::string err = e.set(settings, parsed.index, value, e.max);
            return err.empty() ? err : std::string(key) + ": " + err;
        }
    }
    return "unknown key '" + std::string(key) + "'";
}

// Uses the same match as set_setting, so it is true exactly for the keys that set_setting can
// find; the value plays no part.
bool is_known_setting(std::string_view key)
{
    ParsedKey parsed = split_key(key);
    for (const Entry &e : entries) {
        if (e.scope == parsed.scope && e.field == parsed.field)
            return true;
    }
    return false;
}

// Wider than is_known_setting: "flash9.rdid" and "cpld_x.y" count as the board's too. A mistyped
// chip key is thereby claimed here and not taken for one of the driver core's.
bool is_board_key(std::string_view key)
{
    // The digit test keeps board keys like flash_erase_busy_reads out of this shortcut; the table
    // search below finds them.
    if (key.substr(0, 5) == "cpld_" ||
        (key.size() > 5 && key.substr(0, 5) == "flash" && key[5] >= '0' && key[5] <= '9'))
        return true;
    for (const Entry &e : entries) {
        if (e.scope == Scope::board && e.field == key)
            return true;
    }
    return false;
}

std::string apply_settings(const SettingPairs &pairs, Settings &settings)
{
    return apply_board_settings(pairs, settings, is_board_key, set_setting);
}

std::string read_settings_file(const std::string &path, SettingPairs &pairs)
{
    std::ifstream in(path);
    if (!in)
        return path + ": cannot be read";
    // Cleared only after the file has opened, so an unreadable file leaves the caller's pairs
    // alone. After a bad line they hold the pairs read before it.
    pairs.clear();
    std::string text;
    // Counts blank and comment lines as well, so the number in a message is the line's place in
    // the file, starting at 1.
    for (unsigned number = 1; std::getline(in, text); number++) {
        SettingLine line = split_setting_line(text);
        if (line.kind == SettingLine::Kind::not_pair)
            return path + ":" + std::to_string(number) + ": not a key=value line";
        if (line.kind == SettingLine::Kind::pair)
            pairs.emplace_back(line.key, line.value);
    }
    return {};
}

std::string load_settings(const std::string &path, Settings &settings)
{
    // Only a file that does not exist is accepted silently, with settings left as the caller
    // passed them. Other failures of access go on to the read, which reports a file it cannot
    // open.
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        return {};
    SettingPairs pairs;
    std::string err = read_settings_file(path, pairs);
    if (err.empty())
        err = apply_settings(pairs, settings);
    return err.empty() ? err : path + ": " + err;
}

std::string format_settings(const Settings &settings)
{
    // Built once from the member initializers in Settings, so a changed default there needs no
    // change here.
    static const Settings defaults{};
    std::string out;
    for (const Entry &e : entries) {
        for (unsigned i = 0; i < scope_count(e.scope); i++) {
            std::string value = e.get(settings, i, e.max);
            // Comparing the formatted text lets one test serve every member type. Dip switches at
            // 0xf, the default, give no line; at 0x3 they give "dip_switches=0x3".
            if (value != e.get(defaults, i, e.max))
                out += key_name(e, i) + "=" + value + "\n";
        }
    }
    return out;
}

// The key and value are written as given, without a lookup in the table, so keys that are not the
// board's can be stored as well.
std::string update_settings_file(const std::string &path, std::string_view key, std::string_view value)
{
    std::string text;
    {
        // The inner block closes the file before it is replaced below. A missing file leaves the
        // text empty, and the new line becomes the whole content.
        std::ifstream in(path);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
    }
    std::string out;
    bool done = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The line is a view into text, which therefore must not change during the loop. A last
        // line without a newline runs to the end of the text.
        std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        SettingLine setting = split_setting_line(line);
        if (setting.kind == SettingLine::Kind::pair && setting.key == key) {
            // The new line takes the place of the first match, and further lines with the same key
            // are dropped. With an empty value every match is dropped, which removes the key.
            if (!done && !value.empty())
                out += std::string(key) + "=" + std::string(value) + "\n";
            done = true;
            continue;
        }
        // Comments, blank lines and other keys pass through unchanged, except that a last line
        // without a newline gains one.
        out += std::string(line) + "\n";
    }
    // Reached with done unset when no line had the key; removing an absent key adds nothing.
    if (!done && !value.empty())
        out += std::string(key) + "=" + std::string(value) + "\n";

    // Kept beside the target so that both are in the same directory, since rename cannot move a
    // file across file systems.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << out;
        // Pushes buffered output to the system before the check, so that a failure such as a full
        // disk shows in the stream state while the old file is still in place.
        f.flush();
        if (!f)
            return tmp + ": cannot be written";
    }
    // Rename swaps the file in one step: a reader opening the path gets either the old content or
    // the new, not a half-written mix.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return path + ": cannot be replaced";
    }
    return {};
}

} // namespace zorsim::belmar2
