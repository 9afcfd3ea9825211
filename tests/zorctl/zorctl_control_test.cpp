// zorctl's video control verbs against a virtual board: what they send is
// what the board then keeps, and refused input sends nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "boards/board.h"
#include "testing/sim_dir.h"
#include "video/video.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;
using zorsim::video::VideoState;

// Fixture for the control verbs. A test puts a virtual board at node belmar, card 0, runs zorctl
// against it and checks the exit status and output; kept() and sim.stats() then look at the board
// from the simulator's side, so a command that reports success without changing the board is still
// caught. Status 1 stands for a failure while doing the work, 2 for a usage error.
class ZorctlControl : public testing::Test {
protected:
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {"video", "on"});
        sim.add_node("belmar", 0, settings);
    }

    // Copies the state out inside the callback, so the result does not depend on the board after
    // with_board() returns.
    VideoState kept()
    {
        VideoState s{};
        sim.with_board("belmar", 0, [&s](zorsim::Board &b) { s = b.video()->state(); });
        return s;
    }

    uint64_t requests() { return sim.stats("belmar", 0).requests; }

    zorsim::testing::SimDir sim;
};

struct OutputCase {
    const char *word;
    uint32_t opmode;
    const char *text;
};

TEST_F(ZorctlControl, OutputSwitchesTheBoardToEachMode)
{
    add_board();
    // Neighbouring rows expect different modes, so from the second row on a command must really
    // change the board to pass. stop and black both end in KU_OPMODE_BLACK and differ in their
    // text alone.
    const OutputCase cases[] = {
        {"bars", KU_OPMODE_COLORBAR, "Output: colour bar\n"}, {"stop", KU_OPMODE_BLACK, "Output: stopped\n"},
        {"live", KU_OPMODE_LIVE, "Output: live\n"},           {"input", KU_OPMODE_INPUT, "Output: input\n"},
        {"black", KU_OPMODE_BLACK, "Output: black\n"},
    };
    for (const OutputCase &c : cases) {
        Outcome r = run({"output", c.word});
        EXPECT_EQ(r.status, 0) << c.word << r.err;
        EXPECT_EQ(r.out, c.text);
        EXPECT_EQ(kept().opmode, c.opmode) << c.word;
    }
    // The loop leaves the board in black, so bars is sent again to give status a different mode to
    // show.
    EXPECT_EQ(run({"output", "bars"}).status, 0);
    Outcome status = run({"status"});
    EXPECT_NE(status.out.find("Device mode:  Colorbar\n"), std::string::npos) << status.out;
}

TEST_F(ZorctlControl, GotoAndPointsSetThePlaybackState)
{
    add_board({{"frames", "300"}});
    Outcome r = run({"goto", "120"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Position: frame 120\n");
    r = run({"--json", "points", "10", "250"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json({{"inpoint", 10}, {"outpoint", 250}}));
    // Read once after both commands, so position 120 also shows that setting the points did not
    // move it.
    const VideoState s = kept();
    EXPECT_EQ(s.position, 120u);
    EXPECT_EQ(s.inpoint, 10u);
    EXPECT_EQ(s.outpoint, 250u);
}

TEST_F(ZorctlControl, AFrameTheBoardRefusesFailsWithItsErrorText)
{
    add_board({{"frames", "300"}});
    // 300 frames are numbered 0 to 299, so 300 is the first one out of range.
    Outcome r = run({"goto", "300"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zorctl: ku_goto failed: '") + ku_geterrortext(KU_ERROR_PARAMETER) + "'\n");
    // The out point is not sent once the in point failed.
    r = run({"points", "300", "10"});
    EXPECT_EQ(r.status, 1);
    // 10 lies within the 300 frames, so an out point still at 0 means it was not sent.
    EXPECT_EQ(kept().outpoint, 0u);
}

TEST_F(ZorctlControl, PeriphSetThenGetShowsTheBytesAsAHexDump)
{
    add_board();
    // 36 hex digits make 18 bytes, and the upper case FF reads back as ff. Asking for 20 bytes
    // gives a full row of 16, then row 0010 with the last two written bytes and two zeros beyond
    // them.
    Outcome r = run({"periph", "set", "5", "000102030405060708090a0b0c0d0e0f10FF"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Peripheral 5: 18 bytes written\n");
    r = run({"periph", "get", "5", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0000: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
                     "0010: 10 ff 00 00\n");
    r = run({"--json", "periph", "get", "5", "3"});
    EXPECT_EQ(json::parse(r.out), json({{"peripheral", 5}, {"size", 3}, {"data", "000102"}}));
}

TEST_F(ZorctlControl, PeriphSetTakesAFilesBytes)
{
    add_board();
    const std::string path = sim.node_dir("belmar", 0) + "/bytes.bin";
    {
        // The inner block closes the file, so the bytes are flushed before zorctl reads it. The
        // length is passed because the data holds a zero byte.
        std::ofstream f(path, std::ios::binary);
        f.write("\x7f\x00\x80", 3);
    }
    Outcome r = run({"periph", "set", "1", "--file", path.c_str()});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"--json", "periph", "get", "1", "4"});
    EXPECT_EQ(json::parse(r.out)["data"], "7f008000");

    const std::string empty = sim.node_dir("belmar", 0) + "/empty.bin";
    // Creates the file and closes it at once. The braces matter: with parentheses this would
    // declare a variable named empty.
    std::ofstream{empty};
    r = run({"periph", "set", "1", "--file", empty.c_str()});
    // A file without bytes counts as a usage error (2), while one that cannot be read is a failure
    // (1).
    EXPECT_EQ(r.status, 2);
    r = run({"periph", "set", "1", "--file", (sim.node_dir("belmar", 0) + "/missing.bin").c_str()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
}

TEST_F(ZorctlControl, PeriphMismatchedReplyFails)
{
    // The board answers with 2 bytes where 4 are asked for; nothing of the short reply may reach
    // standard output.
    add_board({{"periph_reply_size", "2"}});
    Outcome r = run({"periph", "get", "0", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zorctl: ku_periph_get failed: '") +
                         ku_geterrortext(KU_ERROR_DRIVER_MISMATCH) + "'\n");
}

TEST_F(ZorctlControl, UsageErrorsOpenNoBoard)
{
    add_board();
    // Wrong words, missing arguments, sizes 0 and 32769, an odd number of hex digits, non-hex
    // digits, and data given both inline and by file.
    const std::vector<std::vector<const char *>> bad = {
        {"output", "purple"},
        {"output"},
        {"goto", "-3"},
        {"goto", "x"},
        {"points", "1"},
        {"periph"},
        {"periph", "get", "0", "0"},
        {"periph", "get", "0", "32769"},
        {"periph", "set", "0", "abc"},
        {"periph", "set", "0", "zz"},
        {"periph", "set", "0"},
        {"periph", "set", "0", "00", "--file", "x"},
    };
    for (const auto &args : bad) {
        Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.err;
    }
    // The board is present and working, so zero opens proves that the arguments are checked before
    // zorctl turns to it.
    EXPECT_EQ(sim.stats("belmar", 0).opens, 0u);
}

} // namespace
