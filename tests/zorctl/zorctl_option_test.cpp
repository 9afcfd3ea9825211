// zorctl's option verbs, mode, sync and syncout against a virtual board:
// names in, the board's state changed, names out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testing/sim_dir.h"
#include "video/video.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Fixture for the option, mode, sync and syncout verbs. While a test runs, HOME points at the
// simulator's directory, so a lookup there finds the test's files and not the user's. Tests change
// the board through zorctl, then read it back through state(), or through a second zorctl command
// that must give the same value.
class ZorctlOptions : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME has to be copied before setenv(), which may invalidate the pointer from getenv().
        if (const char *home = std::getenv("HOME"))
            old_home_ = home;
        setenv("HOME", sim.path().c_str(), 1);
    }
    void TearDown() override
    {
        // An empty optional means that HOME was not set at all, which is different from an empty
        // value, so it is removed again.
        if (old_home_)
            setenv("HOME", old_home_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {"video", "on"});
        sim.add_node("belmar", 0, settings);
    }
    zorsim::video::VideoState state()
    {
        zorsim::video::VideoState s{};
        sim.with_board("belmar", 0, [&s](zorsim::Board &b) { s = b.video()->state(); });
        return s;
    }

    zorsim::testing::SimDir sim;
    std::optional<std::string> old_home_;
};

TEST_F(ZorctlOptions, ModeSetsTheNamedVideoModeAndStatusShowsIt)
{
    add_board();
    // The audio part is no part of the mode word: 0x0201002b is the same as without AUDIO8CH. It
    // is printed apart and kept in audio_channels.
    Outcome r = run({"mode", "SMPTE274/24P/RGBA/10B/AUDIO8CH"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Video mode:   SMPTE274/24P/RGBA/10B (0x0201002b), audio 8 channels of 32 bits\n");
    EXPECT_EQ(state().mode, 0x0201002Bu);
    EXPECT_EQ(state().audio_channels, 8u);
    Outcome status = run({"status"});
    EXPECT_NE(status.out.find("Video mode:   SMPTE274/24P/RGBA/10B (0x0201002b)\n"), std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("Frame rate:   24.000 Hz\n"), std::string::npos) << status.out;
}

TEST_F(ZorctlOptions, NamesTheBoardCannotTakeFail)
{
    struct Case {
        std::vector<const char *> args;
        int status;
        const char *err;
    };
    // NTSC/RGBA is the one row that must succeed. It shows that an unusual format is accepted, so
    // the failing rows are refused for their own reasons.
    const Case cases[] = {
        {{"mode", "NOSUCHMODE"}, 1, "zorctl: unknown video mode: 'NOSUCHMODE'\n"},
        {{"mode", "NTSC/RGBA"}, 0, ""},
        {{"mode", "SMPTE296/25P"}, 1, "zorctl: ku_videomode failed: '"}, // a raster the board has not
        {{"sync", "hvttl", "sideways"}, 1, "zorctl: unknown sync mode: 'hvttl sideways'\n"},
        {{"syncout", "bilevel", "99"}, 1, "zorctl: unknown sync output: 'bilevel 99'\n"},
        {{"option", "get", "-3"}, 2, ""},
        {{"option", "set", "5", "seven"}, 2, ""},
        {{"option", "file", "read"}, 2, "zorctl: give CODE, --set, or both"},
    };
    add_board();
    for (const Case &c : cases) {
        Outcome r = run(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty err matches anything, so such rows check the status alone. For usage errors the
        // message may stand anywhere in the output; for other failures it must come first.
        EXPECT_TRUE(r.err.starts_with(c.err) || (c.status == 2 && r.err.find(c.err) != std::string::npos))
            << r.err;
    }
}

TEST_F(ZorctlOptions, SyncAndSyncOutputGoInAndComeOutByName)
{
    add_board();
    Outcome r = run({"sync", "hvttl", "hrvr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hvttl hrvr (0x00030009)\n");
    EXPECT_EQ(state().sync, 0x00030009u);
    // 4.7 is kept as 47 tenths, which is the 0x2f in the upper half of 0x002f1001.
    r = run({"syncout", "bilevel", "main", "4.7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bilevel main 4.7v (0x002f1001)\n");
    EXPECT_EQ(state().syncout, 0x002F1001u);
    // Option 64 reads the value that the sync verb set, and option get adds its name because the
    // value has one.
    r = run({"--json", "option", "get", "64"});
    EXPECT_EQ(json::parse(r.out), json({{"option", 64}, {"value", 0x30009}, {"name", "hvttl hrvr"}}));
}

TEST_F(ZorctlOptions, OptionsAreSetReadSavedAndLoaded)
{
    add_board();
    // A negative value is allowed here, though a negative option code is a usage error.
    EXPECT_EQ(run({"option", "set", "300", "-5"}).out, "300=-5\n");
    EXPECT_EQ(run({"option", "get", "300"}).out, "300=-5\n");
    // Values may be given in hex but are printed in decimal, so 0x10 shows as 16.
    EXPECT_EQ(run({"option", "save", "300", "0x10"}).out, "300=16\n");
    EXPECT_EQ(run({"option", "load", "300"}).out, "300=16\n");
    Outcome missing = run({"option", "load", "301"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("zorctl: ku_option_load failed: '")) << missing.err;
}

TEST_F(ZorctlOptions, WithoutStoredValuesTheOptionsFileKeepsThem)
{
    // With the board's own store off, option save has to fall back to the options file. The save
    // and the file write below must end up in the same section of that file, and option load must
    // find the value there too.
    add_board({{"option_store", "off"}});
    ASSERT_EQ(run({"option", "save", "5", "7"}).status, 0);
    ASSERT_EQ(run({"option", "file", "write", "6", "1"}).status, 0);
    std::ifstream in(sim.path() + "/etc/zor.rc");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "[card0]\n5=7\n6=1\n");
    EXPECT_EQ(run({"option", "load", "5"}).out, "5=7\n");
    EXPECT_EQ(run({"option", "file", "read", "6"}).out, "6=1\n");
    Outcome absent = run({"option", "file", "read", "8"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "zorctl: option 8: not in the options files\n");
    // Without a code, --set applies the values in the file to the board. Option 6 had so far been
    // written to the file alone, so reading 1 from the board below shows that it was carried over.
    ASSERT_EQ(run({"option", "file", "read", "--set"}).status, 0);
    EXPECT_EQ(run({"option", "get", "6"}).out, "6=1\n");
}

TEST_F(ZorctlOptions, TheMenuListsEveryEntry)
{
    add_board();
    Outcome r = run({"option", "menu"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("0.0.0  Video\n0.0.1  Video mode           0x00000028 (mask 0x00001fff)\n"))
        << r.out;
    EXPECT_NE(r.out.find("2.0.2  Sync output"), std::string::npos) << r.out;
    json doc = json::parse(run({"--json", "option", "menu"}).out);
    EXPECT_EQ(doc["entries"].size(), 12u);
    EXPECT_EQ(doc["entries"][1]["text"], "Video mode");
}

} // namespace
