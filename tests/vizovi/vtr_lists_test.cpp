// Playing and recording through frame memory, with and without the deck,
// the slave mode and the slave display list: what each call refuses before
// it sends anything, the order of its requests, and the list it fills.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "boards/board.h"
#include "info_board.h"
#include "ku_internal.h"
#include "video/video.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

constexpr int tc_one_minute = 0x00010000; // 00:01:00:00
constexpr int frame_us = 40000;           // PAL
constexpr int normal_speed = 0x10000;

// What ku_slaveinfo_displaylist() filled.
struct DisplayList {
    int result = 0;
    int count = 0;
    std::vector<int> frame, field, speed, preset, apreset;
    std::vector<uint64_t> clipid;
};

class Lists : public InfoBoard {
protected:
    void open_video(KeyValues more = {})
    {
        KeyValues settings = {{"video", "on"}, {"videomode", "PAL"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }

    zorsim::video::VideoState kept()
    {
        zorsim::video::VideoState s{};
        sim.with_board("belmar", 0, [&s](zorsim::Board &b) { s = b.video()->state(); });
        return s;
    }

    DisplayList display_list(int wanted)
    {
        DisplayList l;
        const auto n = static_cast<size_t>(wanted);
        // One spare entry past those asked for shows nothing is written there.
        for (auto *v : {&l.frame, &l.field, &l.speed, &l.preset, &l.apreset})
            v->assign(n + 1, -7);
        l.clipid.assign(n + 1, 7);
        l.count = wanted;
        l.result = ku_slaveinfo_displaylist(ku, nullptr, nullptr, l.frame.data(), l.field.data(),
                                            l.speed.data(), l.preset.data(), l.clipid.data(), &l.count,
                                            nullptr, nullptr, nullptr, l.apreset.data());
        EXPECT_EQ(l.frame[n], -7) << "past the count";
        EXPECT_EQ(l.clipid[n], 7u) << "past the count";
        return l;
    }

    // Request codes in the order the board received them.
    std::vector<uint32_t> codes() const
    {
        std::vector<uint32_t> out;
        for (const zorsim::JournalEntry &e : stats().recent)
            out.push_back(e.code);
        return out;
    }
};

// Every call here that cannot do what it is asked refuses before anything
// reaches the board: no deck pre-rolled, no input switched.
TEST_F(Lists, RefusalsSendNothing)
{
    char buffer[16];
    struct Case {
        const char *name;
        std::function<int(ku_handle *)> call;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"display into a caller's buffer",
         [&](ku_handle *k) { return ku_display(k, buffer, 16, 0, 0, 0, 10, 0); }},
        {"display open-ended with a deck",
         [](ku_handle *k) { return ku_display(k, nullptr, 0, 0, 0, 0, -1, tc_one_minute); }},
        {"slave mode 1", [](ku_handle *k) { return ku_slave(k, 1); }},
        {"play at no number", [=](ku_handle *k) { return ku_memory_play(k, 0, 10, nan, 0, 0); }},
        {"play at infinite speed", [](ku_handle *k) { return ku_memory_play(k, 0, 10, HUGE_VAL, 0, 0); }},
        {"play past 16.16", [](ku_handle *k) { return ku_memory_play(k, 0, 10, 32768.0, 0, 0); }},
        {"record past 16.16 backwards",
         [](ku_handle *k) { return ku_memory_record(k, 0, 10, -32769.0, 0, 0); }},
        {"play with a deck from an unchanged in point",
         [](ku_handle *k) { return ku_memory_play(k, -1, 10, 1.0, tc_one_minute, 0); }},
        {"record with a deck to an unchanged out point",
         [](ku_handle *k) { return ku_memory_record(k, 0, -1, 1.0, tc_one_minute, 0); }},
    };
    open_video();
    for (const Case &c : cases) {
        sim.reset_stats("belmar", 0);
        EXPECT_EQ(c.call(ku), KU_ERROR_PARAMETER) << c.name;
        EXPECT_EQ(stats().requests, 0u) << c.name;
    }
}

TEST_F(Lists, RecordReadsTheFrameSizeWhateverItsResult)
{
    open_video();
    char buffer[16];
    int x = -1, y = -1;
    // A buffer is refused after the memory information only: neither the
    // input nor the deck is touched.
    EXPECT_EQ(ku_record(ku, buffer, 16, &x, &y, 0, 10, tc_one_minute), KU_ERROR_PARAMETER);
    EXPECT_EQ(codes(), std::vector<uint32_t>{OXLINK_REQ_MEMORYINFO});
    EXPECT_EQ(x, 720);
    EXPECT_EQ(y, 576);

    ku_handle closed = zortest::closed_handle();
    x = y = -1;
    EXPECT_EQ(ku_record(&closed, nullptr, 0, &x, &y, 0, 10, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ku_record(nullptr, nullptr, 0, &x, &y, 0, 10, 0), KU_ERROR_KUNULL);

    close();
    open_video({{"fail_request", "42:79"}});
    x = y = -1;
    EXPECT_EQ(ku_record(ku, nullptr, 0, &x, &y, 0, 10, tc_one_minute), 79);
    EXPECT_EQ(codes(), std::vector<uint32_t>{OXLINK_REQ_MEMORYINFO}) << "nothing after a failed read";
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Lists, DisplayListChecksItsListsBeforeTheHandle)
{
    int f[4], g[4], s[4], p[4], a[4];
    int count = 4;
    EXPECT_EQ(ku_slaveinfo_displaylist(nullptr, nullptr, nullptr, nullptr, g, s, p, nullptr, &count, nullptr,
                                       nullptr, nullptr, a),
              KU_ERROR_PROGRAM);
    EXPECT_EQ(ku_slaveinfo_displaylist(nullptr, nullptr, nullptr, f, g, s, p, nullptr, &count, nullptr,
                                       nullptr, nullptr, nullptr),
              KU_ERROR_PROGRAM);
    count = -1;
    EXPECT_EQ(ku_slaveinfo_displaylist(nullptr, nullptr, nullptr, f, g, s, p, nullptr, &count, nullptr,
                                       nullptr, nullptr, a),
              KU_ERROR_PROGRAM);
    count = 4;
    EXPECT_EQ(ku_slaveinfo_displaylist(nullptr, nullptr, nullptr, f, g, s, p, nullptr, &count, nullptr,
                                       nullptr, nullptr, a),
              KU_ERROR_KUNULL);
}

// A play starts the deck before it sets the points, a record after.
TEST_F(Lists, WithADeckPlayStartsItFirstAndRecordLast)
{
    struct Case {
        const char *name;
        std::function<int(ku_handle *)> call;
        uint32_t opmode_first; // the output switched before the deck cues
        bool deck_before_points;
    };
    const Case cases[] = {
        {"display", [](ku_handle *k) { return ku_display(k, nullptr, 0, 0, 0, 0, 25, tc_one_minute); }, true,
         true},
        {"memory play", [](ku_handle *k) { return ku_memory_play(k, 0, 25, 1.0, tc_one_minute, 0); }, true,
         true},
        {"record",
         [](ku_handle *k) { return ku_record(k, nullptr, 0, nullptr, nullptr, 0, 25, tc_one_minute); }, true,
         false},
        {"memory record", [](ku_handle *k) { return ku_memory_record(k, 0, 25, 1.0, tc_one_minute, 0); },
         true, false},
    };
    for (const Case &c : cases) {
        open_video();
        EXPECT_EQ(c.call(ku), KU_OK) << c.name;
        const std::vector<uint32_t> order = codes();
        const auto first = [&](uint32_t code, ptrdiff_t from = 0) {
            return std::find(order.begin() + from, order.end(), code) - order.begin();
        };
        EXPECT_LT(first(OXLINK_REQ_OPMODE), first(OXLINK_REQ_OPTION)) << c.name;
        // The deck cues (its settings, then polls of its state) before the
        // start opcode; ox_vtrstart's own polls come after it.
        const auto deck_started = first(OXLINK_REQ_OPTION, first(OXLINK_REQ_MASTERINFO));
        if (c.deck_before_points)
            EXPECT_LT(deck_started, first(OXLINK_REQ_MEMORY)) << c.name;
        else
            EXPECT_GT(deck_started, first(OXLINK_REQ_MEMORY)) << c.name;
        close();
    }
}

TEST_F(Lists, SlaveModesAndTheirCommands)
{
    open_video();
    for (int mode : {0, 4, 5})
        EXPECT_EQ(ku_slave(ku, mode), KU_OK) << mode;
    EXPECT_EQ(stats().code(OXLINK_REQ_SLAVE), 3u);
    for (int mode : {-1, 1, 2, 3, 6})
        EXPECT_EQ(ku_slave(ku, mode), KU_ERROR_PARAMETER) << mode;
    EXPECT_EQ(stats().code(OXLINK_REQ_SLAVE), 3u);
}

TEST_F(Lists, WithoutADeckPointsAndSpeedReachTheBoard)
{
    open_video({{"frames", "100"}});
    EXPECT_EQ(ku_display(ku, nullptr, 0, 0, 0, 10, -1, 0), KU_OK);
    EXPECT_EQ(kept().inpoint, 10u);
    EXPECT_EQ(kept().outpoint, 0xFFFFFFFFu) << "open-ended";
    EXPECT_NE(kept().playback.running, 0u);

    const struct {
        double speed;
        int32_t sent;
    } speeds[] = {{0.5, 0x8000}, {-1.0, -normal_speed}, {1.99999, 0x1FFFF}, {-0.00001, 0}};
    for (const auto &c : speeds) {
        EXPECT_EQ(ku_memory_play(ku, 0, 50, c.speed, 0, 0), KU_OK) << c.speed;
        EXPECT_EQ(kept().playback.speed, c.sent) << c.speed << ": truncated toward zero";
    }
    // -1 leaves a point as it was.
    EXPECT_EQ(ku_memory_record(ku, -1, 60, 1.0, 0, 0), KU_OK);
    EXPECT_EQ(kept().inpoint, 0u);
    EXPECT_EQ(kept().outpoint, 60u);
}

// The board holds 3 entries (a driver that claims fewer than it may): the
// rest follow from the last one, a frame apart at normal speed.
TEST_F(Lists, DisplayListExtendsTheBoardsEntriesAtNormalSpeed)
{
    open_video({{"frames", "100"},
                {"slave_script", "4:201"},
                {"vdcp_clip", "CLIP0001"},
                {"preset", "7"},
                {"slavelist.count", "3"}});
    ASSERT_EQ(ku_outpoint(ku, 99), KU_OK);
    ASSERT_EQ(ku_slave(ku, 4), KU_OK);
    ku_usleep(ku, 8 * frame_us);
    const DisplayList l = display_list(10);
    ASSERT_EQ(l.result, KU_OK);
    ASSERT_EQ(l.count, 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(l.frame[k], l.frame[0] + k) << k;
        EXPECT_EQ(l.field[k], 0) << k;
        EXPECT_EQ(l.speed[k], normal_speed) << k;
        EXPECT_EQ(l.preset[k], k < 3 ? 7 : 0) << k << ": extrapolated entries have no preset";
        EXPECT_EQ(l.apreset[k], 0xFFFF) << k;
        EXPECT_EQ(l.clipid[k], 0x434C495030303031u) << k;
    }
}

TEST_F(Lists, DisplayListEdgesOfWhatTheBoardHolds)
{
    // Not a slave: no entries; all come from position 0 at speed 0.
    open_video();
    DisplayList l = display_list(4);
    EXPECT_EQ(l.result, KU_OK);
    ASSERT_EQ(l.count, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(l.frame[k], 0);
        EXPECT_EQ(l.field[k], 0);
        EXPECT_EQ(l.speed[k], 0);
        EXPECT_EQ(l.preset[k], 0);
        EXPECT_EQ(l.apreset[k], 0xFFFF);
        EXPECT_EQ(l.clipid[k], 0u);
    }
    close();

    // Faster than 1.5 times normal: nothing is extrapolated.
    open_video({{"frames", "100"},
                {"slave_script", "4:201"},
                {"slavelist.count", "3"},
                {"slavelist.speed", "0x20000"}});
    ASSERT_EQ(ku_outpoint(ku, 99), KU_OK);
    ASSERT_EQ(ku_slave(ku, 4), KU_OK);
    ku_usleep(ku, 8 * frame_us);
    l = display_list(10);
    EXPECT_EQ(l.result, KU_OK);
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.frame[3], -7) << "nothing past the entries held";
    close();

    // A driver claiming more than the record's 64 entries: 64 are copied,
    // the rest follow from the 64th.
    open_video({{"frames", "200"}, {"slave_script", "4:201"}, {"slavelist.count", "200"}});
    ASSERT_EQ(ku_outpoint(ku, 199), KU_OK);
    ASSERT_EQ(ku_slave(ku, 4), KU_OK);
    ku_usleep(ku, 8 * frame_us);
    l = display_list(80);
    ASSERT_EQ(l.count, 80);
    for (int k = 1; k < 80; ++k)
        EXPECT_EQ(l.frame[k], l.frame[k - 1] + 1) << k;
}

} // namespace
