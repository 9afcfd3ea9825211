// Video control commands against a virtual board with its video side on:
// what each command sends, what the board keeps, and what is refused
// before anything is sent.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "boards/board.h"
#include "info_board.h"
#include "video/video.h"

namespace {

using zorsim::testing::KeyValues;
using zorsim::video::VideoState;
using zortest::InfoBoard;

// This marker goes into output buffers before a call. A byte still 0x5A afterwards was not
// written, while 0 means the call cleared it. A 32-bit field filled with it reads 0x5A5A5A5A.
constexpr unsigned char fill = 0x5A;

// Each test opens a board with open_video, sends commands through ku and checks three things: the
// returned status, the request counts in stats(), and the state the board holds, taken with
// kept(). A command can return the right status and still send too much or store the wrong value,
// so the tests usually check more than one of these.
class VideoControl : public InfoBoard {
protected:
    // Opens a board whose video side is on, followed by the test's own settings. kept()
    // dereferences b.video(), so a test has to come through here before it asks for the state.
    void open_video(KeyValues more = {})
    {
        KeyValues settings = {{"video", "on"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }

    // Takes a copy of the state inside the with_board callback, so the result is a snapshot.
    // Commands sent later don't change it, and a test calls kept() again to see their effect.
    VideoState kept()
    {
        VideoState s{};
        sim.with_board("belmar", 0, [&s](zorsim::Board &b) { s = b.video()->state(); });
        return s;
    }
};

// ---- Operation modes ----------------------------------------------------

struct OpmodeCase {
    const char *name;
    // Commands that take only the handle are stored directly. The others are wrapped in a lambda
    // that fixes their remaining arguments.
    std::function<int(ku_handle *)> call;
    uint32_t opmode; // what the board was sent
    int32_t devmode; // what the board status then reports
};

// Inputs 0 and 1 both end in the live mode and only choice 2 has the input mode. 0x102 & 0xFF is
// 2, so the bits above the low byte don't change the choice. The status reports 2 for both modes,
// so only the opmode column tells them apart.
const OpmodeCase opmode_cases[] = {
    {"stop", ku_stop, KU_OPMODE_BLACK, 1},
    {"black", ku_black, KU_OPMODE_BLACK, 1},
    {"colour bar", ku_colorbar, KU_OPMODE_COLORBAR, 9},
    {"live", ku_live, KU_OPMODE_LIVE, 2},
    {"show input 0", [](ku_handle *ku) { return ku_showinput(ku, 0, 0); }, KU_OPMODE_LIVE, 2},
    {"show input 1", [](ku_handle *ku) { return ku_showinput(ku, 1, 0); }, KU_OPMODE_LIVE, 2},
    {"show input 0x102, flags above the low byte", [](ku_handle *ku) { return ku_showinput(ku, 0x102, 7); },
     KU_OPMODE_INPUT, 2},
};

// Every case must send exactly one mode request, leave its mode on the board and show the matching
// state in the status.
TEST_F(VideoControl, EachOutputCommandSendsItsModeAndTheStatusShowsIt)
{
    open_video();
    for (const OpmodeCase &c : opmode_cases) {
        // Start from a mode none of the cases leaves behind.
        ASSERT_EQ(ku_colorbar(ku), KU_OK);
        // For the colour bar itself the starting mode would equal the expected one, and a command
        // that did nothing would pass. That case therefore starts from live.
        if (c.opmode == KU_OPMODE_COLORBAR) {
            ASSERT_EQ(ku_live(ku), KU_OK);
        }
        // The count is taken after the preparing commands, which send mode requests too. The
        // difference of one then belongs to the tested call alone.
        const uint64_t before = stats().code(OXLINK_REQ_OPMODE);
        EXPECT_EQ(c.call(ku), KU_OK) << c.name;
        EXPECT_EQ(stats().code(OXLINK_REQ_OPMODE), before + 1) << c.name;
        EXPECT_EQ(kept().opmode, c.opmode) << c.name;
        ku_info info{};
        ASSERT_EQ(ku_status(ku, &info), KU_OK);
        EXPECT_EQ(info.video.state, c.devmode) << c.name;
    }
}

// The accepted choices are 0, 1 and 2 in the low byte. 3 is the first one past them, and 0x1FF and
// -1 both have 0xFF there.
TEST_F(VideoControl, ShowInputOfAnUnknownChoiceIsRefusedBeforeAnyRequest)
{
    open_video();
    for (int choice : {3, 0xFF, 0x1FF, -1}) {
        EXPECT_EQ(ku_showinput(ku, choice, 0), KU_ERROR_PARAMETER) << choice;
    }
    // The count is still 0 although the board has been opened, so requests made while opening are
    // not part of it.
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(VideoControl, TheDriversRefusalOfAModeIsReturned)
{
    // The setting makes the board refuse the mode request, so the status returned below comes from
    // the driver and not from a check in the library.
    open_video({{"fail_request", "23:62"}});
    EXPECT_EQ(ku_colorbar(ku), KU_ERROR_WRONG_HARDWARE);
    // The mode is still the 0 of a board that was never given one, so a refused request leaves no
    // trace in the state.
    EXPECT_EQ(kept().opmode, 0u);
}

// ---- Memory commands ----------------------------------------------------

TEST_F(VideoControl, PointsPositionAndPresetAreKeptAndShownInTheStatus)
{
    // With 500 frames the positions run from 0 to 499. The out point may also be 500, because it
    // names the end after the last frame.
    open_video({{"frames", "500"}});
    EXPECT_EQ(ku_inpoint(ku, 10), KU_OK);
    EXPECT_EQ(ku_outpoint(ku, 500), KU_OK);
    EXPECT_EQ(ku_goto(ku, 42), KU_OK);
    EXPECT_EQ(ku_preset(ku, 0x1234), KU_OK);
    ku_info info{};
    ASSERT_EQ(ku_status(ku, &info), KU_OK);
    EXPECT_EQ(info.video.inpoint, 10);
    EXPECT_EQ(info.video.outpoint, 500);
    EXPECT_EQ(info.video.position, 42);
    EXPECT_EQ(info.setup.preset, 0x1234);

    // The board keeps the -1 as 0xFFFFFFFF. Only the out point takes it; the next test shows the
    // in point refusing the same value.
    EXPECT_EQ(ku_outpoint(ku, -1), KU_OK); // open-ended
    EXPECT_EQ(kept().outpoint, 0xFFFFFFFFu);
}

// These are the first values past each limit for 500 frames: position 500, in point -1 and out
// point 501. An out point of -1 is missing here because it is valid.
TEST_F(VideoControl, FramesOutsideTheMemoryAreRefusedByTheBoard)
{
    open_video({{"frames", "500"}});
    EXPECT_EQ(ku_goto(ku, 500), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_inpoint(ku, -1), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_outpoint(ku, 501), KU_ERROR_PARAMETER);
    // All three fields still have their starting value 0, so a refused value is neither stored nor
    // cut to the nearest valid one.
    const VideoState s = kept();
    EXPECT_EQ(s.position, 0u);
    EXPECT_EQ(s.inpoint, 0u);
    EXPECT_EQ(s.outpoint, 0u);
}

// One call becomes two memory requests, first the move to frame 7 and then repeat mode 3. Both
// have the same request code, hence the count of 2.
TEST_F(VideoControl, PositionGoesThereThenSetsTheRepeatMode)
{
    open_video();
    EXPECT_EQ(ku_position(ku, 7, 1, 3, 0), KU_OK);
    EXPECT_EQ(stats().code(OXLINK_REQ_MEMORY), 2u);
    const VideoState s = kept();
    EXPECT_EQ(s.position, 7u);
    EXPECT_EQ(s.repeat, 3u);
}

// Frame 100 is one past the last of 100 frames, so the first of the two requests fails. The count
// of 1 and the unchanged repeat mode show that the call stops there and returns that error.
TEST_F(VideoControl, PositionWhoseGotoFailsSendsNoRepeatRequest)
{
    open_video({{"frames", "100"}});
    EXPECT_EQ(ku_position(ku, 100, 0, 3, 0), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_MEMORY), 1u);
    EXPECT_EQ(kept().repeat, 0u);
}

// The record is built by hand and sent with ox_driver_call, so the answer is that of the board for
// its card type.
TEST_F(VideoControl, PulldownCommandsAreTakenOnlyOnCardType6)
{
    open_video({{"cardtype", "6"}});
    oxlink_memory rec{};
    // The header carries the size of the record and the idle magic. It is set again before the
    // second call, while the command field stays as it was.
    rec.base = {sizeof rec, OXLINK_IDLE_MAGIC, 0, 0};
    rec.command = KU_MEMORY_PULLDOWN1;
    rec.value = 0x55;
    EXPECT_EQ(ox_driver_call(ku, OXLINK_REQ_MEMORY, &rec), KU_OK);
    // The command for pulldown 1 stores its value at index 1 of the board's pulldown array.
    EXPECT_EQ(kept().pulldown[1], 0x55u);

    // The card type is changed on the existing board and the handle is opened again. The state
    // stays, so the 0x55 from before can be checked after the refusal.
    sim.set("belmar", 0, "cardtype", "0");
    reopen();
    rec.base = {sizeof rec, OXLINK_IDLE_MAGIC, 0, 0};
    // A value different from the first shows whether the refused request stored anything: 0x66
    // would replace 0x55.
    rec.value = 0x66;
    EXPECT_EQ(ox_driver_call(ku, OXLINK_REQ_MEMORY, &rec), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(kept().pulldown[1], 0x55u);
}

// ---- Handles and the commands not implemented ---------------------------

TEST_F(VideoControl, EveryCommandChecksItsHandleBeforeSending)
{
    open_video();
    // This handle is not null but no longer valid, so it gets past the null check and has to be
    // caught by the magic check.
    ku_handle closed = zortest::closed_handle();
    unsigned char data[4] = {};
    int size = 4;
    ku_channel_resourceinfo out{};
    // The last three lambdas capture data, size and out by reference, so these must outlive the
    // loop. Their arguments are otherwise valid, which leaves the handle as the only reason for a
    // refusal.
    const std::vector<std::function<int(ku_handle *)>> calls = {
        ku_stop,
        ku_black,
        ku_colorbar,
        ku_live,
        [](ku_handle *k) { return ku_showinput(k, 2, 0); },
        [](ku_handle *k) { return ku_preset(k, 1); },
        [](ku_handle *k) { return ku_inpoint(k, 1); },
        [](ku_handle *k) { return ku_outpoint(k, 1); },
        [](ku_handle *k) { return ku_goto(k, 1); },
        [](ku_handle *k) { return ku_position(k, 1, 0, 0, 0); },
        [&](ku_handle *k) { return ku_channel_resources(k, 1, 0, nullptr, &out); },
        [&](ku_handle *k) { return ku_periph_get(k, 0, data, &size); },
        [&](ku_handle *k) { return ku_periph_set(k, 0, data, 4); },
    };
    // The index is printed on failure because the calls have no names; it counts from ku_stop as
    // 0.
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i](nullptr), KU_ERROR_KUNULL) << i;
        EXPECT_EQ(calls[i](&closed), KU_ERROR_KUMAGIC) << i;
    }
    EXPECT_EQ(stats().requests, 0u);
}

// The two stubs differ in order. ku_matrixfilter answers not implemented even for a null handle,
// while ku_periph_ctrl looks at the handle first and gives the null error.
TEST_F(VideoControl, PeriphCtrlAndMatrixFilterReportThatTheyAreNotImplemented)
{
    open_video();
    int filter[4] = {1, 2, 3, 4};
    EXPECT_EQ(ku_matrixfilter(nullptr, 1, filter, 2, 3, filter, 4), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(ku_matrixfilter(ku, 1, filter, 2, 3, filter, 4), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(ku_periph_ctrl(nullptr, 0, filter, 4), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_periph_ctrl(ku, 0, filter, 4), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(filter[0] + filter[1] + filter[2] + filter[3], 10);
    EXPECT_EQ(stats().requests, 0u);
}

// ---- Channel resources --------------------------------------------------

ku_channel_resourceinfo filled_info()
{
    ku_channel_resourceinfo info;
    // Setting raw bytes fills every field whatever its layout, so a test can tell a cleared field
    // from one that was left alone.
    std::memset(&info, fill, sizeof info);
    return info;
}

// The version is checked before the handle: version 2 with a null handle gives the version error,
// not the null one. The output isn't cleared at that point either.
TEST_F(VideoControl, ResourcesOfAnotherVersionAreRefusedEvenWithoutAHandle)
{
    open_video();
    ku_channel_resourceinfo out = filled_info();
    EXPECT_EQ(ku_channel_resources(nullptr, 2, 0, nullptr, &out), KU_ERROR_VERSION);
    EXPECT_EQ(ku_channel_resources(ku, 0, 0, nullptr, &out), KU_ERROR_VERSION);
    EXPECT_EQ(out.v1.sdi.valid, 0x5A5A5A5A);
    EXPECT_EQ(stats().requests, 0u);
}

// With both records given, the call first sets the channel's resources and then reads them back
// into out, which takes two requests.
TEST_F(VideoControl, ResourcesSetThenReadBackPerChannel)
{
    open_video();
    ku_channel_resourceinfo in{};
    in.v1.sdi.valid = 1;
    in.v1.sdi.resources = 0x30;
    ku_channel_resourceinfo out = filled_info();
    EXPECT_EQ(ku_channel_resources(ku, 1, 2, &in, &out), KU_OK);
    EXPECT_EQ(out.v1.sdi.valid, 1);
    EXPECT_EQ(out.v1.sdi.resources, 0x30);
    // Everything but the sdi pair is cleared.
    EXPECT_EQ(out.v1.audio.valid, 0);
    EXPECT_EQ(out.v1.auxvideo.resources, 0);
    EXPECT_EQ(kept().resources[2], 0x30u);
    EXPECT_EQ(kept().resources[1], 0u);

    // An input marked not valid is not sent; no output, no read.
    in.v1.sdi.valid = 0;
    // 0x99 differs from the stored 0x30, so it would show up on the board if the input were sent
    // in spite of its valid flag being 0.
    in.v1.sdi.resources = 0x99;
    EXPECT_EQ(ku_channel_resources(ku, 1, 2, &in, nullptr), KU_OK);
    // Both requests belong to the first call, one set and one read. The second call added none.
    EXPECT_EQ(stats().code(OXLINK_REQ_CHANNEL_RESOURCES), 2u);
    EXPECT_EQ(kept().resources[2], 0x30u);
}

// Channel -1 means the channel of the handle. A handle opened on channel 3 stores into
// resources[3], and one opened without a channel into resources[0].
TEST_F(VideoControl, ResourcesOfNoChannelGoToTheChannelTheHandleWasOpenedOn)
{
    open_video();
    // The handle from open_video has no channel named, so it is closed before ku is opened again
    // with one.
    close();
    ASSERT_EQ(ku_openex(&ku, "PCI,card:0,channel:3", 14, 0, 0, 0), KU_OK);
    ku_channel_resourceinfo in{};
    in.v1.sdi.valid = 1;
    in.v1.sdi.resources = 5;
    EXPECT_EQ(ku_channel_resources(ku, 1, -1, &in, nullptr), KU_OK);
    EXPECT_EQ(kept().resources[3], 5u);

    reopen(); // no channel named: channel 0
    EXPECT_EQ(ku_channel_resources(ku, 1, -1, &in, nullptr), KU_OK);
    EXPECT_EQ(kept().resources[0], 5u);
}

// Channels 4 and 9 are both refused, but the output differs. With an input the failed set ends the
// call and out keeps its 0x5A bytes; without one the read is reached, and out is zero even though
// the read fails.
TEST_F(VideoControl, ResourcesOfAnUnknownChannelAreRefusedAndTheOutputStaysCleared)
{
    open_video();
    ku_channel_resourceinfo in{};
    in.v1.sdi.valid = 1;
    ku_channel_resourceinfo out = filled_info();
    EXPECT_EQ(ku_channel_resources(ku, 1, 4, &in, &out), KU_ERROR_PARAMETER);
    EXPECT_EQ(out.v1.sdi.valid, 0x5A5A5A5A); // the set failed: the read never ran
    EXPECT_EQ(ku_channel_resources(ku, 1, 9, nullptr, &out), KU_ERROR_PARAMETER);
    EXPECT_EQ(out.v1.sdi.valid, 0);
    EXPECT_EQ(out.v1.sdi.resources, 0);
}

// ---- Peripherals --------------------------------------------------------

TEST_F(VideoControl, PeriphSetThenGetRoundTripsAndUnwrittenBytesReadZero)
{
    open_video();
    std::array<unsigned char, 6> written = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ku_periph_set(ku, 3, written.data(), static_cast<int>(written.size())), KU_OK);
    std::array<unsigned char, 8> read;
    read.fill(fill);
    int size = static_cast<int>(read.size());
    EXPECT_EQ(ku_periph_get(ku, 3, read.data(), &size), KU_OK);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(read, (std::array<unsigned char, 8>{1, 2, 3, 4, 5, 6, 0, 0}));

    // Another peripheral keeps its own bytes; the whole buffer size goes through.
    std::vector<unsigned char> big(KU_PERIPH_MAXSIZE, 0xA5);
    EXPECT_EQ(ku_periph_set(ku, 4, big.data(), KU_PERIPH_MAXSIZE), KU_OK);
    // Peripheral 3 is read again after peripheral 4 was filled with 0xA5. Its first byte is still
    // 1, so the two don't share storage.
    size = 6;
    EXPECT_EQ(ku_periph_get(ku, 3, read.data(), &size), KU_OK);
    EXPECT_EQ(read[0], 1);
    std::vector<unsigned char> back(KU_PERIPH_MAXSIZE);
    size = KU_PERIPH_MAXSIZE;
    EXPECT_EQ(ku_periph_get(ku, 4, back.data(), &size), KU_OK);
    EXPECT_EQ(back, big);
}

TEST_F(VideoControl, PeriphSizesOutsideTheBufferAreRefusedBeforeAnyRequest)
{
    open_video();
    std::array<unsigned char, 4> data;
    data.fill(fill);
    // The smallest valid size is 1 and the largest KU_PERIPH_MAXSIZE. The get takes its size by
    // pointer and must leave it as given when it refuses.
    for (int asked : {0, -1, KU_PERIPH_MAXSIZE + 1}) {
        int size = asked;
        EXPECT_EQ(ku_periph_get(ku, 0, data.data(), &size), KU_ERROR_PARAMETER) << asked;
        EXPECT_EQ(size, asked);
        EXPECT_EQ(ku_periph_set(ku, 0, data.data(), asked), KU_ERROR_PARAMETER) << asked;
    }
    int size = 4;
    EXPECT_EQ(ku_periph_get(ku, 0, nullptr, &size), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_periph_get(ku, 0, data.data(), nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_periph_set(ku, 0, nullptr, 4), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().requests, 0u);
    EXPECT_EQ(data, (std::array<unsigned char, 4>{fill, fill, fill, fill}));
}

TEST_F(VideoControl, APeriphReplyOfAnotherSizeIsAMismatchAndCopiesNothing)
{
    // The board answers with a size of 3 where 4 was sent. The set checks the reply's size as
    // well, although it has no data to hand back.
    open_video({{"periph_reply_size", "3"}});
    std::array<unsigned char, 4> data = {9, 9, 9, 9};
    EXPECT_EQ(ku_periph_set(ku, 1, data.data(), 4), KU_ERROR_DRIVER_MISMATCH);
    // The marker replaces the 9s before the get, so bytes copied from the mismatching reply would
    // be seen.
    data.fill(fill);
    int size = 4;
    EXPECT_EQ(ku_periph_get(ku, 1, data.data(), &size), KU_ERROR_DRIVER_MISMATCH);
    EXPECT_EQ(data, (std::array<unsigned char, 4>{fill, fill, fill, fill}));
    EXPECT_EQ(size, 4);
}

// Sizes are checked by the library but peripheral numbers are not. The count of 2 shows that both
// requests reached the board, which refused 16 and -1.
TEST_F(VideoControl, AnUnknownPeripheralIsRefusedByTheBoard)
{
    open_video();
    std::array<unsigned char, 4> data = {};
    int size = 4;
    EXPECT_EQ(ku_periph_get(ku, 16, data.data(), &size), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_periph_set(ku, -1, data.data(), 4), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_HW_PERIPH), 2u);
}

struct TraceCase {
    const char *trace; // the board's trace flags
    const char *fault; // periph_reply_size
    // These are the complete trace lines expected, each with its newline; an empty list means that
    // nothing may be traced.
    std::vector<std::string> lines;
};

// A failure is traced under flag 1 and flag 2, a success only under flag 2, and flag 0 traces
// nothing. The table runs each flag with a good reply and with one of the wrong size.
TEST_F(VideoControl, PeriphTracesFailuresUnderAnyFlagAndSuccessesUnderFlag2)
{
    // The status text is taken from ku_geterrortext, so the expected line follows the library's
    // wording.
    const std::string mismatch =
        std::string("ku_hw_periph_get(ku) = ") + ku_geterrortext(KU_ERROR_DRIVER_MISMATCH);
    const TraceCase cases[] = {
        {"0", "0", {}},
        {"0", "2", {}},
        {"1", "0", {}},
        {"1", "2", {mismatch + "\n"}},
        {"2", "0", {std::string("ku_hw_periph_get(ku) = ") + ku_geterrortext(KU_OK) + "\n"}},
        {"2", "2", {mismatch + "\n"}},
    };
    open_video();
    for (const TraceCase &c : cases) {
        sim.set("belmar", 0, "trace", c.trace);
        sim.set("belmar", 0, "periph_reply_size", c.fault);
        // Opening again makes the two settings count and starts a new list of trace lines. Without
        // it the lines of earlier rounds would be compared too.
        reopen();
        std::array<unsigned char, 4> data = {};
        int size = 4;
        // The status is ignored because half the cases fail on purpose; only the trace is
        // compared.
        ku_periph_get(ku, 0, data.data(), &size);
        EXPECT_EQ(stats().trace_lines, c.lines) << "trace " << c.trace << ", reply size " << c.fault;
    }
}

} // namespace
