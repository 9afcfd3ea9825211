// Capture against a virtual board: what a capture delivers, the forms of
// the call, their results, and what a board's faults make of them.
#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "capture_board.h"

namespace {

using capture_test::CaptureBoard;
using capture_test::group_at;

// 75 % bars as BT.601 and BT.709 video-range YCbCr (Cb, Y, Cr), from
// E'Y = Kr R + Kg G + Kb B at 0.75 and the 16..235 / 16..240 code ranges.
struct BarCodes {
    const char *mode;
    int xsize, ysize, matrix;
    // The bars run from left to right: white, yellow, cyan, green, magenta, red, blue, black.
    // White has Y = 16 + 219 * 0.75 = 180.25, stored as 180; yellow has Cb = 128 - 224 * 0.375 =
    // 44 under both matrices.
    std::array<std::array<int, 3>, 8> bars;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the mode's name instead
// of the bytes of the struct.
void PrintTo(const BarCodes &m, std::ostream *os) { *os << m.mode; }

constexpr BarCodes bar_codes[] = {
    {"PAL",
     720,
     576,
     KU_MATRIX_BT601_VIDEO,
     {{{128, 180, 128},
       {44, 162, 142},
       {156, 131, 44},
       {72, 112, 58},
       {184, 84, 198},
       {100, 65, 212},
       {212, 35, 114},
       {128, 16, 128}}}},
    {"SMPTE274/25P",
     1920,
     1080,
     KU_MATRIX_BT709_VIDEO,
     {{{128, 180, 128},
       {44, 168, 136},
       {147, 145, 44},
       {63, 134, 52},
       {193, 63, 204},
       {109, 51, 212},
       {212, 28, 120},
       {128, 16, 128}}}},
};

// CaptureBoard derives from the plain Test class, so the parameter has to come in through
// WithParamInterface.
class Capture : public CaptureBoard, public ::testing::WithParamInterface<BarCodes> {};

TEST_P(Capture, DeliversTheBarsOfTheModeWithAMovingMarkAndAudio)
{
    const BarCodes &want = GetParam();
    open({{"videomode", want.mode}});
    std::vector<char> buffer = capture_buffer();
    ku_capturebuffer c{};
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 7, 0, nullptr), KU_OK);
    EXPECT_EQ(c.xsize, want.xsize);
    EXPECT_EQ(c.ysize, want.ysize);
    EXPECT_EQ(c.lineoffset, want.xsize * 2);
    EXPECT_EQ(c.matrixtype, want.matrix);
    for (int bar = 0; bar < 8; ++bar) {
        // Takes the middle of the bar, away from its edges, and halves the pixel position because
        // a 4-byte group covers two pixels. For PAL, bar 3 gives (270 + 45) / 2 = pair 157.
        const int pair = (bar * want.xsize / 8 + want.xsize / 16) / 2;
        const uint8_t *g = group_at(buffer, c, want.ysize / 2, pair);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g[k], want.bars[static_cast<size_t>(bar)][static_cast<size_t>(k)], 1)
                << want.mode << " bar " << bar << " byte " << k;
        // Bytes 1 and 3 are the luma of the two pixels in the group, which are equal inside a flat
        // bar.
        EXPECT_EQ(g[3], g[1]);
    }
    EXPECT_EQ(c.audioformat, KU_AUDIOFORMAT_16X32);
    EXPECT_GE(c.audiooffset, want.xsize * want.ysize * 2);
    // 48000 / 25 = 1920 audio frames, each of 16 channels with 4 bytes, which makes 122880 bytes.
    EXPECT_EQ(c.audiosize, 1920 * 64); // 48 kHz at 25 frames a second
    EXPECT_LE(static_cast<size_t>(c.audiooffset) + static_cast<size_t>(c.audiosize), buffer.size());
    std::array<int32_t, 16> first{};
    // The 64 bytes skip audio frame 0 and read frame 1, where none of the tones passes through
    // zero.
    std::memcpy(first.data(), buffer.data() + c.audiooffset + 64, sizeof first);
    for (int32_t sample : first)
        EXPECT_NE(sample, 0);

    // The next frame: its tick follows, and the mark in the bottom strip moved.
    const std::vector<char> before = buffer;
    ku_capturebuffer next{};
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &next, 7, 0, nullptr), KU_OK);
    EXPECT_EQ(next.tick, c.tick + 1);
    EXPECT_NE(next.timecode, c.timecode);
    // The last line holds part of the moving mark, while the upper half of the picture holds only
    // bars. Comparing the two areas separately shows that the frame is new and that the bars stay
    // still.
    const size_t strip = static_cast<size_t>(want.ysize - 1) * c.lineoffset;
    EXPECT_EQ(std::memcmp(before.data(), buffer.data(), static_cast<size_t>(c.lineoffset) * want.ysize / 2),
              0);
    EXPECT_NE(std::memcmp(before.data() + strip, buffer.data() + strip, static_cast<size_t>(c.lineoffset)),
              0);
}

