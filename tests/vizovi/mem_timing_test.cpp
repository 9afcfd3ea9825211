// Vertical-sync waits and the board's clock, in the board's virtual time:
// a wait takes no real time, the board's clock jumps to the next frame.
#include <cstdint>

#include "video_board.h"

namespace {

using zortest::VideoBoard;

// Operations 0 to 3 go out as commands 6, 5, 7 and 0, so the number a caller passes is not the
// number the board receives. Operations 4 and -1 are refused before anything is sent, which is why
// six calls leave a count of four requests.
TEST_F(VideoBoard, EachOperationSendsItsTickCommand)
{
    open();
    constexpr struct {
        int operation;
        uint32_t command;
    } cases[] = {{0, 6}, {1, 5}, {2, 7}, {3, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(ku_vsyncwait(ku, c.operation, nullptr), KU_OK);
        EXPECT_EQ(board->last<oxlink_tick>(16).command, c.command) << c.operation;
    }
    EXPECT_EQ(ku_vsyncwait(ku, 4, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_vsyncwait(ku, -1, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(16), 4u);
}

TEST_F(VideoBoard, AWaitEndsAtTheNextFrameWithItsSlotAndAddress)
{
    open();
    ku_vsyncwait_info first{};
    // The caller states its size first, because the library fills the info only as far as that
    // size reaches.
    first.size = sizeof first;
    ASSERT_EQ(ku_vsyncwait(ku, 0, &first), KU_OK);
    EXPECT_EQ(first.elements, 17);
    for (int i = 1; i <= 10; ++i) {
        ku_vsyncwait_info next{};
        next.size = sizeof next;
        ASSERT_EQ(ku_vsyncwait(ku, 1, &next), KU_OK);
        // Ten waits must land on ten consecutive ticks. The slot is the tick modulo 8, so tick 11
        // would give slot 3 and an address of three frame sizes.
        EXPECT_EQ(next.tick, first.tick + i);
        EXPECT_EQ(next.recordframe, next.tick % 8);
        EXPECT_EQ(static_cast<uint32_t>(next.recordaddr),
                  static_cast<uint32_t>(next.recordframe) * framesize());
    }
}

TEST_F(VideoBoard, TheShortInfoReportsHighWordsAsAnOverflow)
{
    open();
    // The hook edits the board's reply on its way back. It touches request 16 alone and returns
    // the status unchanged, so the overflow reported below comes from the high word and not from a
    // failed request.
    board->fault = [](uint32_t code, std::span<std::byte> record, int status) {
        if (code == 16) {
            oxlink_tick r;
            std::memcpy(&r, record.data(), sizeof r);
            r.closetick_high = 1;
            std::memcpy(record.data(), &r, sizeof r);
        }
        return status;
    };
    ku_vsyncwait_info info{};
    info.size = 72;
    // This field lies past the first 72 bytes, so -5 survives only if the short form stops there.
    info.closetick_high = -5;
    EXPECT_EQ(ku_vsyncwait(ku, 3, &info), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(info.elements, 12);
    EXPECT_EQ(info.closetick_high, -5) << "beyond the caller's 72 bytes";
    info.size = sizeof info;
    EXPECT_EQ(ku_vsyncwait(ku, 3, &info), KU_OK);
    EXPECT_EQ(info.elements, 17);
    EXPECT_EQ(info.closetick_high, 1);
}

TEST_F(VideoBoard, TicksPast32BitsNeedThe64BitForms)
{
    open({{"tick_start", "4294967298"}}); // 2^32 + 2
    ku_vsyncwait_info info{};
    info.size = 72;
    // The wait moves on to tick 2^32 + 3. The low word, 3, is still delivered along with the
    // overflow status.
    EXPECT_EQ(ku_vsyncwait(ku, 0, &info), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(info.tick, 3);

    uint64_t tick = 0, clock = 0;
    EXPECT_EQ(ku_currenttime64(ku, 0, &tick, &clock), KU_OK);
    EXPECT_EQ(tick, 4294967299u);
    int tick32 = 0;
    uint32_t high = 7, low = 7;
    EXPECT_EQ(ku_currenttime(ku, 0, &tick32, &high, &low), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(tick32, 3);
    // The clock does fit its two words, so they are complete although the tick overflowed.
    EXPECT_EQ(uint64_t{high} << 32 | low, clock);
}

TEST_F(VideoBoard, CurrentTimeSplitsTheClockOnlyIntoBothWordsAndPassesErrorsOn)
{
    open({{"fail_request", "61:79"}});
    uint64_t tick = 9, clock = 9;
    // On a driver error the 64-bit form still overwrites the tick, with 0 here, while the 32-bit
    // form below leaves all the caller's values at 9.
    EXPECT_EQ(ku_currenttime64(ku, 2, &tick, &clock), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(tick, 0u) << "handed out after an error too";
    EXPECT_EQ(board->last<oxlink_clock>(OXLINK_REQ_CLOCK).command, 2u);
    int tick32 = 9;
    uint32_t high = 9, low = 9;
    EXPECT_EQ(ku_currenttime(ku, 0, &tick32, &high, &low), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(tick32, 9);
    EXPECT_EQ(high, 9u);
}

TEST_F(VideoBoard, CurrentTimeRunsWithTheBoard)
{
    open();
    uint64_t t0 = 0, c0 = 0, t1 = 0, c1 = 0;
    ASSERT_EQ(ku_currenttime64(ku, 0, &t0, &c0), KU_OK);
    ASSERT_EQ(ku_vsyncwait(ku, 0, nullptr), KU_OK);
    ASSERT_EQ(ku_vsyncwait(ku, 0, nullptr), KU_OK);
    int tick = 0;
    uint32_t low = 3;
    ASSERT_EQ(ku_currenttime(ku, 0, &tick, nullptr, &low), KU_OK);
    EXPECT_EQ(low, 3u) << "one clock word is not split into";
    ASSERT_EQ(ku_currenttime64(ku, 0, &t1, &c1), KU_OK);
    // Only the two waits move the tick; asking for the time between them does not.
    EXPECT_EQ(t1, t0 + 2);
    EXPECT_EQ(static_cast<uint64_t>(tick), t1);
    // Two frames at 25 per second: at least 40 ms of board clock.
    EXPECT_GE(c1 - c0, 40000u);
}

} // namespace
