// Frame numbers as timecode words, as the board status shows its position.
#include <gtest/gtest.h>

#include <cstdint>

#include "ku_info.h"

namespace {

struct Frame2tcCase {
    int32_t frame;
    int32_t fps;
    uint32_t word;
};

constexpr Frame2tcCase frame2tc_cases[] = {
    {90061, 25, 0x01000211}, // 01:00:02:11
    {1499, 25, 0x00005924},  // last frame of the first minute
    {1500, 25, 0x00010000},  // carries into the minutes
    {0, 30, 0x00000000},
    {29, 30, 0x00000029},
    {30, 30, 0x00000100},
    {107999, 30, 0x00595929}, // carries up to the hour
    {108000, 30, 0x01000000},
    {359999 * 24 + 23, 24, 0x99595923}, // the last word that fits: 99:59:59:23
    {360000 * 24, 24, 0x00000000},      // 100 hours wrap to 00
    {-1500, 25, 0x00010000},            // a negative frame counts like its magnitude
    {1500, 0, 0},                       // no rate: no timecode
    {1500, -25, 0},
    {INT32_MAX, 1, 0x23140700}, // 596523:14:07:00, its hours wrapped to 23
};

TEST(StatusFrame2tc, WritesFramesSecondsMinutesAndHoursAsBcdBytes)
{
    for (const Frame2tcCase &c : frame2tc_cases)
        EXPECT_EQ(static_cast<uint32_t>(ku_status_frame2tc(c.frame, c.fps)), c.word)
            << c.frame << " at " << c.fps;
}

} // namespace
