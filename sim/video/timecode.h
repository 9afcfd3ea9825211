// Timecode words of a running frame count: BCD frames (bits 0-5),
// drop-frame mark (6), seconds (8-14), field mark (15), minutes (16-22),
// hours (24-29).
#pragma once

#include <cstdint>

#include "video/rasters.h"

namespace zorsim::video {

inline constexpr uint32_t tc_drop_frame_mark = 0x40;
inline constexpr uint32_t tc_field_mark = 0x8000;

// The timecode word of frame `frame` counted from 00:00:00:00 at the
// raster's rate.  Rates above 30 count pairs of frames, the second of a
// pair carrying the field mark; at 29.97 (and 59.94) frame numbers 0 and 1
// are dropped at the start of every minute except each tenth, and the word
// carries the drop-frame mark.  Hours wrap at 24.
uint32_t frame_to_timecode(uint64_t frame, const Raster &raster);

// Frames per second that a timecode of the raster counts (25, 30, 24).
constexpr uint32_t timecode_base(const Raster &raster)
{
    uint32_t fps = raster.fps();
    return fps > 30 ? fps / 2 : fps;
}

// "hh:mm:ss:ff" as a frame count at the raster's nominal timecode rate
// (non-drop); nothing when the text is not such a timecode.
bool parse_timecode_text(const char *text, uint32_t base, uint64_t &frames);

} // namespace zorsim::video
