// What the board sees at its input: 75 % colour bars in the colour space
// of the raster (BT.601 for standard definition, BT.709 for high
// definition) with a mark that moves one step per frame, and a test tone
// on each of the 16 audio channels.  The capture answer (request 95)
// delivers them into the caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "video/rasters.h"

namespace zorsim::video {

// Colour matrix types of a picture: RGB full and video range, then BT.601
// and BT.709 YCbCr, each full and video range.
inline constexpr uint32_t matrix_rgb_full = 1;
inline constexpr uint32_t matrix_rgb_video = 2;
inline constexpr uint32_t matrix_bt601_full = 3;
inline constexpr uint32_t matrix_bt601_video = 4;
inline constexpr uint32_t matrix_bt709_full = 5;
inline constexpr uint32_t matrix_bt709_video = 6;

// The YCbCr video-range type the raster's picture is made in.
uint32_t raster_matrix(const Raster &r);

// The eight bars, left to right: white, yellow, cyan, green, magenta, red,
// blue, black, each a fraction of full scale per R, G, B.
inline constexpr double bar_level = 0.75;
inline constexpr std::array<std::array<double, 3>, 8> bar_rgb = {{
    {1, 1, 1},
    {1, 1, 0},
    {0, 1, 1},
    {0, 1, 0},
    {1, 0, 1},
    {1, 0, 0},
    {0, 0, 1},
    {0, 0, 0},
}};

// One 4-byte group (two pixels of one colour) of colour rgb (0..1 each) in
// a matrix type: Cb Y Cr Y for YCbCr, B G R G for RGB.
std::array<uint8_t, 4> colour_group(uint32_t matrix, const std::array<double, 3> &rgb);

// Bytes of one frame: two a pixel, lines back to back.
inline constexpr size_t picture_bytes(const Raster &r) { return size_t{r.xsize} * r.ysize * 2; }

// Frame `tick` in `matrix`: the bars over the top seven eighths, below them
// a black strip with a white mark that moves 8 pixels a frame.
void render_picture(std::span<uint8_t> out, const Raster &r, uint32_t matrix, uint64_t tick);
// The board's own colour bar: the same bars over a strip without a mark.
void render_colour_bar(std::span<uint8_t> out, const Raster &r, uint32_t matrix);
// Black in `matrix`.
void render_black(std::span<uint8_t> out, const Raster &r, uint32_t matrix);

// Audio: 16 channels of 32-bit samples at 48 kHz, interleaved.
inline constexpr uint32_t audio_channels = 16;
inline constexpr uint32_t audio_rate = 48000;
inline constexpr uint32_t audio_format_16x32 = 0x660;

// Samples per channel in frame `tick` (1920 at 25 fps; 1601 or 1602 at 29.97).
uint32_t audio_samples(const Raster &r, uint64_t tick);

// The samples of frame `tick`: channel c carries a sine of 250 Hz × (c + 1)
// at -20 dBFS, continuous from frame to frame.
void render_tone(std::span<int32_t> out, const Raster &r, uint64_t tick);

} // namespace zorsim::video