// Test names may hold only letters, digits and underscores, so the mode string with its slash
// cannot serve as the suffix. The width tells the two entries apart; a further mode needs a
// distinct name here.
INSTANTIATE_TEST_SUITE_P(Modes, Capture, ::testing::ValuesIn(bar_codes), [](const auto &param_info) {
    return std::string(param_info.param.xsize == 720 ? "PAL" : "HD1080");
});

// The board delivers full-range RGB; the application asked for BT.601 video range.
const zorsim::testing::KeyValues rgb_board = {
    {"videomode", "PAL"}, {"matrixtype", "1"}, {"iomatrixtype", "4"}};

TEST_F(CaptureBoard, ConvertsRgbWithTheBoardsRowUnlessTold)
{
    open(rgb_board);
    std::vector<char> rgb = capture_buffer();
    ku_capturebuffer c{};
    // The flag leaves the samples as the board delivered them, to serve as the source for checking
    // the conversion below.
    ASSERT_EQ(
        ku_captureex(ku, rgb.data(), static_cast<int>(rgb.size()), &c, 4, KU_CAPTURE_FLAG_NOCONVERT, nullptr),
        KU_OK);
    EXPECT_EQ(c.matrixtype, KU_MATRIX_RGB_FULL);
    // The yellow bar, as delivered: B 0, G 191, R 191.
    const uint8_t *yellow = group_at(rgb, c, 10, 720 / 8 * 3 / 4);
    // Pair 720 / 8 * 3 / 4 = 67 starts at pixel 134, near the middle of the second bar, which
    // spans pixels 90 to 179. A 75 % component is 0.75 * 255 = 191.25, stored as 191.
    EXPECT_EQ(yellow[0], 0);
    EXPECT_EQ(yellow[1], 191);
    EXPECT_EQ(yellow[2], 191);

    std::vector<char> converted(rgb.size());
    int xsize = 0, ysize = 0;
    ASSERT_EQ(ku_capture(ku, converted.data(), static_cast<int>(converted.size()), 1440, &xsize, &ysize,
                         nullptr, nullptr, nullptr, 0, nullptr),
              KU_OK);
    ASSERT_EQ(xsize * ysize, 720 * 576);
    // Every group of the bars is the board's row applied to the RGB frame
    // (the bars do not move; the mark below them does).
    for (size_t i = 0; i < static_cast<size_t>(720 * 2 * 504); i += 4) {
        const auto *s = reinterpret_cast<const uint8_t *>(rgb.data() + i);
        const auto *d = reinterpret_cast<const uint8_t *>(converted.data() + i);
        // In the RGB layout the two pixels of a group share B and R and have a G each. That is why
        // both luma values below use the same b and r, and the chroma uses only the first G.
        const int b = s[0], g0 = s[1], r = s[2], g1 = s[3];
        // The coefficients are scaled by 256, and the shift rounds down, also for negative sums.
        // Yellow (b 0, g 191, r 191) gives -21392 >> 8 = -84, so Cb is 44; its luma is (37245 >>
        // 8) + 16 = 161.
        ASSERT_EQ(d[0], ((112 * b - 38 * r - 74 * g0) >> 8) + 128) << i;
        ASSERT_EQ(d[1], ((66 * r + 129 * g0 + 25 * b) >> 8) + 16) << i;
        ASSERT_EQ(d[2], ((112 * r - 94 * g0 - 18 * b) >> 8) + 128) << i;
        ASSERT_EQ(d[3], ((66 * r + 129 * g1 + 25 * b) >> 8) + 16) << i;
    }
    ku_capturebuffer after{};
    // The matrix in the record describes the buffer after conversion, so it differs from the one
    // reported with the flag above.
    ASSERT_EQ(ku_captureex(ku, converted.data(), static_cast<int>(converted.size()), &after, 0, 0, nullptr),
              KU_OK);
    EXPECT_EQ(after.matrixtype, KU_MATRIX_BT601_VIDEO);
}

