// Frame timing: the vertical-sync wait (16), the capture wait (146) and
// the board's clock (61).  Waits end at the next frame or field boundary
// of the board's clock; the answer is filled as it stands then.
#include "boards/board.h"
#include "driver/records.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// Tick commands: 5 waits for the next frame at the input (record side),
// 6 at the output (display side), 7 for the next field; 0 reads the state
// without waiting.
constexpr uint32_t tick_now = 0;
constexpr uint32_t tick_record_frame = 5;
constexpr uint32_t tick_display_frame = 6;
constexpr uint32_t tick_field = 7;

// The board's clock as requests 16 and 61 report it: microseconds.
constexpr uint64_t clock_units(uint64_t ns) { return ns / 1000; }

} // namespace

int Video::vsync_wait(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<TickRecord>(record.data(), [&](TickRecord &r) {
        uint64_t at = now_ns();
        switch (r.command) {
        case tick_now:
            break;
        case tick_record_frame:
        case tick_display_frame:
            at = next_boundary(at, false);
            break;
        case tick_field:
            at = next_boundary(at, true);
            break;
        default:
            return static_cast<int>(KU_ERROR_PARAMETER);
        }
        const uint64_t tick = tick_at(at);
        const uint32_t frame = state().frames != 0 ? static_cast<uint32_t>(tick % state().frames) : 0;
        const uint64_t address = uint64_t{frame} * framesize();
        const uint64_t clock = clock_units(at);
        r.tick_low = r.recordtick_low = r.displaytick_low = static_cast<uint32_t>(tick);
        r.tick_high = r.recordtick_high = r.displaytick_high = static_cast<uint32_t>(tick >> 32);
        r.recordvsync = 1;
        r.recordclock = r.displayclock = clock;
        r.recordframe = r.displayframe = frame;
        r.recordaddr_low = r.displayaddr_low = static_cast<uint32_t>(address);
        r.recordaddr_high = r.displayaddr_high = static_cast<uint32_t>(address >> 32);
        r.clock_low = static_cast<uint32_t>(clock);
        r.clock_high = static_cast<uint32_t>(clock >> 32);
        if (r.command != tick_now)
            board.complete_at(at);
        return static_cast<int>(KU_OK);
    });
}

int Video::capture_wait(std::span<std::byte>, Board &board) const
{
    board.complete_at(next_boundary(now_ns(), false));
    return KU_OK;
}

int Video::current_time(std::span<std::byte> record, Board &) const
{
    return copy_in_out<ClockRecord>(record.data(), [&](ClockRecord &r) {
        const uint64_t tick = this->tick();
        const uint64_t clock = clock_units(now_ns());
        r.tick_low = static_cast<uint32_t>(tick);
        r.tick_high = static_cast<uint32_t>(tick >> 32);
        r.clock_low = static_cast<uint32_t>(clock);
        r.clock_high = static_cast<uint32_t>(clock >> 32);
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
