// What the video side of a board keeps in video.img in the node's
// directory: mapped shared, so a second process and a power cycle of the
// node see the same mode, clock and playback state.  Host-endian plain
// record; a file of another magic or layout starts over from the defaults.
#pragma once

#include <cstdint>

#include "video/deck_state.h"
#include "video/playback_state.h"

namespace zorsim::video {

inline constexpr uint32_t state_magic = 0x5A444956; // "VIDZ"
inline constexpr uint32_t state_layout = 3;

// The words of the VTR master state after the request header (request 26).
inline constexpr uint32_t master_words = (204 - 16) / 4;

// I/O channels whose resources the board keeps (request 159).
inline constexpr uint32_t io_channels = 4;

// A field that follows the video mode until a setting names a value.
inline constexpr uint32_t follow_mode = 0xFFFFFFFF;

struct VideoState {
    uint32_t magic;
    uint32_t layout;
    uint32_t mode; // video mode word
    uint32_t sync, iomode, syncout;
    uint64_t clock_ns;       // the board's clock when the board keeps none of its own
    uint64_t tick_base;      // frames counted before base_ns, under earlier modes
    uint64_t base_ns;        // board time at which the current mode started
    int64_t rtc_offset_ns;   // host time minus board time, fixed when the state was made
    uint64_t timecode_start; // frames the timecodes show at tick 0
    // Frame memory and playback.
    uint32_t frames, framesize; // framesize follow_mode: the raster's 8-bit 4:2:2 frame
    uint32_t storage_format, nbits, audio_channels;
    uint32_t memory_fps; // follow_mode: the mode's
    uint32_t position, inpoint, outpoint, speed, speedbase, preset;
    uint32_t devmode;
    uint32_t rtc_wrong_time;
    uint32_t master[master_words];
    // Video control: what the output shows, the repeat mode and pulldown of
    // the frame memory, the channels' resources.
    uint32_t opmode;
    uint32_t repeat;
    uint32_t pulldown[3];
    uint32_t resources[io_channels];
    uint32_t periph_reply_size; // fault: the size a peripheral reply reports (0: the size asked)
    // Look-up table placement: words per board table (0: the caller's
    // table size, 4096 for code 5 and 1024 for the others) and the DMA
    // alignment in bytes (0: a page).
    uint32_t lut_entries, lut_alignment;
    // Capture: the colour matrix types of the picture as delivered and as
    // the application wants it (0: the raster's YCbCr video range), a high
    // word added to the tick of every capture, the audio channels the board
    // asks to silence, and faults: an audio area reported where it is not
    // (follow_mode: where it is).
    uint32_t matrixtype, iomatrixtype;
    uint32_t capture_tick_high, capture_audiomute;
    uint32_t capture_audiooffset, capture_audiosize;
    // The deck on the deck-control port and the slave side.
    DeckState deck;
    SlaveState slave;
    // The play and record engine and the slave mode.
    PlaybackState playback;
};

// Table codes the board keeps a look-up table for: 1 to lut_codes.
inline constexpr uint32_t lut_codes = 5;

} // namespace zorsim::video