TEST_F(CaptureBoard, RefusesHighWordsAnOldRecordCannotHoldButFillsIt)
{
    open({{"videomode", "PAL"}, {"capture.tick_high", "1"}, {"matrixtype", "1"}, {"iomatrixtype", "4"}});
    std::vector<char> buffer = capture_buffer();
    ku_capturebuffer c;
    // The pattern separates fields the call wrote, even with 0, from fields it left alone.
    std::memset(&c, 0x5A, sizeof c);
    // The board's tick needs a high word, which a version 6 record has no field for. The call
    // reports that, but picture, audio and the fields of version 6 are delivered all the same.
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 6, 0, nullptr),
              KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(c.xsize, 720);
    EXPECT_EQ(c.audioformat, KU_AUDIOFORMAT_16X32);
    EXPECT_EQ(c.proxyid, 0);
    EXPECT_EQ(c.tick_high, 0x5A5A5A5A); // version 7 only
    EXPECT_EQ(c.matrixtype, KU_MATRIX_RGB_FULL) << "no conversion after the overflow";
    // After a conversion this byte would be the Cb of white, 128.
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 191) << "still RGB: B of the white bar";

    // The same record passed as version 7 has room for the high word, so the call succeeds and the
    // conversion runs.
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 7, 0, nullptr), KU_OK);
    EXPECT_EQ(c.tick_high, 1);
    EXPECT_EQ(c.matrixtype, KU_MATRIX_BT601_VIDEO);
}

TEST_F(CaptureBoard, ReportsTheGeometryOrTheStandardDefinitionDefaults)
{
    open({{"videomode", "SMPTE274/25I"}});
    ku_capture_info info{};
    ASSERT_EQ(ku_capture_status(ku, &info), KU_OK);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.xsize, 1920);
    EXPECT_EQ(info.ysize, 1080);
    EXPECT_EQ(info.lineoffset, 3840);
    // The buffer has to take the picture and one frame's audio: 4147200 + 122880 = 4270080 bytes.
    EXPECT_GE(info.maxbuffersize, 1920 * 1080 * 2 + 1920 * 64);
    EXPECT_EQ(ku_capture_status(ku, nullptr), KU_ERROR_PARAMETER);

    // Request 105 now fails with result 79. The status call passes that number on, but still fills
    // the record with defaults, so a caller that ignores the result gets a usable geometry.
    open({{"fail_request", "105:79"}});
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(ku_capture_status(ku, &info), 79);
    const ku_capture_info defaults = {1, 0x40000000, 829440, 720, 576, 720, 576, 1440, {}};
    // 829440 is 720 * 576 * 2 and 1440 is 720 * 2. The comparison stops at pad, whose content is
    // not part of the expectation.
    EXPECT_EQ(std::memcmp(&info, &defaults, offsetof(ku_capture_info, pad)), 0);
}

