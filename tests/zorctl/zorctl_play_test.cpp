// zorctl play, record and slave against a virtual board: what each sends,
// what it refuses, and the display list as text and JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "testing/sim_dir.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Fixture for play, record and slave on a PAL board with 200 frames. Tests compare what zorctl
// prints with how many memory commands reached the board, which tells a refusal before sending
// from one after it.
class ZorctlPlay : public testing::Test {
protected:
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {{"video", "on"}, {"videomode", "PAL"}, {"frames", "200"}});
        sim.add_node("belmar", 0, settings);
    }

    // The count adds up over the commands a test runs, so read it before running more or allow for
    // the earlier ones.
    uint64_t memory_commands() { return sim.stats("belmar", 0).code(OXLINK_REQ_MEMORY); }

    zorsim::testing::SimDir sim;
};

TEST_F(ZorctlPlay, PlayAndRecordSendTheirPointsAndSpeed)
{
    add_board();
    Outcome r = run({"play", "10", "20", "--speed", "-0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Playing frames 10 to 20 at speed -0.5\n");
    // Taken before record runs, which would add its own commands to the count.
    EXPECT_EQ(memory_commands(), 4u) << "in point, out point, start, speed";

    r = run({"--json", "record", "30", "40"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["record"], "Recording");
    EXPECT_EQ(j["in"], 30);
    // No speed was given, so this is the default. The status below must show 30 to 40, the points
    // of this later command, and not 10 to 20.
    EXPECT_EQ(j["speed"], 1.0);
    Outcome status = run({"status"});
    EXPECT_NE(status.out.find("Playback:     frames 30 to 40"), std::string::npos) << status.out;
}

TEST_F(ZorctlPlay, RefusalsNameTheirCause)
{
    add_board();
    struct Case {
        std::vector<const char *> args;
        int status;
        const char *said; // on standard error
    };
    // nan and 40000 can be read as numbers, so they get past the argument checks and fail in
    // ku_memory_play with status 1. The other rows are usage errors with status 2.
    const Case cases[] = {
        {{"play", "10", "20", "--speed", "nan"}, 1, "ku_memory_play failed"},
        {{"play", "10", "20", "--speed", "40000"}, 1, "ku_memory_play failed"},
        {{"record", "10", "20", "--tc", "x"}, 2, "--tc: not a timecode"},
        {{"play", "-1", "20"}, 2, "IN"},
        {{"slave", "mode", "1"}, 2, "MODE"},
    };
    for (const Case &c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // The count of 0 covers the two bad speeds as well: their in and out points are valid, yet
    // they must not be sent ahead of a speed that will be refused.
    EXPECT_EQ(memory_commands(), 0u);
}

TEST_F(ZorctlPlay, SlaveListShowsTheControllersPlay)
{
    add_board({{"slave_script", "4:201"}});
    // The points span all 200 frames, 0 to 199, before the slave mode is set.
    ASSERT_EQ(run({"points", "0", "199"}).status, 0);
    Outcome r = run({"slave", "mode", "4"});
    EXPECT_EQ(r.out, "Slave mode: 4\n");
    // Lets eight frames go by first, so that there is play to list when six entries are asked for.
    ASSERT_EQ(run({"vsync", "8"}).status, 0);
    r = run({"--json", "slave", "list", "--count", "6"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_EQ(j["entries"].size(), 6u);
    // Starts at 1 because an entry is compared with the one before it. The frame of entry 0
    // depends on timing, so it is left open.
    for (size_t k = 1; k < 6; ++k) {
        EXPECT_EQ(j["entries"][k]["frame"], j["entries"][k - 1]["frame"].get<int>() + 1) << k;
        EXPECT_EQ(j["entries"][k]["speed"], 1.0);
    }
    r = run({"slave", "list", "--count", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Entry     Position   Speed Preset  Audio     Clip\n"), std::string::npos) << r.out;
}

} // namespace
