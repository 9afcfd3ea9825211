#include "video/playback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zorsim::video {

namespace {

__extension__ using i128 = __int128;

constexpr int64_t frame_units(uint64_t frame) { return static_cast<int64_t>(frame) << 16; }

// A tick `n` steps after `start`, saturating: a run at speed 0 never ends.
uint64_t tick_after(uint64_t start, i128 n)
{
    const i128 t = i128{start} + n;
    return t > i128{std::numeric_limits<uint64_t>::max()} ? std::numeric_limits<uint64_t>::max()
                                                          : static_cast<uint64_t>(t);
}

constexpr std::string_view count_key = "slavelist.count";
constexpr std::string_view speed_key = "slavelist.speed";

// The edit controller's transport commands and what the engine makes of
// them; `speed_data`: the first data byte N gives the speed 10^(N/32 - 2)
// times normal (64 is normal speed), no data byte normal speed.
struct TransportCommand {
    uint32_t command;
    PlaybackMode mode;
    int direction; // 1 forward, -1 reverse, 0 stop
    bool speed_data;
};
constexpr std::array transport_commands = {
    TransportCommand{0x200, playback_play, 0, false},   // stop
    TransportCommand{0x201, playback_play, 1, false},   // play
    TransportCommand{0x202, playback_record, 1, false}, // record
    TransportCommand{0x211, playback_play, 1, true},    // jog forward
    TransportCommand{0x212, playback_play, 1, true},    // variable forward
    TransportCommand{0x213, playback_play, 1, true},    // shuttle forward
    TransportCommand{0x221, playback_play, -1, true},   // jog reverse
    TransportCommand{0x222, playback_play, -1, true},   // variable reverse
    TransportCommand{0x223, playback_play, -1, true},   // shuttle reverse
};

} // namespace

int64_t Playback::unclamped(uint64_t tick) const
{
    if (tick <= s_.start_tick)
        return s_.start_pos;
    // Positions hold 48 bits of frames; anything past that is past every end.
    constexpr i128 limit = i128{1} << 62;
    const i128 u = i128{s_.start_pos} + i128{s_.speed} * i128{tick - s_.start_tick};
    return static_cast<int64_t>(std::clamp(u, -limit, limit));
}

uint64_t Playback::final_tick() const
{
    if (s_.speed > 0)
        return tick_after(s_.start_tick, (i128{frame_units(s_.end)} - s_.start_pos - 1) / s_.speed);
    if (s_.speed < 0)
        return tick_after(s_.start_tick, (i128{s_.start_pos} - frame_units(s_.first)) / -i128{s_.speed});
    return std::numeric_limits<uint64_t>::max();
}

int64_t Playback::position_at(uint64_t tick) const
{
    if (s_.running == 0 || s_.end <= s_.first)
        return s_.start_pos;
    return unclamped(std::min(tick, final_tick()));
}

bool Playback::moving_at(uint64_t tick) const
{
    return s_.running != 0 && s_.end > s_.first && tick >= s_.start_tick && tick <= final_tick();
}

void Playback::begin(PlaybackMode mode, uint64_t tick, int32_t speed, bool anchored, uint32_t first,
                     uint32_t end, int64_t position)
{
    s_.mode = mode;
    s_.running = end > first ? 1 : 0;
    s_.speed = speed;
    s_.anchored = anchored ? 1 : 0;
    s_.first = first;
    s_.end = end;
    s_.start_tick = tick;
    s_.start_pos = position;
    // The request that starts it may have brought the engine past its start already.
    s_.done_tick = std::min(s_.done_tick, tick);
}

void Playback::start(PlaybackMode mode, uint64_t tick, uint32_t first, uint32_t end)
{
    begin(mode, tick, normal_speed, true, first, end, frame_units(first));
}

void Playback::run_from_here(PlaybackMode mode, uint64_t tick, int32_t speed, uint32_t first, uint32_t end)
{
    int64_t here = position_at(tick);
    if (end > first)
        here = std::clamp(here, frame_units(first), frame_units(end - 1));
    begin(mode, tick, speed, false, first, end, here);
}

