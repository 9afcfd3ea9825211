// The board status record against a virtual board with its video side on:
// what each of the four replies feeds, and what a failed one leaves.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "info_board.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

// The int32_t that four bytes of the 0x5A fill read as; it marks single words of the record as not
// written.
constexpr int32_t sentinel = 0x5A5A5A5A;

// Starting point for both the record handed to ku_status and the expected one, so a word the
// service leaves alone compares equal, and one it writes unexpectedly does not.
ku_info sentinel_info()
{
    ku_info info;
    std::memset(&info, 0x5A, sizeof info);
    return info;
}

// A board whose every reply holds values of its own, none of them a default.
KeyValues video_board(KeyValues more = {})
{
    KeyValues settings = {
        {"video", "on"},
        {"videomode", "SMPTE274/29I"}, // 1920 x 1080 at 30000/1001
        {"sync", "1"},
        {"iomode", "0x10009"},
        {"nbits", "10"},
        {"storage_format", "19"},
        {"frames", "1000"},
        {"framesize", "4194304"},
        {"audio_channels", "8"},
        {"memory_fps", "30"},
        {"position", "1500"},
        {"inpoint", "10"},
        {"outpoint", "900"},
        {"speed", "0x8000"},
        {"speedbase", "0x10000"},
        {"preset", "0x11"},
        {"devmode", "2"},
        {"master.timecode", "0x01020304"},
        {"master.info", "0x80"},
        {"master.error", "97"},
        {"master.preset", "0x13"},
        {"master.preroll", "125"},
        {"master.postroll", "50"},
        {"master.editlag", "3"},
        {"master.parktime", "40"},
        {"master.autopark", "1"},
        {"master.tctype", "2"},
        {"master.tolerance", "4"},
        {"master.flags", "0x6"},
        {"master.device", "5"},
        {"master.inpoint", "0x00100000"},
        {"master.nframes", "250"},
        {"master.recoffset", "7"},
        {"master.disoffset", "8"},
        {"master.infobits.0", "0x21"},
        {"master.infobits.3", "0x84"},
    };
    // Added after the defaults, so a key present in both lists must take its later value;
    // status_of() depends on that to change single settings.
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// The record as the board above fills it, every group written.
ku_info full_info()
{
    ku_info e = sentinel_info();
    // The record's size in bytes, which expect_same() compares as 64 words.
    e.size = 256;
    e.version = 0;
    e.config = 0x25;
    e.colormode = 17; // storage format 19
    e.xsize = 1920;
    e.ysize = 1080;
    e.sync = 1;
    e.nbit = 10;
    // The 30 is the frame rate as a whole number: 30000/1001 is about 29.97 and is given as 30
    // here, while the video group carries 29970 millihertz.
    e.master = {0x01020304, 0x80, 97, 0x13, 125, 50,  3,
                40,         1,    2,  4,    1,   5,   0x00100000,
                250,        7,    8,  30,   0,   0x6, {0x21, 0, 0, 0x84}};
    // 1000 frames of 4194304 bytes make 4096000 KiB, or 4000 MiB.
    e.setup = {4096000, 4000, 1000, 1, 0, 1, 0x11, 1, 0, 0, 1, 0, 0, 1920, 1080, {0}};
    // The word 0x00005000 is position 1500 as a timecode at the memory rate of 30: 1500 / 30 is 50
    // seconds and no frames.
    e.video = {1500, 10, 900, 0x8000, 0x10000, 1, 2, 0, 0, 0x10009, 0, 0, 0, 29970, 0x00005000, 0};
    return e;
}

// Reports every word that differs, by its byte offset in the record.
void expect_same(const ku_info &got, const ku_info &want, const std::string &what)
{
    // Copying into int32_t words keeps the comparison independent of field names, so unnamed or
    // reserved words are checked too. It relies on the record's size being a multiple of 4.
    std::array<int32_t, sizeof(ku_info) / 4> g, w;
    std::memcpy(g.data(), &got, sizeof got);
    std::memcpy(w.data(), &want, sizeof want);
    for (size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(g[i], w[i]) << what << ": word at byte " << 4 * i;
}

// Request codes and the status each fails with, in the order they are sent.
struct Failing {
    int code;
    int status;
};
constexpr Failing video_fails = {OXLINK_REQ_VIDEO, KU_ERROR_VIDEOMODE};
constexpr Failing master_fails = {OXLINK_REQ_MASTERINFO, KU_ERROR_MASTER};
constexpr Failing memory_fails = {OXLINK_REQ_MEMORYINFO, KU_ERROR_NODRAM};
constexpr Failing version_fails = {OXLINK_REQ_VERSION, KU_ERROR_FIRMWARE};
// The index of an entry is its bit in `failed`. expected_after() and expected_status() spell these
// bits out as 1, 2, 4 and 8, so a reordering here has to be carried over to both.
constexpr Failing requests[] = {video_fails, master_fails, memory_fails, version_fails};

// What a status read writes when the requests of `failed` (bit i: requests[i])
// fail: the full record with each failed reply's part undone.
ku_info expected_after(unsigned failed)
{
    const bool video_ok = !(failed & 1), master_ok = !(failed & 2), memory_ok = !(failed & 4),
               version_ok = !(failed & 8);
    const ku_info full = full_info();
    ku_info e = full;
    // A failed video reply leaves config and iomode unwritten, but the picture size falls back to
    // 720 x 576 with 8 bits, and sync, delay and rates become 0. The 1920 x 1080 inside the setup
    // group stays, because that group is undone only with the memory reply.
    if (!video_ok) {
        e.config = sentinel;
        e.video.iomode = sentinel;
        e.xsize = 720;
        e.ysize = 576;
        e.nbit = 8;
        e.sync = 0;
        e.video.sofdelay = 0;
        e.master.framerate = 0;
        e.video.framerate_mHz = 0;
    } else if (!memory_ok) {
        // Applies only when the video reply arrived: with memory alone failing (failed = 4) nbit
        // is 0, but with video failing too (failed = 5) it keeps the fallback of 8.
        e.nbit = 0; // the memory reply's, cleared
    }
    // Has to come after the video block: when both fail, the whole group is unwritten, including
    // the framerate that the block above set to 0.
    if (!master_ok)
        e.master = sentinel_info().master;
    if (!memory_ok) {
        // These two words of the video group come from the video reply, so they survive a failed
        // memory reply. They are saved before the group is reset and put back after it; if video
        // failed as well, they carry 0 and the sentinel from above. The millihertz rate is not
        // kept and ends as the sentinel.
        const int32_t sofdelay = e.video.sofdelay, iomode = e.video.iomode;
        e.setup = sentinel_info().setup;
        e.video = sentinel_info().video;
        e.video.sofdelay = sofdelay;
        e.video.iomode = iomode;
        // Written even though the memory reply failed: the colour mode that storage format 0 also
        // gives, together with the rgbm mark.
        e.colormode = 2;
        e.setup.rgbm = 1;
    }
    // Without a memory reply the whole video group is unwritten, so state must stay the sentinel:
    // failed = 8 gives 0, failed = 12 does not.
    if (memory_ok && !version_ok)
        e.video.state = 0;
    return e;
}

// When several requests fail, one status is reported, by a ranking that differs from the sending
// order: memory, master, video, version. With failed = 15 that is KU_ERROR_NODRAM, and with failed
// = 9 it is KU_ERROR_VIDEOMODE.
int expected_status(unsigned failed)
{
    if (failed & 4)
        return memory_fails.status;
    if (failed & 2)
        return master_fails.status;
    if (failed & 1)
        return video_fails.status;
    if (failed & 8)
        return version_fails.status;
    return KU_OK;
}

class BoardStatus : public InfoBoard {
protected:
    // The record read from a fresh video board with these settings changed.
    ku_info status_of(const KeyValues &changed)
    {
        // A test calls this once per case, so the previous board is taken away before one with the
        // new settings is opened.
        sim.remove_node("belmar", 0);
        open(video_board(changed));
        ku_info info = sentinel_info();
        EXPECT_EQ(ku_status(ku, &info), KU_OK);
        return info;
    }
};

TEST_F(BoardStatus, EveryCombinationOfFailedRequestsWritesWhatItsRepliesFeed)
{
    // Four requests that each succeed or fail make 16 combinations, with 0 as the case where all
    // succeed.
    for (unsigned failed = 0; failed < 16; ++failed) {
        std::string list;
        // Builds "code:status" pairs joined by commas; failed = 5 lists the video and the memory
        // request.
        for (size_t i = 0; i < std::size(requests); ++i)
            if (failed & (1u << i))
                list += (list.empty() ? "" : ",") + std::to_string(requests[i].code) + ":" +
                        std::to_string(requests[i].status);
        const std::string what = "failing: " + (list.empty() ? std::string("none") : list);
        sim.remove_node("belmar", 0);
        open(video_board(list.empty() ? KeyValues{} : KeyValues{{"fail_request", list}}));

        ku_info info = sentinel_info();
        EXPECT_EQ(ku_status(ku, &info), expected_status(failed)) << what;
        expect_same(info, expected_after(failed), what);
        // Each request goes out exactly once whatever happened to the earlier ones, so a failure
        // neither stops the sequence nor causes a retry.
        for (const Failing &r : requests)
            EXPECT_EQ(stats().code(static_cast<uint32_t>(r.code)), 1u) << what << ", request " << r.code;
        EXPECT_EQ(stats().requests, 4u) << what;
    }
}

TEST_F(BoardStatus, StorageFormatGivesKeyMonoAndColourMode)
{
    // Format 99 gives the same result as format 0: neither key nor mono, and colour mode 2.
    const struct {
        const char *format;
        int32_t key, mono, colormode;
    } cases[] = {
        {"19", 1, 0, 17}, {"8", 0, 1, 16}, {"21", 0, 0, 27}, {"1", 1, 0, 4},
        {"20", 1, 0, 18}, {"2", 0, 1, 0},  {"0", 0, 0, 2},   {"99", 0, 0, 2},
    };
    for (const auto &c : cases) {
        const ku_info info = status_of({{"storage_format", c.format}});
        EXPECT_EQ(info.setup.key, c.key) << c.format;
        EXPECT_EQ(info.setup.mono, c.mono) << c.format;
        EXPECT_EQ(info.colormode, c.colormode) << c.format;
    }
}

TEST_F(BoardStatus, PositionShowsAsTimecodeAtTheMemoryRate)
{
    // Timecodes hold two decimal digits per byte. Position 90061 at 25 is 3602 seconds and 11
    // frames, so 01:00:02:11 or 0x01000211; 107999 at 30 is 3599 seconds and 29 frames. A rate of
    // 0 gives timecode 0 instead of a division.
    const struct {
        const char *fps, *position;
        int32_t positiontc;
    } cases[] = {
        {"25", "1499", 0x00005924}, {"25", "1500", 0x00010000},   {"25", "90061", 0x01000211},
        {"0", "1500", 0},           {"30", "107999", 0x00595929},
    };
    for (const auto &c : cases) {
        const ku_info info = status_of({{"memory_fps", c.fps}, {"position", c.position}});
        EXPECT_EQ(info.video.position, std::stoi(c.position)) << c.position << " at " << c.fps;
        EXPECT_EQ(info.video.positiontc, c.positiontc) << c.position << " at " << c.fps;
    }
}

// Frame stores past 4 GiB are measured in 64 bits: 2048 frames of 4 MiB
// wrap to 0 in 32.  A store past 2 TiB does not fit the KiB field.
TEST_F(BoardStatus, FrameStoreSizesInKibAndMib)
{
    // In the last row the KiB size is held at INT32_MAX, while the MiB size keeps its low 32 bits:
    // the product is 2^64 - 3 * 2^32 + 2 bytes, which is 2^44 - 12288 MiB, and 2^32 - 12288 is
    // 4294955008.
    const struct {
        const char *frames, *framesize;
        int32_t ramsize, disksize;
    } cases[] = {
        {"1000", "4194304", 4096000, 4000},
        {"2048", "4194304", 8388608, 8192},
        {"0", "4194304", 0, 0},
        {"4294967295", "4294967294", INT32_MAX, static_cast<int32_t>(4294955008u)},
    };
    for (const auto &c : cases) {
        const ku_info info = status_of({{"frames", c.frames}, {"framesize", c.framesize}});
        EXPECT_EQ(info.setup.ramsize, c.ramsize) << c.frames << " x " << c.framesize;
        EXPECT_EQ(info.setup.disksize, c.disksize) << c.frames << " x " << c.framesize;
    }
}

TEST_F(BoardStatus, FrameRateInMillihertzFollowsTheVideoMode)
{
    // The 1000/1001 modes show the difference between the two fields: 24000/1001 is 24 as a whole
    // rate but 23976 millihertz, and 60000/1001 is 60 but 59940.
    const struct {
        const char *mode;
        int32_t framerate, framerate_mHz;
    } cases[] = {
        {"PAL", 25, 25000},          {"NTSC", 30, 29970},         {"SMPTE274/23P", 24, 23976},
        {"SMPTE274/60P", 60, 60000}, {"SMPTE274/59P", 60, 59940},
    };
    for (const auto &c : cases) {
        const ku_info info = status_of({{"videomode", c.mode}});
        EXPECT_EQ(info.master.framerate, c.framerate) << c.mode;
        EXPECT_EQ(info.video.framerate_mHz, c.framerate_mHz) << c.mode;
    }
}

TEST_F(BoardStatus, NoAudioChannelsAndNoForcedDropFrame)
{
    const ku_info info = status_of({{"audio_channels", "0"}, {"master.flags", "0x5"}});
    EXPECT_EQ(info.setup.audio, 0);
    EXPECT_EQ(info.master.forcedropframe, 0);
    // The flags word itself is passed on whole, whether or not it forces drop frame.
    EXPECT_EQ(info.master.flags, 0x5);
}

} // namespace