TEST_F(CaptureBoard, RunsAsynchronouslyAndHandsOutTheResultsAfterwards)
{
    open({{"videomode", "PAL"}, {"capture.tick_high", "2"}});
    std::vector<char> buffer = capture_buffer();
    ku_overlapped ov{};
    // The output pointers are null because nothing is known yet when the call returns. The results
    // are read from ov afterwards, so ov and the buffer must both outlive the request.
    int res = ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr, nullptr,
                         nullptr, nullptr, 0, &ov);
    ASSERT_EQ(res, KU_ACTIVE);
    // The capture's own record lives in ov.temp. Ready has to complete it before
    // ku_capture_ready64 or ku_capture_ready reads from it.
    ASSERT_EQ(ox_driver_ready(ku, ov.temp, &ov.overlapped, res), KU_OK);

    int xsize = 0, ysize = 0;
    uint64_t tick = 0, clock = 0;
    ASSERT_EQ(ku_capture_ready64(ku, &ov, &xsize, &ysize, &tick, &clock), KU_OK);
    EXPECT_EQ(xsize, 720);
    EXPECT_EQ(ysize, 576);
    EXPECT_EQ(tick >> 32, 2u);
    EXPECT_GT(clock, 0u);

    int tick32 = 0;
    uint32_t high = 7, low = 7;
    // The tick has a high word of 2 and does not fit an int, so the call reports the overflow but
    // still stores the low 32 bits. The sentinel 7 shows that the clock's high word is left alone
    // when the low one is not asked for.
    EXPECT_EQ(ku_capture_ready(ku, &ov, nullptr, nullptr, &tick32, &high, nullptr), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(static_cast<uint32_t>(tick32), static_cast<uint32_t>(tick));
    EXPECT_EQ(high, 7u) << "the clock is split only into both words";
    // The overflow is reported even though no tick is requested here, and the clock words are
    // still filled in. Reading does not use up the results, so ov can be read repeatedly.
    EXPECT_EQ(ku_capture_ready(ku, &ov, nullptr, nullptr, nullptr, &high, &low), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(uint64_t{high} << 32 | low, clock);
}

TEST_F(CaptureBoard, ReadsResultsOnlyOfACapture)
{
    open();
    ku_overlapped ov{};
    EXPECT_EQ(ku_capture_ready64(ku, nullptr, nullptr, nullptr, nullptr, nullptr), KU_ERROR_PARAMETER);
    oxlink_base dma{};
    // The record in ov.temp carries its request code, and the call rejects a code that is not the
    // capture's instead of reading foreign fields as results.
    dma.cmd_code = 77; // a transfer's record
    std::memcpy(ov.temp, &dma, sizeof dma);
    EXPECT_EQ(ku_capture_ready64(ku, &ov, nullptr, nullptr, nullptr, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_capture_ready(nullptr, &ov, nullptr, nullptr, nullptr, nullptr, nullptr), KU_ERROR_KUNULL);
}

TEST_F(CaptureBoard, ACaptureThatStaysPendingCanBeCancelled)
{
    // 95 is the capture request's code. Without a delay key it does not complete by itself during
    // the test.
    open({{"pending", "95"}});
    std::vector<char> buffer(1 << 20);
    ku_overlapped ov{};
    const int res = ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0, 0, &ov);
    ASSERT_EQ(res, KU_ACTIVE);
    EXPECT_EQ(ox_driver_poll(ku, ov.temp, 0, &ov.overlapped), KU_ACTIVE);
    EXPECT_EQ(ox_driver_cancel(ku, &ov.overlapped), KU_OK);
    EXPECT_EQ(ox_driver_ready(ku, ov.temp, &ov.overlapped, res), KU_ERROR_CANCELED);
}

TEST_F(CaptureBoard, WaitsForTheNextFrameWhenAskedAndStopsOnItsError)
{
    open({{"videomode", "PAL"}});
    std::vector<char> buffer = capture_buffer();
    int first = 0, second = 0;
    ASSERT_EQ(ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr, &first,
                         nullptr, nullptr, 0, nullptr),
              KU_OK);
    ASSERT_EQ(ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr, &second,
                         nullptr, nullptr, KU_CAPTURE_FLAG_WAITFORNEXT, nullptr),
              KU_OK);
    // Consecutive captures are one tick apart, and the wait uses up one more frame: after a first
    // tick of 10, the wait passes 11 and the capture delivers 12.
    EXPECT_EQ(second, first + 2);

    open({{"videomode", "PAL"}, {"fail_request", "146:41"}});
    EXPECT_EQ(ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr, nullptr,
                         nullptr, nullptr, KU_CAPTURE_FLAG_WAITFORNEXT, nullptr),
              41);
    // The wait is a request of its own, 146, sent before the capture. When it fails, its result is
    // returned and the capture request is not sent. The count starts from 0 because open()
    // replaced the board.
    EXPECT_EQ(sim.stats("belmar", 0).code(95), 0u);
}

TEST_F(CaptureBoard, RefusesABufferSmallerThanThePicture)
{
    open({{"videomode", "PAL"}});
    // One 4-byte group short of the 829440 bytes the picture needs. The fill shows that a refused
    // capture writes nothing.
    std::vector<char> buffer(720 * 576 * 2 - 4, 'x');
    int xsize = 0;
    EXPECT_EQ(ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, &xsize, nullptr, nullptr,
                         nullptr, nullptr, 0, nullptr),
              KU_ERROR_BUFFERSIZE);
    // The size is reported along with the error, so a caller can allocate a larger buffer and try
    // again.
    EXPECT_EQ(xsize, 720);
    EXPECT_EQ(buffer[0], 'x');
    // A null buffer asks for the geometry alone.
    int ysize = 0;
    EXPECT_EQ(ku_capture(ku, nullptr, 0, 0, nullptr, &ysize, nullptr, nullptr, nullptr, 0, nullptr), KU_OK);
    EXPECT_EQ(ysize, 576);
}