void Playback::rebase(uint64_t now)
{
    if (s_.running == 0 || now <= s_.start_tick)
        return;
    const bool moving = moving_at(now);
    s_.start_pos = position_at(now);
    s_.start_tick = now;
    if (!moving)
        s_.running = 0; // it had reached the end of its frames
}

void Playback::set_speed(int32_t speed, uint64_t now)
{
    // A run that has not moved yet starts from the end its direction leaves from.
    if (s_.running != 0 && s_.anchored != 0 && now <= s_.start_tick) {
        s_.start_pos = frame_units(speed < 0 ? s_.end - 1 : s_.first);
        s_.speed = speed;
        return;
    }
    rebase(now);
    s_.speed = speed;
}

void Playback::stop(uint64_t now)
{
    rebase(now);
    s_.running = 0;
}

void Playback::go_to(uint32_t frame, uint64_t now)
{
    rebase(now);
    int64_t to = frame_units(frame);
    if (s_.running != 0) {
        to = std::clamp(to, frame_units(s_.first), frame_units(s_.end - 1));
        s_.start_tick = std::max(s_.start_tick, now);
    }
    s_.start_pos = to;
}

std::optional<uint64_t> Playback::last_tick(uint64_t from, uint64_t upto) const
{
    if (s_.running == 0 || s_.end <= s_.first)
        return std::nullopt;
    const uint64_t last = std::min(final_tick(), upto);
    if (last < std::max(from, s_.start_tick))
        return std::nullopt;
    return last;
}

std::optional<uint64_t> Playback::earlier_tick(uint64_t tick, uint64_t from) const
{
    const int64_t frame = frame_units(frame_at(tick));
    i128 steps;
    if (s_.speed > 0) {
        // The last tick whose position lies below this frame.
        if (frame <= s_.start_pos)
            return std::nullopt;
        steps = (i128{frame} - s_.start_pos + s_.speed - 1) / s_.speed - 1;
    } else if (s_.speed < 0) {
        // The last tick whose position lies at or past the next frame.
        const int64_t next = frame + frame_units(1);
        if (s_.start_pos < next)
            return std::nullopt;
        steps = (i128{s_.start_pos} - next) / -i128{s_.speed};
    } else {
        return std::nullopt; // every earlier tick stores this frame again
    }
    const uint64_t earlier = tick_after(s_.start_tick, steps);
    if (earlier < std::max(from, s_.start_tick) || earlier >= tick)
        return std::nullopt;
    return earlier;
}

std::optional<Transport> transport_of(uint32_t command, std::span<const uint8_t> data)
{
    auto known = std::ranges::find(transport_commands, command, &TransportCommand::command);
    if (known == transport_commands.end())
        return std::nullopt;
    Transport t;
    t.mode = known->mode;
    t.stop = known->direction == 0;
    double times = 1;
    if (known->speed_data && !data.empty())
        times = std::pow(10.0, data[0] / 32.0 - 2);
    const double speed = std::min(times * normal_speed, double{std::numeric_limits<int32_t>::max()});
    t.speed = known->direction * static_cast<int32_t>(std::lround(speed));
    return t;
}

ListFaults list_faults(const Settings &conf)
{
    ListFaults f;
    if (auto v = parse_unsigned(conf.get_or(count_key, "")); v && *v <= 0xFFFFFFFF)
        f.count = static_cast<uint32_t>(*v);
    if (auto v = parse_number(conf.get_or(speed_key, ""));
        v && *v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max())
        f.speed = static_cast<int32_t>(*v);
    return f;
}

std::string check_playback_settings(const Settings &conf)
{
    const ListFaults f = list_faults(conf);
    if (auto v = conf.get(count_key); v && !f.count)
        return std::string(count_key) + ": '" + std::string(*v) + "' is not a 32-bit number";
    if (auto v = conf.get(speed_key); v && !f.speed)
        return std::string(speed_key) + ": '" + std::string(*v) + "' is not a signed 32-bit number";
    return {};
}

bool is_playback_key(std::string_view key) { return key == count_key || key == speed_key; }

} // namespace zorsim::video
