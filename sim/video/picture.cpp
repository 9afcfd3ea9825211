/*
 * Draws the board's test pictures and the tone that goes with them. A colour is turned once into a
 * four-byte group covering two pixels, and the groups are copied across a line and the line down
 * the picture. Bars fill the upper part, with a strip below whose white mark moves with the tick.
 * Sound is worked out from the same tick and the raster's frame rate, so picture and tone depend
 * on nothing but their arguments.
 */
#include "video/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zorsim::video {

namespace {

// Luma weights of the two standards (BT.601-7 and BT.709-6, section 3).
struct Weights {
    double kr, kb;
};
constexpr Weights bt601{0.299, 0.114};
constexpr Weights bt709{0.2126, 0.0722};

// Rounds first, then limits to a byte. The limit is 0 to 255 for video range too, not 16 to 235.
uint8_t code(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Both are even, so the mark starts and ends on a two-pixel group.
constexpr uint32_t mark_width = 16;
constexpr uint32_t mark_step = 8;

} // namespace

uint32_t raster_matrix(const Raster &r) { return r.ysize > 576 ? matrix_bt709_video : matrix_bt601_video; }

// The bytes are Cb, Y, Cr, Y, or B, G, R, G for the RGB matrices; rgb components run from 0 to 1.
std::array<uint8_t, 4> colour_group(uint32_t matrix, const std::array<double, 3> &rgb)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    if (matrix == matrix_rgb_full || matrix == matrix_rgb_video) {
        const double off = matrix == matrix_rgb_full ? 0 : 16;
        const double gain = matrix == matrix_rgb_full ? 255 : 219;
        return {code(off + gain * b), code(off + gain * g), code(off + gain * r), code(off + gain * g)};
    }
    // With the RGB matrices handled above, this comparison depends on the numeric order of the
    // matrix codes.
    const Weights w = matrix <= matrix_bt601_video ? bt601 : bt709;
    const double y = w.kr * r + (1 - w.kr - w.kb) * g + w.kb * b;
    // The divisors bring colour differences to -0.5..0.5. Pure blue in BT.601 has y 0.114, so pb
    // is 0.886 / 1.772 = 0.5, which is 240 in video range.
    const double pb = (b - y) / (2 * (1 - w.kb));
    const double pr = (r - y) / (2 * (1 - w.kr));
    // Full range spans luma over 0..255 and keeps the chroma gain of video
    // range relative to luma (224/219), as the board's converters do.
    const bool full = matrix == matrix_bt601_full || matrix == matrix_bt709_full;
    const double yoff = full ? 0 : 16, ygain = full ? 255 : 219;
    // The full range gain is about 260.8, so pure blue would reach 258 and code() holds it at 255.
    const double cgain = full ? 255.0 * 224 / 219 : 224;
    const uint8_t luma = code(yoff + ygain * y);
    return {code(128 + cgain * pb), luma, code(128 + cgain * pr), luma};
}

namespace {

// The bars, and below them the strip with the mark of frame `tick` (none without).
void render(std::span<uint8_t> out, const Raster &r, uint32_t matrix, std::optional<uint64_t> tick)
{
    const size_t line = size_t{r.xsize} * 2;
    // Dividing first rounds the bars down and leaves the rest to the strip: 1080 lines give 945
    // and 135, 486 give 420 and 66.
    const uint32_t bar_lines = r.ysize / 8 * 7;
    std::array<std::array<uint8_t, 4>, 8> bars;
    for (size_t i = 0; i < bars.size(); ++i) {
        const auto &c = bar_rgb[i];
        bars[i] = colour_group(matrix, {c[0] * bar_level, c[1] * bar_level, c[2] * bar_level});
    }
    const auto black = colour_group(matrix, {0, 0, 0});
    const auto white = colour_group(matrix, {1, 1, 1});

    // One line of bars, repeated; then one line of the strip, repeated.
    uint8_t *bar_line = out.data();
    for (uint32_t x = 0; x < r.xsize; x += 2)
        std::memcpy(bar_line + size_t{x} * 2, bars[size_t{x} * 8 / r.xsize].data(), 4);
    for (uint32_t y = 1; y < bar_lines; ++y)
        std::memcpy(out.data() + y * line, bar_line, line);

    uint8_t *strip = out.data() + size_t{bar_lines} * line;
    // The mark moves 8 pixels a frame and wraps: at 1920 pixels, tick 241 puts it at 8. Near the
    // right edge it is cut off, not continued on the left.
    const uint64_t mark = tick ? *tick * mark_step % r.xsize : 0;
    for (uint32_t x = 0; x < r.xsize; x += 2) {
        const bool on = tick && x >= mark && x < mark + mark_width;
        std::memcpy(strip + size_t{x} * 2, (on ? white : black).data(), 4);
    }
    for (uint32_t y = bar_lines + 1; y < r.ysize; ++y)
        std::memcpy(out.data() + y * line, strip, line);
}

} // namespace

void render_picture(std::span<uint8_t> out, const Raster &r, uint32_t matrix, uint64_t tick)
{
    render(out, r, matrix, tick);
}

void render_colour_bar(std::span<uint8_t> out, const Raster &r, uint32_t matrix)
{
    render(out, r, matrix, std::nullopt);
}

void render_black(std::span<uint8_t> out, const Raster &r, uint32_t matrix)
{
    const auto black = colour_group(matrix, {0, 0, 0});
    // Stops at the shorter of buffer and picture, and writes whole groups only.
    for (size_t i = 0; i + 4 <= std::min(out.size(), picture_bytes(r)); i += 4)
        std::memcpy(out.data() + i, black.data(), 4);
}

uint32_t audio_samples(const Raster &r, uint64_t tick)
{
    __extension__ using u128 = unsigned __int128;
    auto before = [&](uint64_t frames) {
        // Taking the difference of two running totals keeps the rounding from adding up. At 48000
        // samples a second and 30000/1001 frames, the counts run 1601, 1602, 1601, 1602, 1602,
        // exactly 8008 in five frames.
        return static_cast<uint64_t>(u128{frames} * audio_rate * r.rate_den / r.rate_num);
    };
    return static_cast<uint32_t>(before(tick + 1) - before(tick));
}

void render_tone(std::span<int32_t> out, const Raster &r, uint64_t tick)
{
    __extension__ using u128 = unsigned __int128;
    // Must round just as audio_samples() does, so that each frame's tone starts at the sample
    // after the last one's.
    const auto first = static_cast<uint64_t>(u128{tick} * audio_rate * r.rate_den / r.rate_num);
    const uint32_t samples = audio_samples(r, tick);
    const double amplitude = 0.1 * 2147483647.0; // -20 dBFS
    // A short buffer ends the tone after the last sample that fits for all channels.
    for (uint32_t s = 0; s < samples && (s + 1) * audio_channels <= out.size(); ++s) {
        for (uint32_t c = 0; c < audio_channels; ++c) {
            // The phase of whole cycles is dropped first, so it stays exact
            // however long the board has run.
            const uint64_t hz = 250 * uint64_t{c + 1};
            // Channel c carries 250 * (c + 1) Hz, so channel 0 has 250 Hz and channel 3 has 1000
            // Hz.
            const uint64_t phase = (first + s) * hz % audio_rate;
            const double angle = 2 * std::numbers::pi * static_cast<double>(phase) / audio_rate;
            out[size_t{s} * audio_channels + c] =
                static_cast<int32_t>(std::lround(amplitude * std::sin(angle)));
        }
    }
}

} // namespace zorsim::video
