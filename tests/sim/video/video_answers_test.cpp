// The video side's answers against its state: sizes, modes, settings,
// running clock and timecodes, persistence, faults.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <numeric>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "video/rasters.h"
#include "video/timecode.h"
#include "video/video.h"
#include "video_test_support.h"

namespace zorsim::test {
namespace {

using video::MasterInfoRecord;
using video::MemoryInfoRecord;
using video::VersionRecord;
using video::VideoRecord;

struct ModeCase {
    const char *videomode;
    uint32_t word, xsize, ysize, fps, dropframe, interlace;
};

constexpr ModeCase mode_cases[] = {
    {"SMPTE274/25I", 0x28, 1920, 1080, 25, 0, 1},
    {"NTSC", 0x01, 720, 486, 30, 1, 1},
    {"SMPTE296/59P", 0x26, 1280, 720, 60, 1, 0},
    {"0x2B", 0x2B, 1920, 1080, 24, 0, 0},
};

class VideoModes : public VideoNode, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(VideoModes, VideoAndMemoryAnswersFollowTheMode)
{
    const ModeCase &c = GetParam();
    start({{"videomode", c.videomode}});
    auto v = ask<VideoRecord>(video::req_video);
    EXPECT_EQ(v.mode, c.word);
    EXPECT_EQ(v.xsize, c.xsize);
    EXPECT_EQ(v.ysize, c.ysize);
    EXPECT_EQ(v.fps, c.fps);
    EXPECT_EQ(v.dropframe, c.dropframe);
    EXPECT_EQ(v.interlace, c.interlace);
    EXPECT_EQ(video::rasters[v.rasterid].code, c.word);
    EXPECT_EQ(v.field1size + v.field2size, (c.xsize * c.ysize * 2 + 4095) / 4096 * 4096);
    auto m = ask<MemoryInfoRecord>(video::req_memoryinfo);
    EXPECT_EQ(m.fps, c.fps);
    EXPECT_EQ(m.xsize, c.xsize);
    EXPECT_EQ(m.videoformat, c.word);
}

INSTANTIATE_TEST_SUITE_P(Rasters, VideoModes, ::testing::ValuesIn(mode_cases));

TEST_F(VideoNode, StatusAnswersCarryTheSettings)
{
    start({{"frames", "2000"},
           {"framesize", "4194304"},
           {"storage_format", "19"},
           {"position", "1499"},
           {"inpoint", "10"},
           {"outpoint", "1999"},
           {"audio_channels", "0"},
           {"memory_fps", "0"},
           {"devmode", "3"},
           {"sync", "2"},
           {"iomode", "5"},
           {"master.timecode", "0x01020304"},
           {"master.flags", "2"},
           {"master.infobits.3", "0xABCD"},
           {"master.devactiontick_high", "7"}});
    auto m = ask<MemoryInfoRecord>(video::req_memoryinfo);
    EXPECT_EQ(m.nframes, 2000u);
    EXPECT_EQ(m.framesize, 4194304u);
    // 2000 frames of 4 MiB: 8,388,608,000 bytes, past 32 bits.
    EXPECT_EQ(m.memorysize_high, 1u);
    EXPECT_EQ(m.memorysize_low, 8388608000u - 4294967296u);
    EXPECT_EQ(m.format, 19u);
    EXPECT_EQ(m.position, 1499u);
    EXPECT_EQ(m.inpoint, 10u);
    EXPECT_EQ(m.outpoint, 1999u);
    EXPECT_EQ(m.achannels, 0u);
    EXPECT_EQ(m.fps, 0u);
    auto v = ask<VideoRecord>(video::req_video);
    EXPECT_EQ(v.format, 19u);
    EXPECT_EQ(v.sync, 2u);
    EXPECT_EQ(v.iomode, 5u);
    EXPECT_EQ(v.fps, 25u); // the memory's rate is its own
    auto ver = ask<VersionRecord>(video::req_version);
    EXPECT_EQ(ver.devmode, 3u);
    EXPECT_EQ(ver.serialnumber, 4711u);
    EXPECT_EQ(ver.cardtype, 9u);
    EXPECT_EQ(ver.version_major, 5u);
    auto master = ask<MasterInfoRecord>(video::req_masterinfo);
    EXPECT_EQ(master.vtr_timecode, 0x01020304u);
    EXPECT_EQ(master.vtr_flags, 2u);
    EXPECT_EQ(master.vtr_infobits[3], 0xABCDu);
    EXPECT_EQ(master.vtr_devactiontick_high, 7u);
    EXPECT_EQ(master.vtr_error, 0u);
}

// The identity in the version answer is board.conf's as of the last open,
// also for a board kept from an earlier open.
TEST_F(VideoNode, VersionAnswerFollowsBoardConfAtEachOpen)
{
    const struct {
        const char *driverversion, *serial, *cardtype;
        uint32_t major, minor, patch, fix, serialnumber, type;
    } cases[] = {
        {"0x01020304", "17", "3", 2, 3, 4, 1, 17, 3},
        {"0x00050000", "4294967295", "0", 5, 0, 0, 0, 4294967295u, 0},
        {"0xFF000102", "0x10", "12", 0, 1, 2, 255, 16, 12},
    };
    for (const auto &c : cases) {
        sim.set("belmar", 0, "driverversion", c.driverversion);
        sim.set("belmar", 0, "serial", c.serial);
        sim.set("belmar", 0, "cardtype", c.cardtype);
        reopen();
        auto ver = ask<VersionRecord>(video::req_version);
        EXPECT_EQ(ver.version_major, c.major) << c.driverversion;
        EXPECT_EQ(ver.version_minor, c.minor) << c.driverversion;
        EXPECT_EQ(ver.version_patch, c.patch) << c.driverversion;
        EXPECT_EQ(ver.version_fix, c.fix) << c.driverversion;
        EXPECT_EQ(ver.serialnumber, c.serialnumber) << c.serial;
        EXPECT_EQ(ver.cardtype, c.type) << c.cardtype;
    }
}

// The four requests of a board status fail alone or together, each with
// the status it was given, and leave their records as sent.
TEST_F(VideoNode, FailRequestFailsEachChosenCodeWithItsStatus)
{
    struct Case {
        const char *list;
        int32_t video, master, memory, version;
    };
    constexpr Case cases[] = {
        {"21:41", 41, 0, 0, 0},
        {"26:79", 0, 79, 0, 0},
        {"42:80", 0, 0, 80, 0},
        {"17:81", 0, 0, 0, 81},
        {"21:41,26:79,42:80,17:81", 41, 79, 80, 81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        start({{"fail_request", c.list}, {"position", "7"}, {"master.flags", "2"}});
        auto v = ask<VideoRecord>(video::req_video, c.video);
        auto master = ask<MasterInfoRecord>(video::req_masterinfo, c.master);
        auto m = ask<MemoryInfoRecord>(video::req_memoryinfo, c.memory);
        ask<VersionRecord>(video::req_version, c.version);
        EXPECT_EQ(v.xsize, c.video != 0 ? 0u : 1920u);
        EXPECT_EQ(m.position, c.memory != 0 ? 0u : 7u);
        EXPECT_EQ(master.vtr_flags, c.master != 0 ? 0u : 2u);
    }
}

TEST_F(VideoNode, RasterTableAnswersEveryEntryAndRefusesTheRest)
{
    for (uint32_t id = 0; id <= video::raster_count; ++id) {
        auto r = request<video::RasterInfoRecord>(video::req_rasterinfo);
        r.rasterid = id;
        const bool known = id < video::raster_count;
        EXPECT_EQ(call(r), known ? KU_OK : KU_ERROR_PARAMETER) << id;
        EXPECT_EQ(r.nrasters, video::raster_count);
        if (!known)
            continue;
        const video::Raster &raster = video::rasters[id];
        EXPECT_EQ(std::string(r.rmhead.name), raster.name);
        EXPECT_EQ(r.rmhead.index, static_cast<int32_t>(id));
        EXPECT_EQ(r.rmhead.vmod, static_cast<int32_t>(raster.code));
        EXPECT_EQ(r.rmhead.pels, static_cast<int32_t>(raster.xsize));
        EXPECT_EQ(r.rmhead.vlen[0] + r.rmhead.vlen[1], static_cast<int32_t>(raster.ysize));
    }
}

TEST_F(VideoNode, MonitorInformationIsAnEdidBlockPerOutput)
{
    for (uint32_t map = 0; map < 3; ++map) {
        auto r = request<video::MonitorInfoRecord>(video::req_monitorinfo);
        r.map = map;
        if (map == 2) {
            EXPECT_EQ(call(r), KU_ERROR_PARAMETER);
            continue;
        }
        ASSERT_EQ(call(r), KU_OK);
        constexpr uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        EXPECT_EQ(std::memcmp(r.buffer, header, 8), 0);
        for (int block = 0; block < 2; ++block)
            EXPECT_EQ(std::accumulate(r.buffer + 128 * block, r.buffer + 128 * (block + 1), 0u) % 256, 0u);
    }
}

TEST_F(VideoNode, HardwareCheckAnswersItsQueries)
{
    for (uint32_t index = 0; index < 4; ++index) {
        auto r = request<video::HwVerifyRecord>(video::req_hwverify);
        r.queryindex = index;
        EXPECT_EQ(call(r), index < 3 ? KU_OK : KU_ERROR_PARAMETER);
        EXPECT_EQ(r.divisor != 0, index < 3);
    }
}

TEST_F(VideoNode, RealTimeClockShowsHostTimeAndCanBeWrong)
{
    std::time_t host = std::time(nullptr);
    std::tm t{};
    gmtime_r(&host, &t);
    for (bool wrong : {false, true}) {
        start({{"rtc_wrong_time", wrong ? "on" : "off"}});
        auto r = request<video::RealTimeClockRecord>(video::req_realtimeclock);
        r.flags = 1;
        EXPECT_EQ(call(r), wrong ? KU_ERROR_WRONG_TIME : KU_OK);
        EXPECT_EQ(r.year, static_cast<uint32_t>(t.tm_year + 1900));
        EXPECT_GE(r.month, 1u);
        EXPECT_LE(r.month, 12u);
        EXPECT_LE(r.weekday, 6u);
    }
}

// Frames per second counted in one virtual second, and the timecode moving
// by one second with them.
TEST_F(VideoNode, TimecodeFeedbackAdvancesByTheFrameRateInAVirtualSecond)
{
    struct Case {
        const char *videomode;
        uint32_t frames_per_second;
    };
    constexpr Case cases[] = {{"PAL", 25}, {"SMPTE274/24P", 24}, {"SMPTE274/50P", 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.videomode);
        start({{"videomode", c.videomode}, {"timecode_start", "10:00:00:00"}});
        auto first = ask<video::TimecodeFeedbackRecord>(video::req_timecode_feedback);
        sleep(1); // board time: the node keeps virtual time
        auto second = ask<video::TimecodeFeedbackRecord>(video::req_timecode_feedback);
        EXPECT_EQ(second.output.tick_low - first.output.tick_low, c.frames_per_second);
        EXPECT_EQ(first.output.altc_tc, 0x10000000u);
        EXPECT_EQ(second.output.altc_tc, 0x10000100u);
        EXPECT_EQ(second.input.altc_tc, second.output.altc_tc);
        EXPECT_EQ(second.output.size, sizeof(video::TimecodeSection));
    }
}

TEST_F(VideoNode, DropFrameTimecodeSkipsTwoFramesAtTheMinute)
{
    start({{"videomode", "SMPTE274/29I"}, {"timecode_start", "00:00:59:28"}});
    auto before = ask<video::TimecodeFeedbackRecord>(video::req_timecode_feedback);
    EXPECT_EQ(before.output.altc_tc, 0x00005928u | video::tc_drop_frame_mark);
    usleep(100000); // three frames of 33.4 ms: two of them pass
    auto after = ask<video::TimecodeFeedbackRecord>(video::req_timecode_feedback);
    EXPECT_EQ(after.output.altc_tc, 0x00010002u | video::tc_drop_frame_mark);
}

struct TimecodeCase {
    uint32_t raster_code;
    uint64_t frame;
    uint32_t timecode;
};

constexpr uint32_t df = video::tc_drop_frame_mark;
constexpr TimecodeCase timecode_cases[] = {
    {0x28, 1499, 0x00005924}, // 25 fps
    {0x28, 1500, 0x00010000},
    {0x28, 90061, 0x01000211},
    {0x25, 1799, 0x00005929 | df}, // 29.97 drop frame
    {0x25, 1800, 0x00010002 | df},
    {0x25, 17981, 0x00095929 | df},
    {0x25, 17982, 0x00100000 | df},                       // every tenth minute keeps its frames
    {0x39, 3599, 0x00005929 | df | video::tc_field_mark}, // 59.94 counts pairs
    {0x39, 3600, 0x00010002 | df},
    {0x2C, 24 * 60, 0x00010000},    // 23.98 does not drop
    {0x28, 25 * 86400, 0x00000000}, // hours wrap at 24
};

TEST(VideoTimecode, FrameCountsBecomeTimecodeWords)
{
    for (const TimecodeCase &c : timecode_cases) {
        const video::Raster &raster = video::rasters[static_cast<size_t>(video::raster_index(c.raster_code))];
        EXPECT_EQ(video::frame_to_timecode(c.frame, raster), c.timecode)
            << raster.name << " frame " << c.frame;
    }
}

// A second process (another Video on the same directory) and a power
// cycle see the mode and the clock the board left.
TEST_F(VideoNode, StateOutlivesTheProcess)
{
    start({{"videomode", "SMPTE296/50P"}});
    sleep(2);
    uint64_t tick = board_tick();
    EXPECT_EQ(tick, 100u);
    std::string error;
    auto other = video::Video::open(sim.node_dir("belmar", 0), Settings{}, &error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(other->state().mode, 0x66u);
    EXPECT_EQ(other->tick(), tick);
    // A later mode change keeps the count and goes on at the new rate.
    Settings pal;
    pal.set("videomode", "PAL");
    ASSERT_EQ(other->reconfigure(pal), "");
    EXPECT_EQ(other->tick(), tick);
}

TEST_F(VideoNode, TestsSeeTheStateThroughTheBoard)
{
    start({{"videomode", "NTSC"}});
    bool seen = false;
    sim.with_board("belmar", 0, [&](Board &board) {
        ASSERT_NE(board.video(), nullptr);
        seen = board.video()->raster().name == "NTSC";
    });
    EXPECT_TRUE(seen);
    sim.add_node("belmar", 1);
    Fd plain(open_node("/dev/belmar1"));
    sim.with_board("belmar", 1, [](Board &board) { EXPECT_EQ(board.video(), nullptr); });
}

TEST_F(VideoNode, BadValuesFailTheOpen)
{
    constexpr std::pair<const char *, const char *> bad[] = {
        {"video", "maybe"},
        {"videomode", "0x1234"},
        {"videomode", "PAL/99P"},
        {"frames", "-1"},
        {"nbits", "17"},
        {"timecode_start", "25:00:00:00"},
        {"master.bogus", "1"},
        {"rtc_wrong_time", "yes"},
        {"fail_request", "21"},
        {"fail_request", "15:1"},
        {"fail_request", "21:41,x:1"},
    };
    for (const auto &[key, value] : bad) {
        SCOPED_TRACE(std::string(key) + "=" + value);
        fd.reset();
        sim.set("belmar", 0, key, value);
        errno = 0;
        EXPECT_EQ(open_node("/dev/belmar0"), -1);
        EXPECT_EQ(errno, EIO);
        sim.unset("belmar", 0, key);
    }
}

// A transfer whose host range reaches a page it may not use moves nothing
// in either direction: board memory, and the caller's page it could have
// written, stay as they were.  A read-only page is enough to send from.
TEST_F(VideoNode, ATransferOverAPageItMayNotUseMovesNothing)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Writable, read-only, inaccessible: one page each.
    auto *host = static_cast<unsigned char *>(
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(host, MAP_FAILED);
    std::memset(host, 0x11, page);
    std::memset(host + page, 0x22, page);
    ASSERT_EQ(mprotect(host + page, page, PROT_READ), 0);
    ASSERT_EQ(mprotect(host + 2 * page, page, PROT_NONE), 0);
    auto dma = [&](const void *at, size_t size, bool to_host) {
        auto r = request<oxlink_dma>(video::req_dma);
        r.addr = reinterpret_cast<uintptr_t>(at);
        r.size = static_cast<uint32_t>(size);
        r.bcard2host = to_host ? 1 : 0;
        r.flags = KU_DMA_PLAIN;
        return call(r);
    };
    const std::vector<unsigned char> board(2 * page, 0x5A);
    ASSERT_EQ(dma(board.data(), board.size(), false), KU_OK);

    struct Case {
        const char *what;
        size_t offset;
        bool to_host;
    };
    const Case refused[] = {
        {"to the host over the read-only page", 0, true},
        {"to the host over the inaccessible page", page, true},
        {"to the board from over the inaccessible page", page, false},
    };
    std::vector<unsigned char> back(2 * page);
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dma(host + c.offset, 2 * page, c.to_host), KU_ERROR_TRANSFER);
        EXPECT_EQ(std::count(host, host + page, 0x11), static_cast<long>(page));
        ASSERT_EQ(dma(back.data(), back.size(), true), KU_OK);
        EXPECT_EQ(back, board);
    }
    ASSERT_EQ(dma(host, 2 * page, false), KU_OK);
    ASSERT_EQ(dma(back.data(), back.size(), true), KU_OK);
    EXPECT_EQ(std::count(back.begin(), back.begin() + static_cast<long>(page), 0x11),
              static_cast<long>(page));
    EXPECT_EQ(std::count(back.begin() + static_cast<long>(page), back.end(), 0x22), static_cast<long>(page));
    munmap(host, 3 * page);
}

} // namespace
} // namespace zorsim::test

namespace zorsim::test {
namespace {

// The Belmar2 always carries the video side; its frames count on the
// board's own clock, which a power cycle keeps.
TEST_F(OpenedNode, Belmar2CarriesTheVideoSideOnItsClock)
{
    fd.reset();
    sim.remove_node("belmar", 0);
    sim.add_node("belmar", 0, {{"kind", "belmar2"}, {"request_ns", "0"}});
    reopen();
    auto v = request<video::VideoRecord>(video::req_video);
    ASSERT_EQ(call(v), KU_OK);
    EXPECT_EQ(v.mode, video::default_mode);
    sleep(1); // handed to the board's clock with the next request
    ASSERT_EQ(call(v), KU_OK);
    uint64_t board_ns = 0, tick = 0;
    sim.with_board("belmar", 0, [&](Board &board) {
        ASSERT_NE(board.video(), nullptr);
        board_ns = board.now_ns();
        tick = board.video()->tick();
    });
    EXPECT_GE(board_ns, 1'000'000'000u);
    EXPECT_EQ(tick, board_ns * 25 / 1'000'000'000);
}

} // namespace
} // namespace zorsim::test
