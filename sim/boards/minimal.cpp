/*
 * Plays a board without modelling hardware: registers are plain maps preset from the settings, and
 * versions, firmware data and debug texts are read from the settings when asked for. load() runs
 * at construction and again on every reconfigure(); it overlays the register maps but rebuilds the
 * query map and restarts the debug texts. It also attaches, updates or drops the video side, which
 * supplies the board's clock.
 */
#include "boards/minimal.h"

#include "boards/version_fields.h"
#include "video/settings.h"
#include "video/video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace zorsim {

namespace {

// Loads every "<prefix><number>=<number>" setting into a map.
void load_numbered(const Settings &settings, std::string_view prefix,
                   std::unordered_map<uint32_t, uint32_t> &into)
{
    // With prefix "csr.", the entry "csr.16=5" stores 5 under 16. An entry whose index or value
    // does not parse is skipped without a message.
    for (const auto &[key, value] : settings.entries()) {
        if (!std::string_view(key).starts_with(prefix))
            continue;
        auto index = parse_number(std::string_view(key).substr(prefix.size()));
        auto number = parse_number(value);
        if (index && number)
            into[static_cast<uint32_t>(*index)] = static_cast<uint32_t>(*number);
    }
}

// "a.b.c.d" as the four numbers; missing parts are 0.
std::array<uint32_t, 4> dotted(std::string_view text)
{
    // "5.2" gives 5, 2, 0, 0. A part that is not a number counts as 0, and anything after the
    // fourth part is ignored.
    std::array<uint32_t, 4> parts{};
    for (uint32_t &part : parts) {
        size_t dot = text.find('.');
        part = static_cast<uint32_t>(parse_number(text.substr(0, dot)).value_or(0));
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed, and "5.2" would
        // come out as 5, 2, 2, 2.
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

// Longer texts are cut to the field and terminated; with unterminated set
// (a fault), a text as long as the field fills it without a terminator.
void copy_text(char *into, size_t size, std::string_view text, bool unterminated = false)
{
    // For a 16-byte field, a 20-character text keeps 15 characters and a NUL, or 16 characters
    // when unterminated. The size must be at least 1, or size - 1 wraps.
    std::memset(into, 0, size);
    std::memcpy(into, text.data(), std::min(text.size(), unterminated ? size : size - 1));
}

} // namespace

MinimalBoard::MinimalBoard(const BoardContext &context) : Board(context) { load(context.settings); }

void MinimalBoard::reconfigure(const Settings &settings)
{
    // The base class stores the settings first, so that answers read through settings() match the
    // maps load() fills.
    Board::reconfigure(settings);
    load(settings);
}

// Registers named in board.conf take their configured value again; the
// others keep what was written to them.
void MinimalBoard::load(const Settings &settings)
{
    // The maps are not cleared, so a register whose key has disappeared from board.conf keeps its
    // last value.
    load_numbered(settings, "csr.", csr_);
    load_numbered(settings, "plx.", plx_);
    // Cleared, unlike the registers, so that a removed query key falls back to the other sources
    // in query().
    queries_.clear();
    load_numbered(settings, "query.", queries_);
    // Also keeps the read positions valid: the new settings may hold a shorter text than the one
    // already partly delivered.
    debugtext_read_.clear();
    load_video(settings);
}

// The video side is made when board.conf first asks for it and dropped when
// it no longer does; its state stays in video.img either way.  The board
// has no clock of its own, so the video side's clock is the board's.
void MinimalBoard::load_video(const Settings &settings)
{
    std::string error;
    if (!video::enabled(settings)) {
        // The clock pointer comes from the video side, so it is detached before that object is
        // dropped.
        keep_time_in(nullptr, 0, false);
        carry_video(nullptr);
        return;
    }
    if (video() == nullptr) {
        carry_video(video::Video::open(context().dir, settings, &error));
    } else {
        error = video()->reconfigure(settings);
    }
    if (!error.empty())
        std::fprintf(stderr, "zorsim: %s\n", error.c_str());
    // When opening failed, the board carries on without video and without a clock.
    if (video() == nullptr) {
        keep_time_in(nullptr, 0, false);
        return;
    }
    // Done on every load, so a reopen picks up changed clock settings even when the video side is
    // kept.
    video::ClockSettings clock = video::clock_settings(settings);
    keep_time_in(video()->own_clock(), clock.request_ns, clock.realtime);
}

int MinimalBoard::csr_read(uint32_t offset, uint32_t &value)
{
    // find() rather than [] lets an unknown offset read as 0 without adding an entry.
    auto it = csr_.find(offset);
    value = it == csr_.end() ? 0 : it->second;
    return KU_OK;
}

int MinimalBoard::csr_write(uint32_t offset, uint32_t value)
{
    csr_[offset] = value;
    return KU_OK;
}

int MinimalBoard::plx_read(uint32_t offset, uint32_t &value)
{
    auto it = plx_.find(offset);
    value = it == plx_.end() ? 0 : it->second;
    return KU_OK;
}

int MinimalBoard::plx_write(uint32_t offset, uint32_t value)
{
    plx_[offset] = value;
    return KU_OK;
}

int MinimalBoard::query(uint32_t code, uint32_t param, uint32_t &result)
{
    // An explicit query.<code> setting wins over devtype and hwversion, and those win over the
    // base class's answers.
    if (auto it = queries_.find(code); it != queries_.end()) {
        result = it->second;
        return KU_OK;
    }
    if (code == KU_QUERY_DEVTYPE && settings().has("devtype")) {
        result = settings().u32_or("devtype", 0);
        return KU_OK;
    }
    if (code == KU_QUERY_HW_EPLDVERSION) {
        if (auto v = settings().get("hwversion")) {
            // A hwversion that does not parse answers 0 with KU_OK; only a missing one goes on to
            // the base class.
            result = parse_version_word(*v).value_or(0);
            return KU_OK;
        }
    }
    return Board::query(code, param, result);
}

int MinimalBoard::versions(oxlink_versions &record)
{
    const Settings &s = settings();
    uint32_t devices = s.u32_or("devices", 1);
    uint32_t modules = s.u32_or("modules", 1);
    // Indexes start at 0: with devices=2 and modules=3, device 1 module 2 is the last one
    // accepted.
    if (record.deviceid >= devices || record.moduleid >= modules)
        return KU_ERROR_PARAMETER;
    // device.<d>.module.<m>.<field> wins over module.<m>.<field>.
    std::string own =
        "device." + std::to_string(record.deviceid) + ".module." + std::to_string(record.moduleid) + ".";
    std::string shared = "module." + std::to_string(record.moduleid) + ".";
    auto field = [&](std::string_view name) -> std::optional<std::string_view> {
        if (auto v = s.get(own + std::string(name)))
            return v;
        return s.get(shared + std::string(name));
    };
    using Parse = std::optional<uint32_t> (*)(std::string_view);
    // The fallback covers both a missing setting and one that does not parse.
    auto number = [&](std::string_view name, uint32_t fallback, Parse parse) {
        auto v = field(name);
        return v ? parse(*v).value_or(fallback) : fallback;
    };
    // Module 0 defaults to the driver's own name and version; the others default to an empty name
    // and version 0.
    bool driver_module = record.moduleid == 0;
    record.devicecount = devices;
    record.modulecount = modules;
    record.version = number("version", driver_module ? 0x07050000 : 0, parse_version_word);
    record.date = number("date", 0, parse_bcd_date);
    record.time = number("time", 0, parse_bcd_time);
    record.flags = number("flags", 0, parse_u32);
    const bool unterminated = s.u32_or("versions.unterminated", 0) != 0;
    copy_text(record.module, sizeof(record.module), field("name").value_or(driver_module ? "zorsim" : ""),
              unterminated);
    copy_text(record.comment, sizeof(record.comment), field("comment").value_or(""), unterminated);
    return KU_OK;
}

int MinimalBoard::firmware_check(oxlink_firmware_check &record)
{
    const Settings &s = settings();
    auto current = dotted(s.get_or("firmware.current", ""));
    // Without a recommended version the current one is repeated, so the two compare equal; with
    // neither set, both are 0.0.0.0.
    auto recommended = dotted(s.get_or("firmware.recommended", s.get_or("firmware.current", "")));
    record.version_major = current[0];
    record.version_minor = current[1];
    record.version_patch = current[2];
    record.version_fix = current[3];
    record.recommended_major = recommended[0];
    record.recommended_minor = recommended[1];
    record.recommended_patch = recommended[2];
    record.recommended_fix = recommended[3];
    record.cardtype = s.u32_or("firmware.cardtype", 0);
    for (uint32_t i = 0; i < 16; ++i)
        record.board[i] = s.u32_or("firmware.board." + std::to_string(i), 0);
    record.features = s.u32_or("firmware.features", 0);
    return KU_OK;
}

// Each debug text is delivered once, in pieces as asked; a reopen of the
// node starts it over.
int MinimalBoard::debug_text(oxlink_debugdump &record)
{
    if (record.size > sizeof(record.buffer))
        return KU_ERROR_PARAMETER;
    std::string key = record.debugid == 0 ? "debugtext" : "debugtext." + std::to_string(record.debugid);
    std::string text = settings().get_or(key, "");
    // The first request for a debugid creates its position at 0.
    size_t &position = debugtext_read_[record.debugid];
    // A 1000-byte text read with size 512 arrives as 512, then 488, then 0 bytes. The inner min
    // keeps the subtraction from wrapping.
    size_t count = std::min<size_t>(record.size, text.size() - std::min(position, text.size()));
    std::memset(record.buffer, 0, sizeof(record.buffer));
    std::memcpy(record.buffer, text.data() + position, count);
    position += count;
    // Fault: a driver that claims more than it delivered.
    record.size = static_cast<uint32_t>(count) + settings().u32_or("debugtext.oversize", 0);
    return KU_OK;
}

} // namespace zorsim
