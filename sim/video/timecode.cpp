#include "video/timecode.h"

#include <cstdio>

namespace zorsim::video {

namespace {

constexpr uint32_t bcd(uint64_t value) { return static_cast<uint32_t>((value / 10) << 4 | (value % 10)); }

} // namespace

uint32_t frame_to_timecode(uint64_t frame, const Raster &raster)
{
    const bool pairs = raster.fps() > 30;
    uint32_t field = 0;
    if (pairs) {
        field = (frame & 1) != 0 ? tc_field_mark : 0;
        frame /= 2;
    }
    const uint64_t base = timecode_base(raster);
    uint32_t drop = 0;
    if (raster.slowed() && base == 30) {
        // 17982 frames in ten minutes; the first minute keeps its 1800,
        // the nine others 1798 each.
        constexpr uint64_t per_ten_minutes = 17982, per_minute = 1798, dropped = 2;
        uint64_t tens = frame / per_ten_minutes;
        uint64_t rest = frame % per_ten_minutes;
        frame += 9 * dropped * tens;
        if (rest > dropped)
            frame += dropped * ((rest - dropped) / per_minute);
        drop = tc_drop_frame_mark;
    }
    uint64_t frames = frame % base;
    uint64_t seconds = frame / base;
    return bcd(seconds / 3600 % 24) << 24 | bcd(seconds / 60 % 60) << 16 | bcd(seconds % 60) << 8 |
           bcd(frames) | drop | field;
}

bool parse_timecode_text(const char *text, uint32_t base, uint64_t &frames)
{
    unsigned h, m, s, f;
    char end;
    if (std::sscanf(text, "%2u:%2u:%2u:%2u%c", &h, &m, &s, &f, &end) != 4 || m > 59 || s > 59 || f >= base ||
        h > 23)
        return false;
    frames = ((uint64_t{h} * 60 + m) * 60 + s) * base + f;
    return true;
}

} // namespace zorsim::video
