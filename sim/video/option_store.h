// The board's options: current values (the ones with an effect on the video
// state are kept there, the others here), values stored by the driver
// (request 71, commands 2 and 3), trace values (8 and 9), timed sets
// (request 101) waiting for their tick, and the option menu (request 81).
//
// Lifetime: kept in options.img in the node's directory, mapped shared like
// video.img, so another process and a power cycle see the same values.
// Threads: called under the node's lock, like the video side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "belmar2/mapped_file.h"
#include "video/state.h"

namespace zorsim::video {

// Option codes with an effect on the board.
inline constexpr uint32_t option_audio_bits = 33;
inline constexpr uint32_t option_audio_channels = 63;
inline constexpr uint32_t option_sync = 64;
inline constexpr uint32_t option_syncout = 66;
inline constexpr uint32_t option_videomode = 68;
inline constexpr uint32_t option_pulldown_first = 212;
inline constexpr uint32_t option_pulldown_last = 214;

inline constexpr uint32_t option_slots = 256;
inline constexpr uint32_t trace_slots = 64;
inline constexpr uint32_t timed_slots = 64;

struct OptionSlot {
    uint32_t code, value, used;
};

struct TimedSet {
    uint64_t when;
    uint32_t option, value, used, pad;
};

struct OptionState {
    uint32_t magic;
    uint32_t layout;
    // The used entries of `timed`: every request looks for a due set, and
    // with none queued it need not walk the slots.
    uint32_t timed_queued;
    OptionSlot current[option_slots];
    OptionSlot stored[option_slots];
    OptionSlot trace[trace_slots];
    TimedSet timed[timed_slots];
};

// One entry of the option menu: a label and the option whose value and
// mask it shows.
struct MenuEntry {
    uint32_t menu, submenu, label;
    std::string_view text;
    uint32_t option; // 0: a title without a value
    uint32_t mask;
};

class OptionStore {
public:
    // Opens (or makes) options.img in dir; nothing and the reason in *error
    // when the file cannot be used.
    static std::unique_ptr<OptionStore> open(const std::string &dir, std::string *error);

    // The current value (0 for an option never set).
    uint32_t get(uint32_t code, const VideoState &video) const;
    // Sets the current value with its effect; KU_OK, or a status (nothing
    // changed) when the value cannot be honoured.
    int set(uint32_t code, uint32_t value, VideoState &video, uint64_t now_ns, uint64_t tick_now);

    std::optional<uint32_t> stored(uint32_t code) const;
    int store(uint32_t code, uint32_t value);
    uint32_t trace(uint32_t code) const;
    int set_trace(uint32_t code, uint32_t value);

    // Queues a set for tick `when`; KU_ERROR_DRIVER_RESOURCES when the
    // queue is full.
    int set_at(uint32_t code, uint32_t value, uint64_t when);
    // Applies, in tick order, the queued sets whose tick is at most
    // tick_at(now); a set whose value cannot be honoured is dropped.
    template <class TickAt>
    void apply_due(VideoState &video, uint64_t now_ns, TickAt tick_at);
    uint32_t timed_pending() const;

    static const MenuEntry *menu_entry(uint32_t menu, uint32_t submenu, uint32_t label);

private:
    OptionState &state() { return *reinterpret_cast<OptionState *>(file_.data()); }
    const OptionState &state() const { return *reinterpret_cast<const OptionState *>(file_.data()); }
    const TimedSet *earliest_due(uint64_t tick) const;

    belmar2::MappedFile file_;
};

template <class TickAt>
void OptionStore::apply_due(VideoState &video, uint64_t now_ns, TickAt tick_at)
{
    while (state().timed_queued != 0) {
        const TimedSet *due = earliest_due(tick_at(now_ns));
        if (due == nullptr)
            return;
        TimedSet &t = state().timed[due - state().timed];
        t.used = 0;
        --state().timed_queued;
        set(t.option, t.value, video, now_ns, tick_at(now_ns));
    }
}

} // namespace zorsim::video
