// Options against a virtual board with its video side on: current, stored
// and trace values, timed sets, the menu, and the commands that are options.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "info_board.h"
#include "video/video.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

// A value no test expects as a result, so finding it afterwards shows that a call did not write.
constexpr int sentinel = 0x5A5A5A5A;

class Options : public InfoBoard {
protected:
    // Extra settings are added behind the one that turns the video side on, which the tests need
    // for video().
    void open_video(KeyValues more = {})
    {
        KeyValues settings = {{"video", "on"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }
    uint64_t option_requests() const { return stats().code(OXLINK_REQ_OPTION); }
    // The pointer is fetched afresh on each call and belongs to the board, so the reference should
    // not be kept across a change of boards. It is dereferenced without a check and needs a board
    // opened with its video side on.
    zorsim::video::Video &video()
    {
        zorsim::video::Video *v = nullptr;
        sim.with_board("belmar", 0, [&](zorsim::Board &b) { v = b.video(); });
        return *v;
    }
    int get(int option)
    {
        int value = sentinel;
        // EXPECT is used because ASSERT cannot return from a function that yields a value. After a
        // failure the caller still gets whatever the call left behind.
        EXPECT_EQ(ku_option_get(ku, option, &value), KU_OK);
        return value;
    }
};

TEST_F(Options, SetValuesReadBackAndUnsetOnesReadZero)
{
    open_video();
    EXPECT_EQ(get(500), 0);
    EXPECT_EQ(ku_option_set(ku, 500, -7), KU_OK);
    EXPECT_EQ(get(500), -7);
    // A null value pointer is accepted; the option is read and dropped.
    EXPECT_EQ(ku_option_get(ku, 500, nullptr), KU_OK);
    EXPECT_EQ(ku_tracevalue_set(ku, 3, 0x44), KU_OK);
    int trace = sentinel;
    EXPECT_EQ(ku_tracevalue_get(ku, 3, &trace), KU_OK);
    EXPECT_EQ(trace, 0x44);
    EXPECT_EQ(get(3), 0) << "trace values are apart from the options";
}

TEST_F(Options, BadHandlesSendNothingAndGettersClearTheirValue)
{
    open_video();
    ku_handle stale = zortest::closed_handle();
    // Both getters share one signature, so one loop covers them. A stale handle clears the value,
    // but a null handle returns before the value is touched.
    for (auto getter : {ku_option_get, ku_tracevalue_get}) {
        int value = sentinel;
        EXPECT_EQ(getter(&stale, 1, &value), KU_ERROR_KUMAGIC);
        EXPECT_EQ(value, 0);
        value = sentinel;
        EXPECT_EQ(getter(nullptr, 1, &value), KU_ERROR_KUNULL);
        EXPECT_EQ(value, sentinel);
    }
    EXPECT_EQ(ku_option_set(&stale, 1, 1), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_option_save(&stale, 1, 1), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_option_load(nullptr, 1, nullptr), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_option_setat(&stale, 1, 1, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_videomode(nullptr, 0x28), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_videomode(&stale, 0x28), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_pulldown(&stale, 3, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(Options, TheVideoModeChangesWhatTheBoardReports)
{
    open_video();
    // SMPTE274/24P with two channels of 16-bit audio.
    EXPECT_EQ(ku_videomode(ku, 0x2B | 0x800000 | 0x4000000), KU_OK);
    // One word fed three options: the low part 0x2B is the raster in option 68, 0x800000 gives two
    // channels in option 63, and 0x4000000 gives 16 bits in option 33.
    EXPECT_EQ(get(68), 0x2B);
    EXPECT_EQ(get(63), 2);
    EXPECT_EQ(get(33), 16);
    ku_info info{};
    info.size = sizeof info;
    ASSERT_EQ(ku_status(ku, &info), KU_OK);
    EXPECT_EQ(info.xsize, 1920);
    EXPECT_EQ(info.ysize, 1080);
    EXPECT_EQ(video().state().mode, 0x2Bu);
    EXPECT_EQ(video().state().audio_channels, 2u);
}

TEST_F(Options, TheVideoModeSendsAllThreeOptionsAndReportsTheFirstFailure)
{
    struct Case {
        uint32_t field;
        int channels;
    };
    // The channel code sits in bits 21 to 23 and is looked up, not used as a count: 0x600000 is
    // code 3 and means 8 channels. Codes 5 and 7 give no audio channels.
    constexpr std::array cases = {
        Case{0, 0},        Case{0x200000, 6}, Case{0x400000, 1}, Case{0x600000, 8},
        Case{0x800000, 2}, Case{0xA00000, 0}, Case{0xC00000, 4}, Case{0xE00000, 0},
    };
    open_video();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // The count starts over for each case, so three requests can be expected every time.
        sim.reset_stats("belmar", 0);
        // Raster 5 is none of the board's: option 68 fails, 63 and 33 still go out.
        EXPECT_EQ(ku_videomode(ku, static_cast<int>(0x04000005 | c.field)), KU_ERROR_VIDEOMODE);
        // Counted ahead of the get() calls below, so that they cannot add to it.
        EXPECT_EQ(option_requests(), 3u);
        EXPECT_EQ(get(63), c.channels);
        EXPECT_EQ(get(33), 16);
    }
    EXPECT_EQ(get(68), 0x28) << "the mode stays as it was";
}

TEST_F(Options, OptionSixtyEightGoesThroughTheVideoMode)
{
    open_video();
    // Setting option 68 is routed through the video mode: the channel bits are split off, 0x600000
    // becoming 8 channels, and three requests go out. Option 64 further down stays a single
    // request.
    EXPECT_EQ(ku_option(ku, 68, 0x2D | 0x600000), KU_OK);
    EXPECT_EQ(option_requests(), 3u);
    EXPECT_EQ(get(68), 0x2D);
    EXPECT_EQ(get(63), 8);
    sim.reset_stats("belmar", 0);
    EXPECT_EQ(ku_option(ku, 64, 3), KU_OK);
    EXPECT_EQ(option_requests(), 1u);
    EXPECT_EQ(video().state().sync, 3u);
}

TEST_F(Options, SyncAndSyncOutputAreTheirOptions)
{
    open_video();
    EXPECT_EQ(ku_sync(ku, 2), KU_OK);
    EXPECT_EQ(ku_sync_output(ku, 0x10003), KU_OK);
    EXPECT_EQ(get(64), 2);
    EXPECT_EQ(get(66), 0x10003);
    EXPECT_EQ(video().state().syncout, 0x10003u);
}

TEST_F(Options, PulldownIsAnOptionOrAFrameMemoryCommandOnCardTypeSix)
{
    open_video();
    for (int cmd = 0; cmd < 3; ++cmd)
        EXPECT_EQ(ku_pulldown(ku, cmd, 10 + cmd), KU_OK);
    // Commands 0, 1 and 2 are options 212, 213 and 214, holding 10, 11 and 12 here.
    for (int cmd = 0; cmd < 3; ++cmd)
        EXPECT_EQ(get(212 + cmd), 10 + cmd);
    sim.reset_stats("belmar", 0);
    EXPECT_EQ(ku_pulldown(ku, 3, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_pulldown(ku, -1, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().requests, 0u);

    close();
    // The handle keeps the card type from its open, so the type is changed between a close and a
    // new open.
    sim.set("belmar", 0, "cardtype", "6");
    reopen();
    // The result is left open; what counts is that command 41 goes out once and no option request
    // does. The refused command 3 adds nothing to either count.
    ku_pulldown(ku, 2, 5);
    EXPECT_EQ(ku_pulldown(ku, 3, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(41), 1u);
    EXPECT_EQ(option_requests(), 0u);
}

TEST_F(Options, StoredValuesOutliveTheHandle)
{
    open_video();
    int value = sentinel;
    // Loading an option that was not stored leaves the caller's value alone, unlike a failed get,
    // which clears it.
    EXPECT_EQ(ku_option_load(ku, 77, &value), KU_ERROR_NODATA);
    EXPECT_EQ(value, sentinel);
    EXPECT_EQ(ku_option_save(ku, 77, 1234), KU_OK);
    EXPECT_EQ(get(77), 0) << "saving does not set";
    reopen();
    EXPECT_EQ(ku_option_load(ku, 77, &value), KU_OK);
    EXPECT_EQ(value, 1234);
}

TEST_F(Options, ChosenOptionCodesFail)
{
    // Each pair names an option and the status it fails with. Option 500 fails in all four kinds
    // of call, and 68 makes the video mode fail, while 501 shows that other options still work.
    open_video({{"fail_option", "500:79,68:41"}});
    int value = sentinel;
    EXPECT_EQ(ku_option_get(ku, 500, &value), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ku_option_set(ku, 500, 1), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(ku_option_save(ku, 500, 1), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(ku_option_setat(ku, 500, 1, 0), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(ku_videomode(ku, 0x2B), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(get(501), 0);
}

TEST_F(Options, TimedSetsTakeEffectWhenTheTickComes)
{
    // Each request moves the board's clock on by one frame of 25 fps.
    open_video({{"request_ns", "40000000"}});
    // The tick is read before the set, whose own request already uses up one of the six frames.
    // Twelve reads are therefore more than enough to get past the due tick.
    const uint64_t when = video().tick() + 6;
    ASSERT_EQ(ku_option_setat64(ku, 300, 9, when), KU_OK);
    bool seen = false;
    for (int i = 0; i < 12 && !seen; ++i) {
        const int value = get(300);
        // The tick is read after the value and straight from the board, without a request that
        // would move the clock, so both belong to the same moment.
        const uint64_t tick = video().tick();
        seen = value == 9;
        EXPECT_EQ(seen, tick >= when) << "tick " << tick << ", due at " << when;
    }
    EXPECT_TRUE(seen);
    // A timed set leaves the queue once it has taken effect.
    EXPECT_EQ(video().options().timed_pending(), 0u);
}

TEST_F(Options, ANegativeTickIsTheLastTickAndAPastOneIsNow)
{
    open_video({{"request_ns", "40000000"}});
    ASSERT_EQ(ku_option_setat(ku, 301, 4, -1), KU_OK); // tick 0xFFFFFFFFFFFFFFFF
    ASSERT_EQ(ku_option_setat(ku, 302, 5, 0), KU_OK);
    EXPECT_EQ(get(302), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(get(301), 0);
    // Option 302 was due at tick 0, already past, and took effect at once, so only the set for the
    // last tick is still waiting.
    EXPECT_EQ(video().options().timed_pending(), 1u);
}

TEST_F(Options, TheMenuGivesLabelsValuesAndMasks)
{
    open_video();
    char label[64];
    int value = sentinel;
    int mask = sentinel;
    ASSERT_EQ(ku_option_menu(ku, 0, 0, 1, label, sizeof label, &value, &mask, 0), KU_OK);
    EXPECT_STREQ(label, "Video mode");
    EXPECT_EQ(value, 0x28);
    EXPECT_EQ(mask, 0x1FFF);
    // The size includes the terminator, so 4 leaves room for three letters. The value and mask
    // pointers may be null.
    ASSERT_EQ(ku_option_menu(ku, 2, 0, 1, label, 4, nullptr, nullptr, 0), KU_OK);
    EXPECT_STREQ(label, "Syn") << "cut to the label size";
    std::memset(label, 'x', sizeof label);
    // An entry that does not exist still empties the label, so a caller does not show old text.
    EXPECT_EQ(ku_option_menu(ku, 9, 0, 0, label, sizeof label, &value, &mask, 0), KU_ERROR_NODATA);
    EXPECT_STREQ(label, "");
    // A null label is accepted even with a nonzero size.
    EXPECT_EQ(ku_option_menu(ku, 0, 0, 0, nullptr, 10, nullptr, nullptr, 0), KU_OK);
}

} // namespace
