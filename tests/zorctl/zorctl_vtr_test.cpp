// zorctl vtr against a virtual board's deck: the status by name, raw
// commands, an edit, and the master and slave settings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "testing/sim_dir.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Drives zorctl's vtr verb against the deck of one simulated board and checks the printed replies
// and the exit status. Settings given to add_board fix what the deck reports, and within a test
// later runs see what earlier ones changed, as in the edit and the settings tests. Status 2 stands
// for arguments that are refused before anything is sent, status 1 for a call that failed.
class ZorctlVtr : public testing::Test {
protected:
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {"video", "on"});
        sim.add_node("belmar", 0, settings);
    }

    // Count of raw deck requests that reached the simulated board, compared before and after to
    // show that none was sent.
    uint64_t raw_requests() { return sim.stats("belmar", 0).code(OXLINK_REQ_MASTERRAW); }

    zorsim::testing::SimDir sim;
};

TEST_F(ZorctlVtr, StatusNamesTheModeTheTimecodeAndTheStatusBits)
{
    // The timecode word holds two digits a byte, so 0x00005700 reads 00:00:57:00. Of the bits in
    // 0xA000, 0x2000 is Stop, as the next test's 0x42000 shares only that one.
    add_board({{"master.mode", "14"}, {"master.timecode", "0x00005700"}, {"master.info", "0xA000"}});
    Outcome r = run({"vtr", "status"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deck:     cued (mode 14)\n"
                     "Timecode: 00:00:57:00\n"
                     "Status:   Standby Stop\n"
                     "Editing:  no\n");
    r = run({"--json", "vtr", "status"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["modename"], "cued");
    EXPECT_EQ(j["status"], "Standby Stop");
    EXPECT_EQ(j["editing"], false);
}

TEST_F(ZorctlVtr, ADeckErrorIsShownByItsText)
{
    add_board({{"master.mode", "1"}, {"master.error", "98"}, {"master.info", "0x42000"}});
    Outcome r = run({"vtr", "status"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Status:   Stop HardError\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Error:    "), std::string::npos) << r.out;
}

TEST_F(ZorctlVtr, RawCommandsShowTheDecksReply)
{
    add_board();
    Outcome r = run({"vtr", "raw", "011"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reply: 111 20 25\n");
    r = run({"vtr", "raw", "60C 01"});
    EXPECT_EQ(r.out, "Reply: 704 00 00 00 00\n");

    const uint64_t sent = raw_requests();
    // The first is not hexadecimal; the second carries 17 data bytes.
    for (const char *bad : {"xyz", "200 00112233445566778899aabbccddeeff00"}) {
        r = run({"vtr", "raw", bad});
        EXPECT_EQ(r.status, 2) << bad;
    }
    EXPECT_EQ(raw_requests(), sent);
}

TEST_F(ZorctlVtr, AnEditRollsTheDeckToItsInPoint)
{
    add_board();
    Outcome r = run({"vtr", "edit", "00:01:00:00", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The deck is cued three seconds before the in point of 00:01:00:00. Only the start of the
    // text is compared, as the tick that follows is not fixed here.
    EXPECT_EQ(r.out.rfind("Deck cued at 00:00:57:00\nEdit: 100 frames from 00:01:00:00 at tick ", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find(", rolling\n"), std::string::npos) << r.out;
    r = run({"vtr", "master", "get", "45"});
    EXPECT_EQ(r.out, "Master 45: 100 (0x64)\n");
    r = run({"vtr", "status"});
    EXPECT_EQ(r.out.rfind("Deck:     preroll (mode 22)\n", 0), 0u) << r.out;
}

TEST_F(ZorctlVtr, ADeckThatNeverCuesEndsTheEditWithATimeout)
{
    add_board({{"deck_never_cues", "on"}});
    Outcome r = run({"vtr", "edit", "00:01:00:00", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("the deck's cue failed"), std::string::npos) << r.err;
}

TEST_F(ZorctlVtr, MasterAndSlaveSettingsRoundTrip)
{
    add_board();
    EXPECT_EQ(run({"vtr", "slave", "set", "46", "1"}).out, "Slave 46 set to 1\n");
    EXPECT_EQ(run({"vtr", "slave", "get", "46"}).out, "Slave 46: 1 (0x1)\n");
    // Values may be given in hexadecimal: 0x00010000 is 65536, echoed in decimal by set and in
    // both forms by get.
    EXPECT_EQ(run({"vtr", "master", "set", "37", "0x00010000"}).out, "Master 37 set to 65536\n");
    EXPECT_EQ(run({"vtr", "master", "get", "37"}).out, "Master 37: 65536 (0x10000)\n");
    Outcome r = run({"vtr", "slave", "get", "64"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ku_vtrslave_get failed"), std::string::npos) << r.err;
}

} // namespace
