// Hardware check, raster table, monitor information, timecode feedback and
// real-time clock against a virtual board with its video side on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <numeric>
#include <string>

#include "info_board.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

// Buffers are filled with this byte before a call, so a byte the library left alone can be told
// from one it set to zero.
constexpr unsigned char fill = 0x5A;
constexpr int32_t sentinel = 0x5A5A5A5A;

// memset covers padding as well as fields, so tests can compare a whole record with memcmp. T has
// to be a plain record or array.
template <typename T>
T filled()
{
    T value;
    std::memset(&value, fill, sizeof value);
    return value;
}

bool all_fill(const unsigned char *p, size_t n)
{
    return std::all_of(p, p + n, [](unsigned char b) { return b == fill; });
}

bool all_zero(const unsigned char *p, size_t n)
{
    return std::all_of(p, p + n, [](unsigned char b) { return b == 0; });
}

class BoardReads : public InfoBoard {
protected:
    void open_video(KeyValues more = {})
    {
        // The caller's settings are added behind the video switch. open() adds node 0 again on
        // each call, so a test that opens twice removes the node first.
        KeyValues settings = {{"video", "on"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }
};

TEST_F(BoardReads, HardwareCheckCopiesTheReplyWhateverItsStatus)
{
    open_video();
    auto rec = filled<ku_hwverify_rec>();
    EXPECT_EQ(ku_hwverify(ku, &rec, 0), KU_OK);
    EXPECT_EQ(rec.version, 1);
    EXPECT_EQ(rec.queryindex, 0);
    EXPECT_GT(rec.divisor, 0);
    EXPECT_GT(rec.expectedvalue, 0);
    EXPECT_GT(rec.actualvalue, 0);
    for (int32_t word : rec.pad)
        EXPECT_EQ(word, sentinel);

    sim.remove_node("belmar", 0);
    open_video({{"fail_request", "108:76"}});
    rec = filled<ku_hwverify_rec>();
    EXPECT_EQ(ku_hwverify(ku, &rec, 0), KU_ERROR_NOTDEBUGDRIVER);
    const int32_t zeros[] = {rec.queryindex, rec.queryparam, rec.expectedvalue, rec.actualvalue, rec.divisor};
    // Version 1 is reported even when the request fails; the other fields come back as zeros and
    // pad keeps the caller's bytes.
    EXPECT_EQ(rec.version, 1);
    for (int32_t word : zeros)
        EXPECT_EQ(word, 0);
    EXPECT_EQ(rec.pad[2], sentinel);
}

TEST_F(BoardReads, RasterEntryIsCutOrPaddedToTheCallersSize)
{
    open_video();
    constexpr int raster = 2;
    std::array<unsigned char, 500> whole;
    whole.fill(fill);
    int count = -1;
    // This call gets the head alone, and its bytes become the reference for the sized reads below.
    // count receives the number of rasters in the table, so it must exceed index 2.
    ASSERT_EQ(ku_raster_status(ku, raster, whole.data(), sizeof(RM_HEAD), &count, 0), KU_OK);
    RM_HEAD head;
    std::memcpy(&head, whole.data(), sizeof head);
    EXPECT_GT(count, raster);
    EXPECT_EQ(head.index, raster);
    EXPECT_NE(head.name[0], '\0');
    EXPECT_TRUE(all_fill(whole.data() + sizeof head, whole.size() - sizeof head));

    // An entry is 332 bytes long. A size of 400 gets those 332 and then 68 zeros up to the
    // caller's size; 100 gets the first 100 bytes; 0 gets nothing and still succeeds.
    const struct {
        int size;
        size_t copied, cleared;
    } cases[] = {{400, 332, 68}, {332, 332, 0}, {100, 100, 0}, {0, 0, 0}};
    for (const auto &c : cases) {
        std::array<unsigned char, 500> buffer;
        buffer.fill(fill);
        EXPECT_EQ(ku_raster_status(ku, raster, buffer.data(), c.size, nullptr, 0), KU_OK) << c.size;
        EXPECT_EQ(std::memcmp(buffer.data(), whole.data(), c.copied), 0) << c.size;
        EXPECT_TRUE(all_zero(buffer.data() + c.copied, c.cleared)) << c.size;
        const size_t end = c.copied + c.cleared;
        EXPECT_TRUE(all_fill(buffer.data() + end, buffer.size() - end)) << c.size;
    }
}

TEST_F(BoardReads, RasterOutsideTheTableGivesTheDriverStatusAndZeros)
{
    open_video();
    int count = -1;
    ASSERT_EQ(ku_raster_status(ku, 0, filled<std::array<unsigned char, 332>>().data(), 332, &count, 0),
              KU_OK);
    std::array<unsigned char, 400> buffer;
    buffer.fill(fill);
    int again = -1;
    // Indexes start at 0, so count itself is the first one outside the table. The count is
    // delivered with the error too, and the 400 bytes are cleared, past the 332 of an entry.
    EXPECT_EQ(ku_raster_status(ku, count, buffer.data(), 400, &again, 0), KU_ERROR_PARAMETER);
    EXPECT_EQ(again, count);
    EXPECT_TRUE(all_zero(buffer.data(), buffer.size()));
}

// The monitor's block is an EDID base block and an extension, each with
// the checksum that makes its 128 bytes sum to 0.
TEST_F(BoardReads, MonitorBlockIsCopiedUpToItsSize)
{
    open_video();
    std::array<unsigned char, 1000> buffer;
    buffer.fill(fill);
    ASSERT_EQ(ku_monitorinfo(ku, 0, buffer.data(), 1000), KU_OK);
    const unsigned char edid_header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(buffer.data(), edid_header, sizeof edid_header), 0);
    // Block 0 covers bytes 0 to 127 and block 1 bytes 128 to 255. The 0u start value makes the sum
    // an unsigned int, so it does not wrap at 256.
    for (size_t block = 0; block < 2; ++block)
        EXPECT_EQ(std::accumulate(buffer.begin() + 128 * block, buffer.begin() + 128 * (block + 1), 0u) % 256,
                  0u)
            << "block " << block;
    // The monitor has 256 bytes to give; unlike with a raster entry, the remainder of a larger
    // buffer is not cleared.
    EXPECT_TRUE(all_fill(buffer.data() + 256, 1000 - 256));

    std::array<unsigned char, 200> small;
    small.fill(fill);
    ASSERT_EQ(ku_monitorinfo(ku, 0, small.data(), 128), KU_OK);
    EXPECT_EQ(std::memcmp(small.data(), buffer.data(), 128), 0);
    EXPECT_TRUE(all_fill(small.data() + 128, small.size() - 128));
    EXPECT_EQ(stats().code(OXLINK_REQ_MONITORINFO), 2u);

    // A selector the board has no monitor for: its status, and zeros.
    buffer.fill(fill);
    EXPECT_EQ(ku_monitorinfo(ku, 7, buffer.data(), 256), KU_ERROR_PARAMETER);
    EXPECT_TRUE(all_zero(buffer.data(), 256));
}

TEST_F(BoardReads, MonitorBufferBelowItsLeastSizeSendsNothing)
{
    open_video();
    std::array<unsigned char, 127> buffer;
    buffer.fill(fill);
    // 127 is one below the 128 accepted in the previous test. The size is refused before a request
    // goes out, so neither the buffer nor the board's counter changes.
    EXPECT_EQ(ku_monitorinfo(ku, 0, buffer.data(), 127), KU_ERROR_BUFFERSIZE);
    EXPECT_TRUE(all_fill(buffer.data(), buffer.size()));
    EXPECT_EQ(stats().code(OXLINK_REQ_MONITORINFO), 0u);
}

// size and pad stay the caller's; everything between is the board's.
void expect_timecodes_written(const ku_timecode_info &t, const char *which)
{
    EXPECT_EQ(t.size, sentinel) << which;
    for (int32_t word : t.pad)
        ASSERT_EQ(word, sentinel) << which;
    EXPECT_NE(t.tick, sentinel) << which;
    EXPECT_NE(t.tick_high, sentinel) << which;
    EXPECT_NE(t.altc_tc, sentinel) << which;
    EXPECT_NE(t.dprod_ub[1], sentinel) << which;
}

TEST_F(BoardReads, TimecodeFeedbackFillsTheRecordsGiven)
{
    open_video({{"videomode", "PAL"}, {"timecode_start", "10:00:00:00"}});
    // Either record may be null, and so may both; the call still sends one request, which gives
    // the 4 counted at the end.
    const struct {
        bool input, output;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &c : cases) {
        auto input = filled<ku_timecode_info>();
        auto output = filled<ku_timecode_info>();
        EXPECT_EQ(ku_timecode_feedback(ku, c.input ? &input : nullptr, c.output ? &output : nullptr), KU_OK);
        if (c.input) {
            expect_timecodes_written(input, "input");
            // The top byte holds the hours as packed decimal digits, so ten hours reads 0x10 and
            // not 0x0A. The mask drops the lower fields, which may have moved on since the start.
            EXPECT_EQ(input.altc_tc & 0xFF000000, 0x10000000); // started at ten hours
        }
        if (c.output)
            expect_timecodes_written(output, "output");
        const auto untouched = filled<ku_timecode_info>();
        if (!c.input) {
            EXPECT_EQ(std::memcmp(&input, &untouched, sizeof input), 0);
        }
        if (!c.output) {
            EXPECT_EQ(std::memcmp(&output, &untouched, sizeof output), 0);
        }
    }
    EXPECT_EQ(stats().code(OXLINK_REQ_TIMECODE_FEEDBACK), std::size(cases));
}

TEST_F(BoardReads, FailedTimecodeFeedbackWritesNothing)
{
    open_video({{"fail_request", "100:21"}});
    auto input = filled<ku_timecode_info>();
    auto output = filled<ku_timecode_info>();
    // On failure both records keep their fill; they are not zeroed, in contrast to the clock
    // record below.
    EXPECT_EQ(ku_timecode_feedback(ku, &input, &output), KU_ERROR_TIMECODE);
    const auto untouched = filled<ku_timecode_info>();
    EXPECT_EQ(std::memcmp(&input, &untouched, sizeof input), 0);
    EXPECT_EQ(std::memcmp(&output, &untouched, sizeof output), 0);
}

// The board's clock runs on the host's time.
void expect_plausible_now(const ku_clock_info &c, const char *what)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // A difference of one year is allowed because New Year may fall between the board's reading
    // and this one; tm_year counts from 1900.
    EXPECT_NEAR(c.year, utc.tm_year + 1900, 1) << what;
    EXPECT_TRUE(c.month >= 1 && c.month <= 12) << what << " month " << c.month;
    EXPECT_TRUE(c.day >= 1 && c.day <= 31) << what << " day " << c.day;
    EXPECT_TRUE(c.hours >= 0 && c.hours <= 23) << what;
    EXPECT_TRUE(c.minutes >= 0 && c.minutes <= 59) << what;
    EXPECT_TRUE(c.seconds >= 0 && c.seconds <= 60) << what;
    EXPECT_TRUE(c.microseconds >= 0 && c.microseconds < 1000000) << what;
    // The record was filled with 0x5A before the call, so zeros in pad show that the library
    // writes these words here, unlike in the hardware check.
    for (int32_t word : c.pad)
        EXPECT_EQ(word, 0) << what;
}

TEST_F(BoardReads, ClockValuesComeWithTheClocksStatus)
{
    const struct {
        const char *what;
        KeyValues settings;
        int status;
        // Tells whether clock values are expected beside the status: a clock never set reports
        // KU_ERROR_WRONG_TIME and still hands over its time.
        bool values;
    } cases[] = {
        {"a set clock", {}, KU_OK, true},
        {"a clock never set", {{"rtc_wrong_time", "on"}}, KU_ERROR_WRONG_TIME, true},
        {"a failed request", {{"fail_request", "128:88"}}, KU_ERROR_TIMEOUT, false},
    };
    for (const auto &c : cases) {
        // The node is replaced for each case to take new settings. The handle of the previous case
        // is closed later, inside open_video, by reopen().
        sim.remove_node("belmar", 0);
        open_video(c.settings);
        auto clock = filled<ku_clock_info>();
        EXPECT_EQ(ku_realtimeclock(ku, 0, &clock, 0), c.status) << c.what;
        if (c.values) {
            expect_plausible_now(clock, c.what);
        } else {
            const ku_clock_info zero{};
            EXPECT_EQ(std::memcmp(&clock, &zero, sizeof clock), 0) << c.what;
        }
    }
}

} // namespace
