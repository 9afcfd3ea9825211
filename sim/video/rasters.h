// The rasters the virtual board can run: one constexpr table with the
// figures of the standards (active and total samples and lines, exact
// rational frame rates).  A video mode word selects its entry by the
// raster code in bits 0-12.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorsim::video {

struct Raster {
    uint32_t code;               // raster code of the video mode word
    std::string_view name;       // the mode's display name
    uint32_t xsize, ysize;       // active samples per line, active lines per frame
    uint32_t total_samples;      // samples per line, blanking included
    uint32_t total_lines;        // lines per frame, blanking included
    uint32_t rate_num, rate_den; // frames per second as a fraction
    bool interlaced;

    // Whole frames per second as the status reports them (30 for 30000/1001).
    constexpr uint32_t fps() const { return (rate_num + rate_den - 1) / rate_den; }
    // The rate is the whole rate divided by 1.001.
    constexpr bool slowed() const { return rate_den == 1001; }
    // Sampling clock in hertz.
    constexpr uint64_t sample_clock() const
    {
        return uint64_t{total_samples} * total_lines * rate_num / rate_den;
    }
};

inline constexpr std::array rasters = {
    Raster{0x00, "PAL", 720, 576, 864, 625, 25, 1, true},
    Raster{0x01, "NTSC", 720, 486, 858, 525, 30000, 1001, true},
    Raster{0x28, "SMPTE274/25I", 1920, 1080, 2640, 1125, 25, 1, true},
    Raster{0x25, "SMPTE274/29I", 1920, 1080, 2200, 1125, 30000, 1001, true},
    Raster{0x22, "SMPTE274/30I", 1920, 1080, 2200, 1125, 30, 1, true},
    Raster{0x2C, "SMPTE274/23P", 1920, 1080, 2750, 1125, 24000, 1001, false},
    Raster{0x2B, "SMPTE274/24P", 1920, 1080, 2750, 1125, 24, 1, false},
    Raster{0x2D, "SMPTE274/25P", 1920, 1080, 2640, 1125, 25, 1, false},
    Raster{0x2E, "SMPTE274/29P", 1920, 1080, 2200, 1125, 30000, 1001, false},
    Raster{0x2F, "SMPTE274/30P", 1920, 1080, 2200, 1125, 30, 1, false},
    Raster{0x6D, "SMPTE274/50P", 1920, 1080, 2640, 1125, 50, 1, false},
    Raster{0x39, "SMPTE274/59P", 1920, 1080, 2200, 1125, 60000, 1001, false},
    Raster{0x3A, "SMPTE274/60P", 1920, 1080, 2200, 1125, 60, 1, false},
    Raster{0x66, "SMPTE296/50P", 1280, 720, 1980, 750, 50, 1, false},
    Raster{0x26, "SMPTE296/59P", 1280, 720, 1650, 750, 60000, 1001, false},
    Raster{0x23, "SMPTE296/60P", 1280, 720, 1650, 750, 60, 1, false},
};

inline constexpr uint32_t raster_count = static_cast<uint32_t>(rasters.size());

// Video mode word of the board's first power-up: 1080-line interlaced at 25 fps.
inline constexpr uint32_t default_mode = 0x28;

inline constexpr uint32_t raster_code_mask = 0x1FFF;

// The table's index of a mode word's raster, or -1 when the board has none.
constexpr int raster_index(uint32_t mode)
{
    for (uint32_t i = 0; i < raster_count; ++i)
        if (rasters[i].code == (mode & raster_code_mask))
            return static_cast<int>(i);
    return -1;
}

// The figures of the standards hold: the sampling clocks are the SD and HD
// ones, and every code and name is listed once.
static_assert([] {
    for (const Raster &r : rasters) {
        uint64_t clock = r.sample_clock();
        if (clock != 13500000 && clock != 74250000 && clock != 74175824 && clock != 148500000 &&
            clock != 148351648)
            return false;
        for (const Raster &other : rasters)
            if (&other != &r && (other.code == r.code || other.name == r.name))
                return false;
    }
    return raster_index(default_mode) >= 0;
}());

} // namespace zorsim::video
