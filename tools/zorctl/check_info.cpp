// zorctl check: the board's status, self-check, raster table, monitor
// information, timecodes and real-time clock, all read without a change.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check.h"

namespace zorctl::check {
namespace {

// The fixed header every EDID block 0 begins with.
constexpr unsigned char edid_header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Self-check values further than this from what was expected (per mille)
// are out of bounds.
constexpr int64_t hwverify_tolerance = 100;

// Bounds the number of entries a board may claim, and with it the number of queries raster_table
// makes.
constexpr int max_rasters = 1024;

} // namespace

Result board_status(Context &c)
{
    ku_info info{};
    if (int res = ku_status(c.ku, &info); res != KU_OK)
        return failure("ku_status", res);
    // Zero fails too, so a call that succeeds without filling the zeroed record is caught here.
    if (info.xsize <= 0 || info.ysize <= 0 || info.video.framerate_mHz <= 0)
        return wrong("raster " + std::to_string(info.xsize) + " x " + std::to_string(info.ysize) + " at " +
                     std::to_string(info.video.framerate_mHz) + " mHz");
    return works(std::to_string(info.xsize) + " x " + std::to_string(info.ysize));
}

Result hardware_verify(Context &c)
{
    ku_hwverify_rec rec{};
    if (int res = ku_hwverify(c.ku, &rec, 0); res != KU_OK)
        return failure("ku_hwverify", res);
    const int64_t expected = rec.expectedvalue, actual = rec.actualvalue;
    const std::string values = "check " + std::to_string(rec.queryindex) + ": " + std::to_string(actual) +
                               " for " + std::to_string(expected);
    // The deviation is cross-multiplied, which avoids a division and its rounding: for 12000
    // expected, 13200 gives 1200000 on both sides and passes, 13201 fails. An expected 0 tolerates
    // nothing but 0, and a zero divisor fails whatever the values.
    if (rec.divisor == 0 || std::llabs(actual - expected) * 1000 > hwverify_tolerance * std::llabs(expected))
        return wrong(values);
    return works(values);
}

Result raster_table(Context &c)
{
    ku_info info{};
    if (int res = ku_status(c.ku, &info); res != KU_OK)
        return failure("ku_status", res);
    RM_HEAD r{};
    int count = 0;
    // Entry 0 is asked for here to learn the count, which must be checked before it bounds the
    // loop; the entry itself is read again there.
    if (int res = ku_raster_status(c.ku, 0, &r, static_cast<int>(sizeof r), &count, 0); res != KU_OK)
        return failure("ku_raster_status", res);
    if (count <= 0 || count > max_rasters)
        return wrong("the table claims " + std::to_string(count) + " entries");
    bool mode_found = false;
    for (int id = 0; id < count; ++id) {
        int ignored = 0;
        if (int res = ku_raster_status(c.ku, id, &r, static_cast<int>(sizeof r), &ignored, 0); res != KU_OK)
            return failure("ku_raster_status", res);
        if (r.index != id)
            return wrong("entry " + std::to_string(id) + " says it is " + std::to_string(r.index));
        // One supported entry as wide as the current raster is enough, but the loop goes on so
        // that the remaining entries have their index checked.
        mode_found = mode_found || (r.pels == info.xsize && r.supported != 0);
    }
    if (!mode_found)
        return wrong("no entry is " + std::to_string(info.xsize) + " pixels wide");
    return works(std::to_string(count) + " entries");
}

Result monitor_info(Context &c)
{
    unsigned char block[256] = {};
    if (int res = ku_monitorinfo(c.ku, 0, block, sizeof block); res != KU_OK)
        return failure("ku_monitorinfo", res);
    // Tested before the checksum, because a block of zeros would add up correctly.
    for (size_t i = 0; i < sizeof edid_header; ++i)
        if (block[i] != edid_header[i])
            return wrong("block 0 has no EDID header");
    // The last of the 128 bytes is chosen so that they sum to a multiple of 256: 5120 is 20 * 256
    // and passes, 5121 leaves 1 and fails.
    unsigned sum = 0;
    for (size_t i = 0; i < 128; ++i)
        sum += block[i];
    if (sum % 256 != 0)
        return wrong("block 0's checksum does not add up");
    return works();
}

Result timecode_feedback(Context &c)
{
    ku_timecode_info in1{}, out1{}, in2{}, out2{};
    if (int res = ku_timecode_feedback(c.ku, &in1, &out1); res != KU_OK)
        return failure("ku_timecode_feedback", res);
    // Two vertical syncs pass between the readings, so the tick has to rise by at least 2, from
    // 1000 to 1002 or more.
    for (int frame = 0; frame < 2; ++frame) {
        ku_vsyncwait_info v{};
        v.size = sizeof v;
        if (int res = ku_vsyncwait(c.ku, 0, &v); res != KU_OK)
            return failure("ku_vsyncwait", res);
    }
    if (int res = ku_timecode_feedback(c.ku, &in2, &out2); res != KU_OK)
        return failure("ku_timecode_feedback", res);
    // Both halves go through uint32_t so that a negative low half is not sign-extended over the
    // high one: high 0 and low -1 give 4294967295.
    const auto tick = [](const ku_timecode_info &t) {
        return static_cast<uint64_t>(static_cast<uint32_t>(t.tick_high)) << 32 |
               static_cast<uint32_t>(t.tick);
    };
    if (tick(in2) < tick(in1) + 2)
        return wrong("the tick went from " + std::to_string(tick(in1)) + " to " + std::to_string(tick(in2)) +
                     " over two frames");
    // Movement on either side is enough: an input timecode that stands still does not fail the
    // check while the output's advances.
    if (in2.dltc_tc == in1.dltc_tc && out2.dltc_tc == out1.dltc_tc)
        return wrong("the timecodes stood still over two frames");
    return works();
}

Result realtime_clock(Context &c)
{
    ku_clock_info clock{};
    if (int res = ku_realtimeclock(c.ku, 0, &clock, 0); res != KU_OK)
        return failure("ku_realtimeclock", res);
    // Each field is tested against its own range, without a look at the host's clock; a record
    // left zeroed fails at the year.
    const bool valid = clock.year >= 2000 && clock.month >= 1 && clock.month <= 12 && clock.day >= 1 &&
                       clock.day <= 31 && clock.hours >= 0 && clock.hours <= 23 && clock.minutes >= 0 &&
                       clock.minutes <= 59 && clock.seconds >= 0 && clock.seconds <= 59;
    if (!valid)
        return wrong("not a date: " + std::to_string(clock.year) + "-" + std::to_string(clock.month) + "-" +
                     std::to_string(clock.day));
    return works();
}

} // namespace zorctl::check
