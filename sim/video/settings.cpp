/*
 * Turns the text keys of a configuration into words of the kept video state. apply() does both the
 * checking and the writing in one pass, driven by two tables for the plain numbers and the VTR
 * master words, and stops at the first bad value. apply_settings() runs it on a copy and commits
 * only on success; check_settings() and check_setting() run it on a scratch state for the message
 * alone. Some keys are only checked here and are read from the configuration when needed, as
 * option_store_on(), failed_option() and clock_settings() do.
 */
#include "video/settings.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "driver/node_config.h"
#include "video/deck.h"
#include "video/jacks.h"
#include "video/kept_file.h"
#include "video/playback.h"
#include "video/rasters.h"
#include "video/records.h"
#include "video/security.h"
#include "video/slave.h"
#include "video/timecode.h"

namespace zorsim::video {

namespace {

// Plain number keys and the state word each sets.
struct NumberKey {
    std::string_view name;
    // A pointer to member, so that one loop in apply() can write whichever word the key names.
    uint32_t VideoState::*field;
    // Inclusive. It must fit 32 bits because apply() narrows the number after comparing it with
    // this.
    uint32_t max;
};

// Table order is also checking order: with two bad values in this table, the earlier entry is the
// one reported.
constexpr std::array number_keys = {
    NumberKey{"sync", &VideoState::sync, 0xFFFFFFFF},
    NumberKey{"iomode", &VideoState::iomode, 0xFFFFFFFF},
    NumberKey{"syncout", &VideoState::syncout, 0xFFFFFFFF},
    NumberKey{"frames", &VideoState::frames, 0xFFFFFFFF},
    NumberKey{"framesize", &VideoState::framesize, 0xFFFFFFFE},
    NumberKey{"storage_format", &VideoState::storage_format, 0xFFFFFFFF},
    NumberKey{"nbits", &VideoState::nbits, 16},
    NumberKey{"audio_channels", &VideoState::audio_channels, 16},
    NumberKey{"memory_fps", &VideoState::memory_fps, 1000},
    NumberKey{"position", &VideoState::position, 0xFFFFFFFF},
    NumberKey{"inpoint", &VideoState::inpoint, 0xFFFFFFFF},
    NumberKey{"outpoint", &VideoState::outpoint, 0xFFFFFFFF},
    NumberKey{"speed", &VideoState::speed, 0xFFFFFFFF},
    NumberKey{"speedbase", &VideoState::speedbase, 0xFFFFFFFF},
    NumberKey{"preset", &VideoState::preset, 0xFFFFFFFF},
    NumberKey{"devmode", &VideoState::devmode, 0xFFFFFFFF},
    NumberKey{"periph_reply_size", &VideoState::periph_reply_size, 0xFFFFFFFF},
    NumberKey{"lut_entries", &VideoState::lut_entries, 0xFFFFFFFF},
    NumberKey{"lut_alignment", &VideoState::lut_alignment, 0xFFFFFFFF},
    NumberKey{"matrixtype", &VideoState::matrixtype, 6},
    NumberKey{"iomatrixtype", &VideoState::iomatrixtype, 6},
    NumberKey{"capture.tick_high", &VideoState::capture_tick_high, 0xFFFFFFFF},
    NumberKey{"capture.audiomute", &VideoState::capture_audiomute, 0xFFFF},
    NumberKey{"capture.audiooffset", &VideoState::capture_audiooffset, 0xFFFFFFFF},
    NumberKey{"capture.audiosize", &VideoState::capture_audiosize, 0xFFFFFFFF},
};

// master.<name>: the words of the VTR master state, by their offset in
// the request 26 record.
struct MasterKey {
    std::string_view name;
    // Counted from the start of the record, header included; apply() takes the header off again.
    size_t offset;
};

// One argument yields both the key name and the offset, so the two cannot drift apart: timecode
// gives "timecode" and the offset of vtr_timecode.
#define ZORSIM_MASTER(field)                                                                                 \
    MasterKey { #field, offsetof(MasterInfoRecord, vtr_##field) }
// The infobits words are spelled out by hand because they are four 4-byte elements of one array,
// at 0, 4, 8 and 12 bytes.
constexpr std::array master_keys = {
    ZORSIM_MASTER(flags),
    ZORSIM_MASTER(error),
    ZORSIM_MASTER(timecode),
    ZORSIM_MASTER(tolerance),
    ZORSIM_MASTER(parktime),
    ZORSIM_MASTER(editlag),
    ZORSIM_MASTER(preroll),
    ZORSIM_MASTER(postroll),
    ZORSIM_MASTER(device),
    ZORSIM_MASTER(inpoint),
    ZORSIM_MASTER(nframes),
    ZORSIM_MASTER(mode),
    ZORSIM_MASTER(state),
    ZORSIM_MASTER(edittick_low),
    ZORSIM_MASTER(info),
    ZORSIM_MASTER(preset),
    ZORSIM_MASTER(autopark),
    ZORSIM_MASTER(editing),
    ZORSIM_MASTER(timetick_low),
    ZORSIM_MASTER(disoffset),
    ZORSIM_MASTER(recoffset),
    ZORSIM_MASTER(tctype),
    ZORSIM_MASTER(devaction),
    ZORSIM_MASTER(devactiontick_low),
    MasterKey{"infobits.0", offsetof(MasterInfoRecord, vtr_infobits) + 0},
    MasterKey{"infobits.1", offsetof(MasterInfoRecord, vtr_infobits) + 4},
    MasterKey{"infobits.2", offsetof(MasterInfoRecord, vtr_infobits) + 8},
    MasterKey{"infobits.3", offsetof(MasterInfoRecord, vtr_infobits) + 12},
    ZORSIM_MASTER(edittick_high),
    ZORSIM_MASTER(timetick_high),
    ZORSIM_MASTER(devactiontick_high),
};
#undef ZORSIM_MASTER

// Accepts a raster's code or its exact name. Text that parses as a 32-bit number is judged as a
// code only: if no raster has that code the result is nothing, without trying the names.
std::optional<uint32_t> mode_value(std::string_view text)
{
    if (auto number = parse_unsigned(text); number && *number <= 0xFFFFFFFF) {
        if (raster_index(static_cast<uint32_t>(*number)) < 0)
            return std::nullopt;
        return static_cast<uint32_t>(*number);
    }
    for (const Raster &r : rasters)
        if (r.name == text)
            return r.code;
    return std::nullopt;
}

// On an error the state may already hold the values handled before it, so callers pass a copy they
// can drop. The order matters: videomode comes before timecode_start, which needs the mode, and
// before tick_start, which overrides the tick base a mode change sets.
std::string apply(const Settings &conf, VideoState &state, uint64_t now_ns, uint64_t frames_now)
{
    if (auto v = conf.get("video"); v && !switch_value(*v))
        return "video: '" + std::string(*v) + "' is neither on nor off";
    if (auto v = conf.get("videomode")) {
        auto mode = mode_value(*v);
        if (!mode)
            return "videomode: '" + std::string(*v) + "' names no raster of the board (sim/video/rasters.h)";
        // Only a real change moves the time base. If the count is 500 when the mode changes, 500
        // becomes the new base as of now_ns; the same mode given again leaves the running clock
        // alone.
        if (*mode != state.mode) {
            state.tick_base = frames_now;
            state.base_ns = now_ns;
            state.mode = *mode;
        }
    }
    for (const NumberKey &key : number_keys) {
        auto v = conf.get(key.name);
        if (!v)
            continue;
        auto number = parse_unsigned(*v);
        if (!number || *number > key.max)
            return std::string(key.name) + ": '" + std::string(*v) + "' is not a number up to " +
                   std::to_string(key.max);
        state.*key.field = static_cast<uint32_t>(*number);
    }
    // The position key places the engine at rest there.
    if (conf.get("position")) {
        state.playback.running = 0;
        // The loop above has already stored the new position. It is widened to 64 bits before the
        // shift so that large positions keep their top bits; position 3 becomes 0x30000, in 16.16
        // fixed point.
        state.playback.start_pos = int64_t{state.position} << 16;
    }
    if (auto v = conf.get("timecode_start")) {
        // Uses the mode as it stands after the videomode key, so both keys may come in one
        // configuration. The mode must be in the raster table, since the index is not tested here.
        const Raster &raster = rasters[static_cast<size_t>(raster_index(state.mode))];
        uint64_t frames;
        if (!parse_timecode_text(std::string(*v).c_str(), timecode_base(raster), frames))
            return "timecode_start: '" + std::string(*v) + "' is not a timecode hh:mm:ss:ff";
        // Above 30 frames a second one timecode frame spans two raster frames, so a parsed count
        // of 100 is stored as 200 for a 60 fps raster.
        state.timecode_start = raster.fps() > 30 ? 2 * frames : frames;
    }
    if (auto v = conf.get("tick_start")) {
        // The tick counts on from this value, from now: a way to reach
        // ticks that need more than 32 bits.
        auto number = parse_unsigned(*v);
        if (!number)
            return "tick_start: '" + std::string(*v) + "' is not a number";
        state.tick_base = *number;
        state.base_ns = now_ns;
    }
    if (auto v = conf.get("rtc_wrong_time")) {
        auto on = switch_value(*v);
        if (!on)
            return "rtc_wrong_time: '" + std::string(*v) + "' is neither on nor off";
        state.rtc_wrong_time = *on ? 1 : 0;
    }
    // Walks the entries instead of the table so that a misspelt master name is found; is_key()
    // lets any name with this prefix through.
    for (const auto &[key, value] : conf.entries()) {
        std::string_view name(key);
        if (!name.starts_with("master."))
            continue;
        // 7 is the length of "master.".
        name.remove_prefix(7);
        const MasterKey *found = nullptr;
        for (const MasterKey &m : master_keys)
            if (m.name == name)
                found = &m;
        auto number = parse_unsigned(value);
        if (!found)
            return "unknown key '" + key + "'";
        if (!number || *number > 0xFFFFFFFF)
            return key + ": '" + value + "' is not a 32-bit number";
        // The array holds the 4-byte words that follow the header, so a field 8 bytes past
        // oxlink_base lands in word 2.
        state.master[(found->offset - sizeof(oxlink_base)) / 4] = static_cast<uint32_t>(*number);
    }
    // From here on nothing is written to the state; the remaining keys are only checked.
    if (std::string why = check_jack_settings(conf); !why.empty())
        return why;
    if (std::string why = check_security_settings(conf); !why.empty())
        return why;
    if (std::string why = check_deck_settings(conf); !why.empty())
        return why;
    if (std::string why = check_slave_settings(conf); !why.empty())
        return why;
    if (std::string why = check_playback_settings(conf); !why.empty())
        return why;
    if (auto v = conf.get("option_store"); v && !switch_value(*v))
        return "option_store: '" + std::string(*v) + "' is neither on nor off";
    if (auto v = conf.get("fail_option"); v && !parse_fail_request(*v))
        return "fail_option: '" + std::string(*v) + "' is not a list CODE:STATUS[,CODE:STATUS...]";
    if (auto v = conf.get("request_ns"); v && !parse_unsigned(*v))
        return "request_ns: '" + std::string(*v) + "' is not a number";
    if (auto v = conf.get("realtime"); v && !switch_value(*v))
        return "realtime: '" + std::string(*v) + "' is neither on nor off";
    return {};
}

} // namespace

bool enabled(const Settings &conf) { return switch_value(conf.get_or("video", "off")).value_or(false); }

std::string apply_settings(const Settings &conf, VideoState &state, uint64_t now_ns, uint64_t frames_now)
{
    // Working on a copy makes the change all or nothing.
    VideoState changed = state;
    std::string error = apply(conf, changed, now_ns, frames_now);
    if (error.empty())
        state = changed;
    return error;
}

std::string check_settings(const Settings &conf)
{
    // The zero times do no harm as the scratch state is dropped. Without a videomode key,
    // timecode_start is judged by the default mode's timecode base, not by the mode the board is
    // in.
    VideoState scratch = default_state(0);
    return apply(conf, scratch, 0, 0);
}

bool is_key(std::string_view key)
{
    constexpr std::string_view others[] = {"video",      "videomode",    "timecode_start", "rtc_wrong_time",
                                           "tick_start", "option_store", "fail_option"};
    for (std::string_view k : others)
        if (k == key)
            return true;
    for (const NumberKey &k : number_keys)
        if (k.name == key)
            return true;
    if (is_jack_key(key) || is_security_key(key))
        return true;
    if (is_deck_key(key) || is_slave_key(key))
        return true;
    if (is_playback_key(key))
        return true;
    return key.starts_with("master.");
}

std::string check_setting(std::string_view key, std::string_view value)
{
    Settings one;
    one.set(key, value);
    return check_settings(one);
}

bool option_store_on(const Settings &conf)
{
    return switch_value(conf.get_or("option_store", "on")).value_or(true);
}

std::optional<int> failed_option(const Settings &conf, uint32_t code)
{
    auto text = conf.get("fail_option");
    if (!text)
        return std::nullopt;
    auto list = parse_fail_request(*text);
    if (!list)
        return std::nullopt;
    // If a code is listed twice, the first entry wins.
    for (const DriverSettings::FailRequest &f : *list)
        if (f.code == code)
            return f.status;
    return std::nullopt;
}

VideoState default_state(int64_t rtc_offset_ns)
{
    // Clears every word first, so only defaults that differ from zero need a line below.
    VideoState s{};
    s.magic = state_magic;
    s.layout = state_layout;
    s.mode = default_mode;
    s.rtc_offset_ns = rtc_offset_ns;
    s.frames = 1000;
    s.framesize = follow_mode;
    s.storage_format = 2; // 8-bit 4:2:2, the colour mode YUV422
    s.nbits = 8;
    s.audio_channels = 16;
    s.memory_fps = follow_mode;
    s.speedbase = 0x10000; // speed 1.0 in 16.16 fixed point
    s.capture_audiooffset = follow_mode;
    s.capture_audiosize = follow_mode;
    return s;
}

ClockSettings clock_settings(const Settings &conf)
{
    ClockSettings c;
    // A number that does not parse falls back to the struct's own default, 1100, the same as a
    // missing key.
    c.request_ns = parse_unsigned(conf.get_or("request_ns", "1100")).value_or(c.request_ns);
    c.realtime = switch_value(conf.get_or("realtime", "0")).value_or(false);
    return c;
}

} // namespace zorsim::video
