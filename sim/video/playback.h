// The play and record engine of the frame memory, over its kept state
// (playback_state.h).  A run covers frames first to end - 1; from its start
// tick its position (16.16 frames) moves by its speed at every frame tick
// until the next step would leave the frames: forward past the out point,
// reverse before the in point; there it stops and holds.  A play run
// shows the frame at its position at the output; a record run stores the
// input picture of each tick into the frame at the position of that tick.
//
// The board's clock is virtual, so nothing happens between requests: the
// position is a function of the tick, and record_up_to() brings the stored
// frames up to a tick when the board next answers.
//
// The slave side drives the engine too: while the board is a slave
// (request 28), the scripted edit controller's transport commands start,
// change and stop runs at their ticks (transport_of()).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/settings.h"
#include "video/playback_state.h"

namespace zorsim::video {

inline constexpr int32_t normal_speed = 0x10000;

// The end of a run's frames: the out point, or the end of the memory when
// the out point is open-ended (-1).
constexpr uint32_t run_end(uint32_t outpoint, uint32_t frames)
{
    return outpoint == 0xFFFFFFFF ? frames : std::min(outpoint, frames);
}

class Playback {
public:
    explicit Playback(PlaybackState &state) : s_(state) {}

    // Position (16.16 frames) at `tick`, within the run's frames.
    int64_t position_at(uint64_t tick) const;
    uint32_t frame_at(uint64_t tick) const { return static_cast<uint32_t>(position_at(tick) >> 16); }
    // Whether the run moves over `tick`, recording it when it records.
    bool moving_at(uint64_t tick) const;
    // The position's step from `tick` to the next tick: the speed, 0 once stopped.
    int32_t step_at(uint64_t tick) const { return moving_at(tick + 1) ? s_.speed : 0; }
    PlaybackMode mode() const { return static_cast<PlaybackMode>(s_.mode); }
    int32_t speed() const { return s_.speed; }

    // A run of `mode` over frames first to end - 1 from `tick`, at normal
    // speed from the first frame (from the last once a speed below 0 is set
    // before it moves).
    void start(PlaybackMode mode, uint64_t tick, uint32_t first, uint32_t end);
    // A run from the position at `tick` on, at `speed` (the slave's transport).
    void run_from_here(PlaybackMode mode, uint64_t tick, int32_t speed, uint32_t first, uint32_t end);
    // The speed from tick `now` on.
    void set_speed(int32_t speed, uint64_t now);
    // Stops the run where it stands at `now`; it holds that frame.
    void stop(uint64_t now);
    // Goes to `frame` at `now`; a run goes on from there.
    void go_to(uint32_t frame, uint64_t now);

    // Calls record(frame, tick) for the frames a record run stores in the
    // ticks not yet done up to `upto`: once per frame, with the last tick
    // that stores it, so a long wait costs one picture per frame.
    template <class F>
    void record_up_to(uint64_t upto, F &&record)
    {
        if (upto + 1 <= s_.done_tick)
            return;
        const uint64_t from = s_.done_tick;
        s_.done_tick = upto + 1;
        if (s_.mode == playback_record && s_.running != 0)
            for (auto at = last_tick(from, upto); at; at = earlier_tick(*at, from))
                record(frame_at(*at), *at);
    }

private:
    // A run of `mode` from `position` at `tick`; `anchored`: it starts from
    // an end of its frames chosen by the first speed set.
    void begin(PlaybackMode mode, uint64_t tick, int32_t speed, bool anchored, uint32_t first, uint32_t end,
               int64_t position);
    int64_t unclamped(uint64_t tick) const;
    // The last tick the run moves over (the largest tick for one that never ends).
    uint64_t final_tick() const;
    // Makes the run's position at `now` its start.
    void rebase(uint64_t now);
    // The last tick in [from, upto] that the run records, and before `tick`
    // the last that records another frame.
    std::optional<uint64_t> last_tick(uint64_t from, uint64_t upto) const;
    std::optional<uint64_t> earlier_tick(uint64_t tick, uint64_t from) const;

    PlaybackState &s_;
};

// A transport command of the edit controller (its three-digit code and
// data bytes) as the engine takes it: a mode and a speed, or a stop.
struct Transport {
    PlaybackMode mode = playback_play;
    int32_t speed = 0;
    bool stop = false;
};
std::optional<Transport> transport_of(uint32_t command, std::span<const uint8_t> data);

// Faults of the slave display list (board.conf): the count the reply
// claims, and a speed every entry reports.
struct ListFaults {
    std::optional<uint32_t> count;
    std::optional<int32_t> speed;
};
ListFaults list_faults(const Settings &conf);
std::string check_playback_settings(const Settings &conf);
bool is_playback_key(std::string_view key);

} // namespace zorsim::video