// Sample c of audio frame f.
int32_t sample(const std::vector<char> &buffer, const ku_capturebuffer &c, size_t f, size_t ch)
{
    int32_t v = 0;
    // An audio frame is 16 channels of 4 bytes: channel 2 of frame 1 lies 64 + 8 = 72 bytes into
    // the audio area. The copy avoids reading an int32_t through a char pointer that may not be
    // aligned for it.
    std::memcpy(&v, buffer.data() + c.audiooffset + f * 64 + ch * 4, 4);
    return v;
}

TEST_F(CaptureBoard, SilencesTheChannelsTheBoardNamesOnlyWhenAsked)
{
    // The mask has one bit per channel: 0x8005 sets bits 0, 2 and 15.
    open({{"videomode", "PAL"}, {"capture.audiomute", "0x8005"}});
    std::vector<char> buffer = capture_buffer();
    ku_capturebuffer c{};
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 4, 0, nullptr), KU_OK);
    EXPECT_NE(sample(buffer, c, 1, 0), 0) << "not muted without the flag";
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 4,
                           KU_CAPTURE_FLAG_AUDIOMUTE, nullptr),
              KU_OK);
    const size_t frames = static_cast<size_t>(c.audiosize) / 64;
    // Checks an early frame, a middle one and the last, so muting that stops short of the end
    // would show. Channels 1 and 14 are neighbours of muted ones and must keep their tone.
    for (size_t f : {size_t{1}, size_t{333}, frames - 1}) { // none a zero crossing of the tones
        EXPECT_EQ(sample(buffer, c, f, 0), 0);
        EXPECT_NE(sample(buffer, c, f, 1), 0);
        EXPECT_EQ(sample(buffer, c, f, 2), 0);
        EXPECT_NE(sample(buffer, c, f, 14), 0);
        EXPECT_EQ(sample(buffer, c, f, 15), 0);
    }
}

// An audio area whose end lies past 2^32 wraps to a small number in 32
// bits; it is outside the buffer and nothing is touched.
TEST_F(CaptureBoard, LeavesAnAudioAreaOutsideTheBufferAlone)
{
    // 0xFFFFF000 + 0x2000 = 0x100001000, which 32-bit arithmetic cuts down to 0x1000 and which
    // would then seem to lie inside the buffer. The mask names all 16 channels.
    open({{"videomode", "PAL"},
          {"capture.audiomute", "0xFFFF"},
          {"capture.audiooffset", "0xFFFFF000"},
          {"capture.audiosize", "0x2000"}});
    std::vector<char> buffer = capture_buffer();
    // The extra 0x2000 bytes lie behind the size passed to the call, so a write past the end lands
    // in the guard and shows up in the comparison.
    buffer.resize(buffer.size() + 0x2000, 'a');
    const std::vector<char> guard(buffer.end() - 0x2000, buffer.end());
    ku_capturebuffer c{};
    ASSERT_EQ(ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size() - 0x2000), &c, 4,
                           KU_CAPTURE_FLAG_AUDIOMUTE, nullptr),
              KU_OK);
    EXPECT_EQ(static_cast<uint32_t>(c.audiooffset), 0xFFFFF000u);
    EXPECT_TRUE(std::equal(guard.begin(), guard.end(), buffer.end() - 0x2000));
    // A real tone is untouched too: the area reported is not the one written.
    open({{"videomode", "PAL"}, {"capture.audiomute", "0xFFFF"}, {"capture.audiosize", "0x7FFFFFFF"}});
    std::vector<char> tone = capture_buffer();
    ASSERT_EQ(ku_captureex(ku, tone.data(), static_cast<int>(tone.size()), &c, 4, KU_CAPTURE_FLAG_AUDIOMUTE,
                           nullptr),
              KU_OK);
    // Here the offset is valid but the size reaches far past the buffer. The muting is skipped
    // entirely rather than cut to fit: channel 0 is in the mask and still sounds.
    EXPECT_NE(sample(tone, c, 1, 0), 0);
}

TEST_F(CaptureBoard, ChecksTheHandleFirst)
{
    // A zeroed handle lacks the magic of an open one, so it gives a different error from a null
    // handle. The null buffer would otherwise be a valid request for the geometry, which shows
    // that the handle is checked before it.
    ku_handle closed{};
    ku_capture_info info{};
    EXPECT_EQ(ku_capture(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              KU_ERROR_KUNULL);
    EXPECT_EQ(ku_captureex(&closed, nullptr, 0, nullptr, 0, 0, nullptr), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_capture_status(&closed, &info), KU_ERROR_KUMAGIC);
}

} // namespace
