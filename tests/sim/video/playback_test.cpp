// The play and record engine of a virtual board in board time: positions at
// several speeds, recording the input and playing it back to the output, the
// slave mode and its display list, and the list's faults.
#include <array>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

#include "driver/records.h"
#include "video/playback.h"
#include "video/settings.h"
#include "video_test_support.h"

namespace zorsim::test {
namespace {

constexpr uint32_t open_ended = 0xFFFFFFFF;
constexpr useconds_t pal_frame_us = 40000;

// Positions in 16.16 frames.
constexpr int64_t at(int64_t frame, int64_t fraction = 0) { return frame << 16 | fraction; }

class Playback : public VideoNode {
protected:
    void SetUp() override { start({{"videomode", "PAL"}, {"frames", "40"}}); }

    int32_t memory(uint32_t command, uint64_t value)
    {
        auto r = request<oxlink_memory>(video::req_memory);
        r.command = command;
        r.value = static_cast<uint32_t>(value);
        r.value_high = static_cast<uint32_t>(value >> 32);
        return call(r);
    }

    int32_t slave(uint32_t command)
    {
        auto r = request<oxlink_slave>(video::req_slave);
        r.command = command;
        return call(r);
    }

    oxlink_slaveinfolistv3 list(uint32_t count = KU_SLAVE_LIST_ENTRIES)
    {
        auto r = request<oxlink_slaveinfolistv3>(video::req_slaveinfolistv3);
        r.version = 3;
        r.count = count;
        EXPECT_EQ(call(r), KU_OK);
        return r;
    }

    static int64_t position(const oxlink_slaveinfolistv3 &r)
    {
        return static_cast<int64_t>(uint64_t{r.position_high} << 32 | r.position_low);
    }

    static void frames_pass(uint32_t n) { usleep(n * pal_frame_us); }

    // A capture of the input or the output, waited for and fetched: its
    // tick, the frame number and where the white mark of its bottom line
    // starts (-1: none).
    struct Shot {
        uint64_t tick;
        uint32_t framenumber;
        int mark;
    };
    Shot capture(uint32_t flags)
    {
        std::vector<uint8_t> picture(size_t{720} * 576 * 2);
        auto r = request<video::CaptureRecord>(video::req_capture);
        r.addr = reinterpret_cast<uintptr_t>(picture.data());
        r.size = static_cast<uint32_t>(picture.size());
        r.flags = flags;
        EXPECT_EQ(call(r), KU_ACTIVE);
        const uint32_t id = r.base.cmd_magic;
        EXPECT_EQ(wait_for(fd.get(), id, -1), 8);
        std::array<std::byte, completion_record_size> fetch{};
        store_u32(fetch.data(), offsetof(oxlink_base, cmd_size), completion_record_size);
        store_u32(fetch.data(), offsetof(oxlink_base, cmd_magic), magic);
        store_u32(fetch.data(), offsetof(oxlink_base, cmd_code), OXLINK_REQ_FETCH);
        store_u32(fetch.data(), offsetof(oxlink_base, cmd_reply), id);
        EXPECT_EQ(send(fd.get(), fetch.data()), 0);
        EXPECT_EQ(static_cast<int32_t>(load_u32(fetch.data(), offsetof(oxlink_base, cmd_reply))), KU_OK);
        std::memcpy(&r, fetch.data(), sizeof r);
        Shot shot{uint64_t{r.tick_high} << 32 | r.tick_low, r.framenumber, -1};
        const uint8_t *last_line = picture.data() + size_t{575} * 1440;
        for (int pair = 0; pair < 360 && shot.mark < 0; ++pair)
            if (last_line[pair * 4 + 1] > 200) // white luma
                shot.mark = pair * 2;
        return shot;
    }
};

// Where the input's mark stands in frame `tick`: 8 pixels a frame.
int mark_of_tick(uint64_t tick) { return static_cast<int>(tick * 8 % 720); }

struct SpeedCase {
    const char *what;
    int32_t speed;
    std::array<std::pair<uint32_t, int64_t>, 4> positions; // frames after the start, position then
};

constexpr SpeedCase speed_cases[] = {
    {"normal", 0x10000, {{{0, at(10)}, {3, at(13)}, {9, at(19)}, {12, at(19)}}}},
    {"half", 0x8000, {{{1, at(10, 0x8000)}, {4, at(12)}, {19, at(19, 0x8000)}, {25, at(19, 0x8000)}}}},
    {"reverse from the last frame", -0x10000, {{{0, at(19)}, {3, at(16)}, {9, at(10)}, {12, at(10)}}}},
    {"double, past 1.5 times", 0x20000, {{{1, at(12)}, {4, at(18)}, {5, at(18)}, {9, at(18)}}}},
};

// Frames 10 to 19 played at once; the position moves with the board's
// ticks and holds where the next step would leave the frames.
TEST_F(Playback, PositionMovesBySpeedEachFrameAndHoldsAtTheEnd)
{
    for (const SpeedCase &c : speed_cases) {
        SCOPED_TRACE(c.what);
        start({{"videomode", "PAL"}, {"frames", "40"}});
        ASSERT_EQ(memory(KU_MEMORY_INPOINT, 10), KU_OK);
        ASSERT_EQ(memory(KU_MEMORY_OUTPOINT, 20), KU_OK);
        const uint64_t started = board_tick();
        ASSERT_EQ(memory(KU_MEMORY_PLAY_AT, 0), KU_OK);
        ASSERT_EQ(memory(KU_MEMORY_SPEED, static_cast<uint32_t>(c.speed)), KU_OK);
        uint32_t passed = 0;
        for (const auto &[after, want] : c.positions) {
            frames_pass(after - passed);
            passed = after;
            const oxlink_slaveinfolistv3 r = list();
            EXPECT_EQ(r.tick_low, started + after);
            EXPECT_EQ(position(r), want) << after << " frames after the start";
        }
        auto info = ask<video::MemoryInfoRecord>(video::req_memoryinfo);
        EXPECT_EQ(info.position, static_cast<uint32_t>(c.positions.back().second >> 16));
        EXPECT_EQ(static_cast<int32_t>(info.speed), c.speed);
    }
}

// The test that matters: six input frames recorded from a later tick into
// frames 5 to 10, played back; each capture of the output shows the input
// frame recorded there (its mark tells which), the last one held at the end.
TEST_F(Playback, RecordedInputPlaysBackAtTheOutput)
{
    ASSERT_EQ(memory(KU_MEMORY_INPOINT, 5), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_OUTPOINT, 11), KU_OK);
    const uint64_t recorded_from = board_tick() + 3;
    ASSERT_EQ(memory(KU_MEMORY_RECORD_AT, recorded_from), KU_OK);
    frames_pass(20);

