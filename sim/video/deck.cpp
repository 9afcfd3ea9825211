/*
 * Simulates a tape deck as a function of the tick, with no timer or thread. Commands store a
 * phase, the tick it began and its target or length; view() then works out mode, position and
 * error for a tick without changing that state. Each new phase goes through start(), which first
 * fixes the position reached so far. Faults come from settings text and bend what view() and set()
 * do, while raw_reply answers raw commands from a table using the same view.
 */
#include "video/deck.h"

#include <algorithm>
#include <array>
#include <optional>

#include "vizovi.h"

namespace zorsim::video {

namespace {

// Only the command is stored, not its progress: one edit phase covers preroll, edit, postroll and
// the end, which view() tells apart by tick.
enum Phase : uint32_t {
    phase_idle = 0,
    phase_cueing = 1,
    phase_edit = 2,
};

// A cue winds at this many times play speed, after a second of settling.
constexpr uint64_t shuttle_speed = 50;
constexpr uint32_t postroll_seconds = 1;
constexpr uint32_t default_preroll_seconds = 3;

constexpr std::string_view never_cues_key = "deck_never_cues";
constexpr std::string_view preroll_error_key = "deck_preroll_error";
constexpr std::string_view stuck_key = "deck_stuck";
constexpr std::string_view no_edit_key = "deck_no_edit";
constexpr std::string_view tick_offset_key = "deck_tick_offset";

// Other text gives nullopt, which check_deck_settings reports and on() takes as off.
std::optional<bool> switch_value(std::string_view text)
{
    if (text == "on" || text == "1")
        return true;
    if (text == "off" || text == "0")
        return false;
    return std::nullopt;
}

bool on(const Settings &conf, std::string_view key)
{
    return switch_value(conf.get_or(key, "off")).value_or(false);
}

// KU_VTR_PLAY counts too, so it runs through the same preroll and postroll as the edit commands.
bool is_edit_command(uint32_t opcode)
{
    switch (opcode) {
    case KU_VTR_EDIT_PLAY_ALT:
    case KU_VTR_PLAY:
    case KU_VTR_EDIT_PLAY_VAR:
    case KU_VTR_EDIT_RECORD:
    case KU_VTR_EDIT_PLAY:
        return true;
    default:
        return false;
    }
}

// Packs two decimal digits into a byte: 59 becomes 5 << 4 | 9 = 0x59. A value above 99 would spill
// out of the byte.
uint32_t bcd(uint32_t v) { return (v / 10) << 4 | v % 10; }
uint32_t unbcd(uint32_t v) { return (v >> 4 & 0xF) * 10 + (v & 0xF); }

struct ModeInfo {
    uint32_t mode;
    uint32_t info;
};
constexpr ModeInfo mode_info[] = {
    {deck_stop, deck_info_stop},       {deck_cued, deck_info_stop},
    {deck_play, deck_info_play},       {deck_record, deck_info_record | deck_info_play},
    {deck_shuttle, deck_info_shuttle}, {deck_cue, deck_info_forward},
    {deck_preroll, deck_info_play},    {deck_postroll, deck_info_play},
};

} // namespace

// Missing or unreadable values become off or 0 without a message; check_deck_settings is the one
// that gives a reason.
DeckFaults deck_faults(const Settings &conf)
{
    DeckFaults f;
    f.never_cues = on(conf, never_cues_key);
    f.stuck = on(conf, stuck_key);
    f.no_edit = on(conf, no_edit_key);
    f.preroll_error = static_cast<uint32_t>(parse_unsigned(conf.get_or(preroll_error_key, "0")).value_or(0));
    f.tick_offset = parse_unsigned(conf.get_or(tick_offset_key, "0")).value_or(0);
    return f;
}

std::string check_deck_settings(const Settings &conf)
{
    for (std::string_view key : {never_cues_key, stuck_key, no_edit_key})
        if (auto v = conf.get(key); v && !switch_value(*v))
            return std::string(key) + ": '" + std::string(*v) + "' is neither on nor off";
    // A missing key passes; a present one must be a number that fits 16 bits, so 65535 is taken
    // and 65536 refused.
    if (auto v = conf.get(preroll_error_key); v && (!parse_unsigned(*v) || *parse_unsigned(*v) > 0xFFFF))
        return std::string(preroll_error_key) + ": '" + std::string(*v) + "' is not an error code";
    if (auto v = conf.get(tick_offset_key); v && !parse_unsigned(*v))
        return std::string(tick_offset_key) + ": '" + std::string(*v) + "' is not a number";
    return {};
}

bool is_deck_key(std::string_view key)
{
    return key == never_cues_key || key == preroll_error_key || key == stuck_key || key == no_edit_key ||
           key == tick_offset_key;
}

// Packs hours, minutes, seconds and frames as BCD bytes, hours on top and wrapping at 24. With
// base_ 25, frame 1510 is 60 seconds and 10 frames, giving 0x00010010.
uint32_t Deck::timecode(uint32_t frames) const
{
    const uint32_t f = frames % base_, seconds = frames / base_;
    return bcd(seconds / 3600 % 24) << 24 | bcd(seconds / 60 % 60) << 16 | bcd(seconds % 60) << 8 | bcd(f);
}

// Reverses timecode(): with base_ 25, 0x00010010 gives 60 * 25 + 10 = 1510. The masks drop the top
// bits of each byte, and a frame digit pair beyond the base is held at its last frame, so 29
// counts as 24.
uint32_t Deck::frames_of(uint32_t tc) const
{
    const uint32_t h = unbcd(tc >> 24 & 0x3F), m = unbcd(tc >> 16 & 0x7F), sec = unbcd(tc >> 8 & 0x7F),
                   f = unbcd(tc & 0x3F);
    return ((h * 60 + m) * 60 + sec) * base_ + std::min(f, base_ - 1);
}

DeckView Deck::view(uint64_t tick) const
{
    DeckView v;
    v.timetick = tick + faults_.tick_offset;
    v.position = s_.position;
    v.error = s_.error;
    // Ticks since the phase began, held at 0 for an earlier tick so that the unsigned subtraction
    // can't wrap.
    const uint64_t ran = tick - std::min(tick, s_.since);
    switch (s_.phase) {
    case phase_cueing:
        if (faults_.never_cues || tick < s_.until) {
            v.mode = deck_cue;
            // At least 1, as it divides below. Moving from 1000 to 400 over a span of 60, after 30
            // ticks the position is 1000 + -600 * 30 / 60 = 700; the distance is signed because a
            // cue may wind backwards.
            const uint64_t span = std::max<uint64_t>(1, s_.until - s_.since);
            const int64_t way = static_cast<int64_t>(s_.target) - static_cast<int64_t>(s_.position);
            const uint64_t done = std::min(ran, span);
            v.position = static_cast<uint32_t>(s_.position +
                                               way * static_cast<int64_t>(done) / static_cast<int64_t>(span));
        } else if (faults_.preroll_error != 0) {
            v.mode = deck_stop;
            v.position = s_.target;
            // The error is put in the view alone, so it lasts only while this finished cue is the
            // current phase.
            v.error = faults_.preroll_error;
        } else {
            v.mode = deck_cued;
            v.position = s_.target;
        }
        break;
    case phase_edit: {
        const uint64_t start = s_.until, end = start + s_.length,
                       stop = end + ticks_of(uint64_t{postroll_seconds} * base_);
        // Shifted by the same offset as timetick, so the distance between the two stays right.
        v.edittick = start + faults_.tick_offset;
        v.devaction = s_.command;
        if (tick < start)
            v.mode = deck_preroll;
        else if (tick < end) {
            v.mode = s_.command == KU_VTR_EDIT_RECORD ? deck_record : deck_play;
            v.editing = 1;
        } else if (tick < stop)
            v.mode = deck_postroll;
        else
            v.mode = faults_.stuck ? deck_shuttle : deck_stop;
        // The tape runs through preroll, edit and postroll, then stands still: the elapsed ticks
        // are capped at the stop, even when the stuck fault goes on reporting shuttle.
        v.position = s_.position + tape_frames(std::min(ran, stop - s_.since));
        break;
    }
    default:
        v.mode = deck_stop;
        break;
    }
    v.info = deck_info_standby;
    for (const ModeInfo &m : mode_info)
        if (m.mode == v.mode)
            v.info |= m.info;
    if (v.error)
        v.info |= deck_info_hard_error;
    return v;
}

void Deck::start(uint32_t phase, uint64_t tick)
{
    // Must be taken before s_ changes, since the position follows from the old phase; otherwise
    // the tape would jump back to where that phase began. Callers fill in target, length and until
    // afterwards.
    const DeckView now = view(tick);
    s_.commanded = 1;
    s_.position = now.position;
    s_.phase = phase;
    s_.since = tick;
    s_.error = 0;
}

void Deck::stop(uint64_t tick) { start(phase_idle, tick); }

// Stores the value of any opcode in range, then starts a cue or an edit if the opcode asks for
// one. With the no_edit fault an edit command is still stored and answered KU_OK, but the phase
// stays as it was.
int Deck::set(uint32_t opcode, uint32_t value, uint64_t tick)
{
    if (opcode >= deck_opcodes)
        return KU_ERROR_PARAMETER;
    s_.opcodes[opcode] = value;
    s_.opcodes_high[opcode] = 0;
    s_.commanded = 1;
    if (opcode == KU_VTR_NFRAMES_PREROLL) {
        start(phase_cueing, tick);
        const uint32_t in = frames_of(s_.opcodes[KU_VTR_INPOINT]);
        // Cues the preroll's length before the in point, stopping at 0: with a preroll of 75, in
        // point 1510 gives 1435 and in point 40 gives 0.
        s_.target = in - std::min(in, preroll_);
        const uint64_t way = s_.target > s_.position ? s_.target - s_.position : s_.position - s_.target;
        // fps_ ticks of settling plus the winding time. If the way is 3000 ticks at play speed,
        // winding takes 3000 / 50 = 60 of them.
        s_.until = tick + fps_ + ticks_of(way) / shuttle_speed;
    } else if (is_edit_command(opcode) && !faults_.no_edit) {
        start(phase_edit, tick);
        s_.command = opcode;
        // A value of 0 falls back to the length stored earlier under KU_VTR_NFRAMES.
        s_.length = value != 0 ? value : s_.opcodes[KU_VTR_NFRAMES];
        s_.until = tick + ticks_of(preroll_);
    }
    return KU_OK;
}

int Deck::get(uint32_t opcode, uint32_t &value, uint32_t &value_high) const
{
    if (opcode >= deck_opcodes)
        return KU_ERROR_PARAMETER;
    value = s_.opcodes[opcode];
    value_high = s_.opcodes_high[opcode];
    return KU_OK;
}

uint32_t default_preroll_frames(uint32_t base) { return default_preroll_seconds * base; }

namespace {

using RawAnswer = void (*)(Deck &, const DeckView &, std::span<const uint8_t>, RawReply &);

struct RawCommand {
    uint32_t command;
    uint32_t reply; // reply code; status sense adds its byte count
    RawAnswer answer;
};

void ack(Deck &, const DeckView &, std::span<const uint8_t>, RawReply &) {}

void device_type(Deck &, const DeckView &, std::span<const uint8_t>, RawReply &r)
{
    r.length = 2;
    r.data[0] = 0x20;
    r.data[1] = 0x25;
}

void current_time(Deck &deck, const DeckView &v, std::span<const uint8_t>, RawReply &r)
{
    const uint32_t tc = deck.timecode(v.position);
    r.length = 4;
    // Lowest byte first: frames, seconds, minutes, then hours.
    for (int i = 0; i < 4; ++i)
        r.data[i] = static_cast<uint8_t>(tc >> (8 * i));
}

void status_sense(Deck &, const DeckView &v, std::span<const uint8_t> data, RawReply &r)
{
    // The data byte asks for `count` status bytes from `first`.
    const uint32_t ask = data.empty() ? 0x0A : data[0];
    // The high digit is the first byte, the low digit the count, cut so the copy stays inside the
    // 16 status bytes: 0xE5 starts at 14 and yields 2 bytes, not 5.
    const uint32_t first = ask >> 4, count = std::min<uint32_t>(ask & 0xF, 16 - first);
    std::array<uint8_t, 16> status{};
    for (size_t i = 0; i < 4; ++i)
        status[i] = static_cast<uint8_t>(v.info >> (8 * i));
    status[4] = static_cast<uint8_t>(v.mode);
    // The count goes into the reply code's low digit, so ten bytes turn 0x720 into 0x72A.
    // raw_reply must have set the code before.
    r.command |= count;
    r.length = count;
    std::copy_n(status.begin() + first, count, r.data);
}

constexpr uint32_t reply_ack = 0x101;
constexpr uint32_t reply_nak = 0x112;
constexpr uint8_t nak_undefined_command = 0x01;
constexpr uint32_t raw_stop = 0x200;

constexpr RawCommand raw_commands[] = {
    {0x011, 0x111, device_type},  // device type request
    {0x200, reply_ack, ack},      // stop
    {0x201, reply_ack, ack},      // play
    {0x202, reply_ack, ack},      // record
    {0x210, reply_ack, ack},      // fast forward
    {0x220, reply_ack, ack},      // rewind
    {0x60C, 0x704, current_time}, // current time sense: the tape's timecode
    {0x620, 0x720, status_sense}, // status sense
};

} // namespace

RawReply raw_reply(Deck &deck, uint64_t tick, uint32_t command, std::span<const uint8_t> data)
{
    RawReply r;
    for (const RawCommand &c : raw_commands) {
        if (c.command != command)
            continue;
        // Stops before the view below is taken, so the answer is given the stopped deck.
        if (command == raw_stop)
            deck.stop(tick);
        r.command = c.reply;
        c.answer(deck, deck.view(tick), data, r);
        return r;
    }
    r.command = reply_nak;
    r.length = 1;
    r.data[0] = nak_undefined_command;
    return r;
}

} // namespace zorsim::video
