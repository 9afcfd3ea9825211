// The deck on the board's deck-control port: a tape whose position and
// transport mode follow the board's frame tick, commanded by master
// opcodes (option request 71, command 7) and read through the master
// state (26), the deck timecode (24) and raw deck commands (103).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/settings.h"
#include "video/deck_state.h"

namespace zorsim::video {

// Transport modes the deck reports (the master state's vtr_mode).
enum DeckMode : uint32_t {
    deck_stop = 1,
    deck_cued = 14, // parked at the pre-roll point of the in point
    deck_play = 15,
    deck_record = 16,
    deck_shuttle = 17,
    deck_cue = 18, // winding to the pre-roll point
    deck_preroll = 22,
    deck_postroll = 24,
};

// Bits of the deck's status word (vtr_info, and the first status bytes),
// as the library's VTR status names read them.
enum DeckInfo : uint32_t {
    deck_info_shuttle = 1u << 5,
    deck_info_play = 1u << 8,
    deck_info_record = 1u << 9,
    deck_info_forward = 1u << 10,
    deck_info_stop = 1u << 13,
    deck_info_standby = 1u << 15, // tape threaded, servo on
    deck_info_hard_error = 1u << 18,
};

// Faults of board.conf.
struct DeckFaults {
    bool never_cues = false;    // deck_never_cues: a cue never arrives
    uint32_t preroll_error = 0; // deck_preroll_error: the error a cue ends in
    bool stuck = false;         // deck_stuck: after an edit the deck shuttles on for ever
    bool no_edit = false;       // deck_no_edit: edit commands are taken but no edit starts
    uint64_t tick_offset = 0;   // deck_tick_offset: added to the ticks the deck reports
};
DeckFaults deck_faults(const Settings &conf);
std::string check_deck_settings(const Settings &conf);
bool is_deck_key(std::string_view key);

// The deck as it stands at one tick.
struct DeckView {
    uint32_t mode = deck_stop;
    uint32_t position = 0; // tape frames at the timecode rate
    uint32_t editing = 0;
    uint32_t error = 0;
    uint32_t info = 0;
    uint32_t devaction = 0;
    uint64_t edittick = 0; // deck ticks (board tick + offset), 0 none
    uint64_t timetick = 0;
};

// The deck over its kept state; fps the board's frame rate, base the
// timecode's.
class Deck {
public:
    Deck(DeckState &state, uint32_t fps, uint32_t base, uint32_t preroll_frames, const DeckFaults &faults)
        : s_(state), fps_(fps), base_(base), preroll_(preroll_frames), faults_(faults)
    {
    }

    DeckView view(uint64_t tick) const;
    // Master opcode `opcode` set to value at `tick`; the status to answer.
    int set(uint32_t opcode, uint32_t value, uint64_t tick);
    int get(uint32_t opcode, uint32_t &value, uint32_t &value_high) const;
    // Stops the tape where it is (the raw stop command).
    void stop(uint64_t tick);

    // Timecode word of tape frame `frames` (non-drop, hours wrap at 24).
    uint32_t timecode(uint32_t frames) const;
    uint32_t frames_of(uint32_t timecode) const;

private:
    uint32_t tape_frames(uint64_t ticks) const { return static_cast<uint32_t>(ticks * base_ / fps_); }
    uint64_t ticks_of(uint64_t frames) const { return frames * fps_ / base_; }
    void start(uint32_t phase, uint64_t tick);

    DeckState &s_;
    uint32_t fps_, base_, preroll_;
    DeckFaults faults_;
};

// The deck's reply to raw command `command` with `data`, from the table of
// the common sense and transport commands; unknown commands are refused
// with a NAK reply.
struct RawReply {
    uint32_t command = 0;
    uint32_t length = 0;
    uint8_t data[16] = {};
};
RawReply raw_reply(Deck &deck, uint64_t tick, uint32_t command, std::span<const uint8_t> data);

} // namespace zorsim::video

namespace zorsim::video {

// Pre-roll of a deck whose master state names none (master.preroll 0).
uint32_t default_preroll_frames(uint32_t base);

} // namespace zorsim::video
