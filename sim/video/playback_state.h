// What the play and record engine keeps in video.img.  Plain words; all
// zero is an engine at rest at frame 0 of a board that is no slave.
#pragma once

#include <cstdint>

namespace zorsim::video {

enum PlaybackMode : uint32_t {
    playback_idle = 0,
    playback_play = 1,
    playback_record = 2,
};

struct PlaybackState {
    uint32_t mode;        // PlaybackMode of the last run
    uint32_t running;     // nonzero until the run stops at the end of its frames (or is stopped)
    int32_t speed;        // frames per tick of the run, 16.16
    uint32_t anchored;    // the run starts from an end of its frames, chosen by the speed's sign
    uint32_t first, end;  // the frames the run covers: first to end - 1
    uint32_t slave;       // the slave mode (request 28): 0 off, 2 or 3
    uint32_t script_done; // scripted edit-controller commands taken (or passed over)
    uint64_t start_tick;  // tick at which the run is at start_pos
    int64_t start_pos;    // position then, 16.16 frames; the position at rest without a run
    uint64_t done_tick;   // ticks before this one are recorded
};

} // namespace zorsim::video
