// What the virtual deck and the slave side keep in video.img.  Plain
// words; all zero is a deck stopped at 00:00:00:00 that nobody has
// commanded yet, and a slave side without settings.
#pragma once

#include <cstdint>

namespace zorsim::video {

// Master opcodes and slave settings the board keeps (option request 71,
// commands 4 to 7); codes at or past these counts are refused.
inline constexpr uint32_t deck_opcodes = 64;
inline constexpr uint32_t slave_options = 64;

struct DeckState {
    uint32_t commanded; // nonzero once the library has commanded the deck
    uint32_t phase;     // DeckPhase
    uint32_t command;   // the edit or transport opcode of the running phase
    uint32_t position;  // tape frames (timecode rate) where the phase started
    uint32_t target;    // tape frames the cue goes to
    uint32_t error;     // error the deck reports, 0 none
    uint32_t length;    // frames of the running edit
    uint32_t pad;
    uint64_t since; // board tick the phase started
    uint64_t until; // board tick the phase's motion ends (cue arrival, edit start)
    uint32_t opcodes[deck_opcodes];
    uint32_t opcodes_high[deck_opcodes];
};

struct SlaveState {
    uint32_t options[slave_options];
    // The slave record as the last set (request 30) left it, header excluded.
    uint32_t record[(156 - 16) / 4];
    uint8_t filter[128];
    uint32_t commands_read; // scripted commands handed out by request 29
};

} // namespace zorsim::video