    auto black = request<oxlink_opmode>(video::req_opmode);
    black.opmode = KU_OPMODE_BLACK;
    ASSERT_EQ(call(black), KU_OK);
    const uint64_t played_from = board_tick();
    ASSERT_EQ(memory(KU_MEMORY_PLAY_AT, 0), KU_OK);
    for (int i = 0; i < 8; ++i) {
        const Shot out = capture(KU_CAPTURE_FLAG_OUTPUT);
        const uint64_t frame = std::min<uint64_t>(5 + (out.tick - played_from), 10);
        SCOPED_TRACE("output at tick " + std::to_string(out.tick));
        EXPECT_EQ(out.framenumber, frame);
        EXPECT_EQ(out.mark, mark_of_tick(recorded_from + frame - 5));
    }
    // The input goes on meanwhile: its capture shows its own frame.
    const Shot in = capture(0);
    EXPECT_EQ(in.mark, mark_of_tick(in.tick));

    // Live, the output passes the input through; a colour bar has no mark.
    auto live = request<oxlink_opmode>(video::req_opmode);
    live.opmode = KU_OPMODE_LIVE;
    ASSERT_EQ(call(live), KU_OK);
    const Shot through = capture(KU_CAPTURE_FLAG_OUTPUT);
    EXPECT_EQ(through.mark, mark_of_tick(through.tick));
}

// A run records from its start tick, even when the request that starts it
// has brought the engine up to that tick already.  At half speed every
// frame falls on two ticks; it keeps the picture of the later one, and a
// wait costs one picture per frame.
TEST(PlaybackEngine, RecordingStoresEachFrameWithItsLastTick)
{
    video::PlaybackState state{};
    video::Playback engine(state);
    std::map<uint32_t, uint64_t> frames;
    int pictures = 0;
    auto store = [&](uint32_t frame, uint64_t tick) {
        frames[frame] = tick;
        ++pictures;
    };
    engine.record_up_to(100, store);
    engine.start(video::playback_record, 100, 10, 14);
    engine.record_up_to(200, store);
    EXPECT_EQ(frames, (std::map<uint32_t, uint64_t>{{10, 100}, {11, 101}, {12, 102}, {13, 103}}));

    frames.clear();
    pictures = 0;
    engine.start(video::playback_record, 300, 10, 14);
    engine.set_speed(0x8000, 300);
    // Brought up in steps, as requests come: frame 11 is stored at tick 302
    // and again when tick 303 falls on it.
    engine.record_up_to(302, store);
    EXPECT_EQ(frames, (std::map<uint32_t, uint64_t>{{10, 301}, {11, 302}}));
    engine.record_up_to(100000, store);
    engine.record_up_to(200000, store);
    EXPECT_EQ(frames, (std::map<uint32_t, uint64_t>{{10, 301}, {11, 303}, {12, 305}, {13, 307}}));
    EXPECT_EQ(pictures, 5);
}

struct SlaveCase {
    uint32_t command;
    int32_t status;
};
constexpr SlaveCase slave_cases[] = {{2, KU_OK},
                                     {3, KU_OK},
                                     {0, KU_OK},
                                     {1, KU_ERROR_PARAMETER},
                                     {4, KU_ERROR_PARAMETER},
                                     {5, KU_ERROR_PARAMETER}};

TEST_F(Playback, SlaveModeTakesOffAndTheTwoModes)
{
    for (const SlaveCase &c : slave_cases)
        EXPECT_EQ(slave(c.command), c.status) << "command " << c.command;
    // Off again (the last good command): the board keeps no list.
    EXPECT_EQ(list().count, 0u);
    ASSERT_EQ(slave(2), KU_OK);
    EXPECT_EQ(list().count, 64u);
    EXPECT_EQ(list(10).count, 10u);
    auto old = request<oxlink_slaveinfolistv3>(video::req_slaveinfolistv3);
    old.version = 2;
    EXPECT_EQ(call(old), KU_ERROR_VERSION);
}

// The edit controller plays from tick 10 and stops at tick 20; a command
// that arrived before the board became a slave is not followed.
TEST_F(Playback, DisplayListFollowsTheEditController)
{
    start({{"videomode", "PAL"},
           {"frames", "40"},
           {"slave_script", "1:223,10:201,20:200"},
           {"vdcp_clip", "CLIP0001"},
           {"preset", "7"}});
    ASSERT_EQ(memory(KU_MEMORY_OUTPOINT, open_ended), KU_OK);
    frames_pass(2);
    ASSERT_EQ(slave(2), KU_OK);
    frames_pass(10);
    oxlink_slaveinfolistv3 r = list(10);
    ASSERT_EQ(r.count, 10u);
    EXPECT_EQ(r.tick_low, 12u);
    EXPECT_EQ(position(r), at(2));
    EXPECT_EQ(r.timecode, 0x00000002u);
    for (uint32_t i = 0; i < r.count; ++i) {
        const oxlink_slavelist_entry &e = r.list[i];
        EXPECT_EQ(e.frame, static_cast<int32_t>(2 + i)) << i;
        EXPECT_EQ(e.fieldpos, 0u);
        EXPECT_EQ(e.speed, 0x10000);
        EXPECT_EQ(e.preset, 7);
        EXPECT_EQ(e.apreset, 0xFFFF);
        EXPECT_EQ(e.clipid_high, 0x434C4950u); // "CLIP"
        EXPECT_EQ(e.clipid_low, 0x30303031u);  // "0001"
    }
    EXPECT_EQ(r.list[10].frame, 0); // past the count: empty

    frames_pass(13);
    r = list(4);
    EXPECT_EQ(position(r), at(10));
    for (uint32_t i = 0; i < r.count; ++i) {
        EXPECT_EQ(r.list[i].frame, 10);
        EXPECT_EQ(r.list[i].speed, 0);
    }
}

// Faster than 1.5 times normal the list reports the speed as it is, in
// either direction; a reverse speed given before the run moves starts it
// from the last frame.
TEST_F(Playback, DisplayListReportsFastSpeedsAsTheyAre)
{
    ASSERT_EQ(slave(3), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_OUTPOINT, open_ended), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_PLAY_AT, 0), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_SPEED, static_cast<uint32_t>(-0x20000)), KU_OK);
    oxlink_slaveinfolistv3 r = list(5);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.list[i].frame, static_cast<int32_t>(39 - 2 * i));
        EXPECT_EQ(r.list[i].speed, -0x20000);
    }
    ASSERT_EQ(memory(KU_MEMORY_SPEED, 0x20000), KU_OK);
    r = list(3);
    EXPECT_EQ(r.list[1].frame - r.list[0].frame, 2);
    EXPECT_EQ(r.list[0].speed, 0x20000);
}

TEST_F(Playback, ListFaultsClaimTooManyEntriesOrAFalseSpeed)
{
    start(
        {{"videomode", "PAL"}, {"frames", "40"}, {"slavelist.count", "65"}, {"slavelist.speed", "0x18000"}});
    ASSERT_EQ(slave(2), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_OUTPOINT, open_ended), KU_OK);
    ASSERT_EQ(memory(KU_MEMORY_PLAY_AT, 0), KU_OK);
    const oxlink_slaveinfolistv3 r = list();
    EXPECT_EQ(r.count, 65u);
    EXPECT_EQ(r.list[30].frame, 30); // the positions stay true
    EXPECT_EQ(r.list[30].speed, 0x18000);

    EXPECT_EQ(video::check_setting("slavelist.speed", "-0x20000"), "");
    EXPECT_NE(video::check_setting("slavelist.speed", "0x80000000"), "");
    EXPECT_NE(video::check_setting("slavelist.count", "many"), "");
}

} // namespace
} // namespace zorsim::test
