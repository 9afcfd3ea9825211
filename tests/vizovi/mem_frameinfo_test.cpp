// Where a frame's fields lie: the request each channel sends, the field
// geometry of the current mode, the jack form and the 32-bit form.
#include <cstdint>

#include "video_board.h"

namespace {

using zortest::VideoBoard;

struct ChannelCase {
    int channel;
    uint32_t command; // request 49
    int range, value; // request 107; range -1: no jack form
};

// Channels are single bits, and 0 is treated like 1. Bit 32 is left out because it names no
// channel; the refusal test below uses it. Channels 8 and 16 have a command but no jack form.
constexpr ChannelCase channel_cases[] = {
    {0, 1, 3, 0},  {1, 1, 3, 0},   {2, 3, 2, 0},    {4, 4, 2, 1},    {8, 2, -1, 0},    {16, 7, -1, 0},
    {64, 5, 2, 2}, {128, 6, 2, 3}, {256, 10, 2, 4}, {512, 11, 2, 5}, {1024, 12, 2, 6}, {2048, 13, 2, 7},
};

TEST_F(VideoBoard, EachChannelAsksForItsCommandAndFindsTheFramesFields)
{
    open();
    const uint64_t fs = framesize();
    for (const ChannelCase &c : channel_cases) {
        uint64_t a1 = 0, a2 = 0;
        int s1 = 0, s2 = 0;
        // With frame 3 the first field starts at three whole frame sizes and the second half a
        // frame later.
        ASSERT_EQ(ku_memory_frameinfoex(ku, 3, c.channel, &a1, &s1, &a2, &s2), KU_OK) << c.channel;
        const auto r = board->last<oxlink_memorysetup>(OXLINK_REQ_MEMORYSETUP);
        EXPECT_EQ(r.command, c.command) << c.channel;
        EXPECT_EQ(r.value, 3u);
        // The default mode is interlaced: two fields of half a frame.
        EXPECT_EQ(a1, 3 * fs);
        EXPECT_EQ(a2, 3 * fs + fs / 2);
        EXPECT_EQ(s1, static_cast<int>(fs / 2));
        EXPECT_EQ(s2, static_cast<int>(fs / 2));
    }
}

TEST_F(VideoBoard, AProgressiveFrameIsOneField)
{
    open({{"videomode", "SMPTE274/25P"}});
    // The sizes start at the opposite of what is expected, so a size that is never written shows
    // up, above all the zero for the missing second field.
    uint64_t a1 = 1, a2 = 1;
    int s1 = 0, s2 = 1;
    ASSERT_EQ(ku_memory_frameinfoex(ku, 2, 1, &a1, &s1, &a2, &s2), KU_OK);
    EXPECT_EQ(a1, 2u * framesize());
    EXPECT_EQ(s1, static_cast<int>(framesize()));
    EXPECT_EQ(s2, 0);
}

// Bit 31 of the frame argument selects the jack form, the jack number starts at bit 16 and the
// frame sits in the low bits. The value 0x80030006 therefore means frame 6 of jack 3, and the
// record must carry the two separately.
TEST_F(VideoBoard, JackFormSendsTheShortRecordWithRangeAndValueOfTheChannel)
{
    open();
    for (const ChannelCase &c : channel_cases) {
        // Jack 3 is the board's last jack.
        const int frame = static_cast<int>(0x80000000u | 3u << 16 | 6u);
        uint64_t a1 = 0, a2 = 0;
        if (c.range < 0) {
            EXPECT_EQ(ku_memory_frameinfoex(ku, frame, c.channel, &a1, nullptr, &a2, nullptr),
                      KU_ERROR_PARAMETER);
            continue;
        }
        ASSERT_EQ(ku_memory_frameinfoex(ku, frame, c.channel, &a1, nullptr, &a2, nullptr), KU_OK)
            << c.channel;
        EXPECT_EQ(board->last_size(OXLINK_REQ_JACKOFFSET), 68u);
        const auto r = board->last<oxlink_jackoffset>(OXLINK_REQ_JACKOFFSET);
        EXPECT_EQ(r.frame, 6u);
        EXPECT_EQ(r.jack, 3u);
        EXPECT_EQ(r.range, static_cast<uint32_t>(c.range)) << c.channel;
        EXPECT_EQ(r.value, static_cast<uint32_t>(c.value)) << c.channel;
        EXPECT_EQ(a1, 6u * framesize());
        EXPECT_EQ(a2, 6u * framesize() + framesize() / 2);
        // Jack 4 is the first one past the end. Only a failure is required, not a particular error
        // code.
        const int past_the_jacks = static_cast<int>(0x80000000u | 4u << 16 | 6u);
        EXPECT_NE(ku_memory_frameinfoex(ku, past_the_jacks, c.channel, &a1, nullptr, &a2, nullptr), KU_OK);
    }
}

TEST_F(VideoBoard, FrameInfoRefusesUnknownChannelsAndHandsOutNothingOnAnError)
{
    open();
    uint64_t a1 = 7;
    int s1 = 7;
    // An unknown channel is refused before a request is sent, so the count stays 0, while the bad
    // frame number further down is found only by asking the board, which raises it to 1.
    EXPECT_EQ(ku_memory_frameinfoex(ku, 0, 32, &a1, &s1, nullptr, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_MEMORYSETUP), 0u);
    // Frame 8 is past the board's eight frames.
    EXPECT_EQ(ku_memory_frameinfoex(ku, 8, 1, &a1, &s1, nullptr, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_MEMORYSETUP), 1u);
    EXPECT_EQ(a1, 7u);
    EXPECT_EQ(s1, 7);
    EXPECT_EQ(ku_memory_frameinfoex(nullptr, 0, 1, &a1, &s1, nullptr, nullptr), KU_ERROR_KUNULL);
}

TEST_F(VideoBoard, ThirtyTwoBitFrameInfoReportsAnAddressAbove4GiB)
{
    open();
    // The hook changes the reply before the library sees it. The record is copied out and back
    // because the span holds plain bytes, and the status is returned unchanged so that the request
    // still counts as successful.
    board->fault = [](uint32_t code, std::span<std::byte> record, int status) {
        if (code == OXLINK_REQ_MEMORYSETUP) {
            oxlink_memorysetup r;
            std::memcpy(&r, record.data(), sizeof r);
            // One in a high word stands for 4 GiB, the smallest address that no longer fits in 32
            // bits.
            r.addr_high[1] = 1;
            std::memcpy(record.data(), &r, sizeof r);
        }
        return status;
    };
    int a1 = -1, a2 = -1, s1 = 0;
    EXPECT_EQ(ku_memory_frameinfo(ku, 1, 1, &a1, &s1, &a2, nullptr), KU_ERROR_32BITOVERFLOW);
    // Despite the error the low 32 bits of both addresses are handed out, so a caller has to look
    // at the status before using them.
    EXPECT_EQ(a1, static_cast<int>(framesize()));
    EXPECT_EQ(a2, static_cast<int>(framesize() + framesize() / 2));
    // Without the hook the same call succeeds, which shows that the altered high word alone caused
    // the overflow.
    board->fault = nullptr;
    EXPECT_EQ(ku_memory_frameinfo(ku, 1, 1, &a1, &s1, &a2, nullptr), KU_OK);
}

} // namespace
