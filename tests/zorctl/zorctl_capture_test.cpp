// zorctl capture in-process against a virtual board: the files it writes,
// what it says, and what it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/sim_dir.h"
#include "zorctl_run.h"

namespace {

using zorctl_test::Outcome;
using zorctl_test::run;

class ZorctlCapture : public testing::Test {
protected:
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        // The defaults go in front so that a test's own settings follow them and win: PAL, then
        // SMPTE274/29I, gives a 1920 wide picture.
        settings.insert(settings.begin(), {{"video", "on"}, {"videomode", "PAL"}});
        sim.add_node("belmar", 0, settings);
    }

    std::string file(const std::string &name) const { return (dir / name).string(); }

    static std::string contents(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    zorsim::testing::SimDir sim;
    // Initialised from sim, so it must stay declared after it.
    std::filesystem::path dir = std::filesystem::path(sim.path());
};

TEST_F(ZorctlCapture, WritesY4mFramesOneAfterTheOther)
{
    add_board();
    const std::string path = file("bars.y4m");
    const Outcome o = run({"capture", "-o", path.c_str(), "--frames", "3"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Captured 3 frames of 720 x 576, BT.601 video range, into " + path + "\n");
    const std::string y4m = contents(path);
    const std::string header = "YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C422 XCOLORRANGE=LIMITED\n";
    // Fatal, like the size check below, because the later offsets rely on both.
    ASSERT_TRUE(y4m.starts_with(header));
    // "FRAME\n" is 6 bytes; 4:2:2 takes two bytes a pixel, 829440 for the picture, so 829446 in
    // all.
    const size_t frame = 6 + 720 * 576 * 2;
    ASSERT_EQ(y4m.size(), header.size() + 3 * frame);
    // The third marker sits exactly two whole frames after the file header.
    EXPECT_EQ(y4m.substr(header.size() + 2 * frame, 6), "FRAME\n");
    // White bar: Y 180; the frames differ in the moving mark.
    EXPECT_EQ(static_cast<uint8_t>(y4m[header.size() + 6]), 180);
    EXPECT_NE(y4m.substr(header.size(), frame), y4m.substr(header.size() + frame, frame));
}

TEST_F(ZorctlCapture, SaysWhatItWroteAsJson)
{
    add_board({{"videomode", "SMPTE274/29I"}});
    const std::string path = file("bars.raw");
    // Without --frames one frame is written.
    const Outcome o = run({"--json", "capture", "-o", path.c_str()});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto doc = nlohmann::json::parse(o.out);
    EXPECT_EQ(doc["file"], path);
    EXPECT_EQ(doc["frames"], 1);
    EXPECT_EQ(doc["xsize"], 1920);
    EXPECT_EQ(doc["matrixtype"], KU_MATRIX_BT709_VIDEO);
    // A .raw file has no header: 1920 x 1080 x 2 is 4147200 bytes.
    EXPECT_EQ(contents(path).size(), 1920u * 1080 * 2);
}

TEST_F(ZorctlCapture, ConvertsWhatTheBoardDeliversAsRgb)
{
    add_board({{"matrixtype", "1"}});
    const std::string path = file("bars.raw");
    const Outcome o = run({"capture", "-o", path.c_str()});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string raw = contents(path);
    ASSERT_EQ(raw.size(), 720u * 576 * 2);
    // The white bar (RGB 191) by the board's row: Y 180 - 16 = (220 x 191) >> 8.
    EXPECT_EQ(static_cast<uint8_t>(raw[1]), ((66 + 129 + 25) * 191 >> 8) + 16);
    // White has no colour, so its chroma is the neutral 128.
    EXPECT_EQ(static_cast<uint8_t>(raw[0]), 128);
}

struct Refusal {
    const char *name;
    zorsim::testing::KeyValues settings;
    std::vector<std::string> args;
    int status;
    // Only a part of the message: it is searched for, not compared whole. Status 1 stands for a
    // capture that failed, 2 for a command line that was wrong.
    const char *err;
};

TEST_F(ZorctlCapture, RefusesWhatItCannotWrite)
{
    // The first row needs iomatrixtype as well, since matrixtype alone is converted, as the test
    // above shows.
    const Refusal refusals[] = {
        {"an RGB picture",
         {{"matrixtype", "1"}, {"iomatrixtype", "1"}},
         {"capture", "-o", "x.y4m"},
         1,
         "zorctl: the board delivers RGB full range; set its I/O matrix to a YCbCr type\n"},
        {"a failed capture",
         {{"fail_request", "95:41"}},
         {"capture", "-o", "x.y4m"},
         1,
         "zorctl: ku_captureex failed: '"},
        {"several frames in a png",
         {},
         {"capture", "-o", "x.png", "--frames", "2"},
         2,
         "a .png file holds one frame"},
        {"another kind of file", {}, {"capture", "-o", "x.mp4"}, 2, "-o"},
        {"no file", {}, {"capture"}, 2, "--output"},
    };
    for (const Refusal &r : refusals) {
        // Each row gets a new board, so that settings such as fail_request do not carry over to
        // the next.
        sim.remove_node("belmar", 0);
        add_board(r.settings);
        std::vector<std::string> args = r.args;
        // The third argument is the file name; it moves into the test's own folder. Only the row
        // without a file is shorter.
        if (args.size() > 2)
            args[2] = file(args[2]);
        // These pointers lead into args, which must not change until run returns.
        std::vector<const char *> argv;
        for (const std::string &a : args)
            argv.push_back(a.c_str());
        const Outcome o = run(argv);
        EXPECT_EQ(o.status, r.status) << r.name << ": " << o.err;
        EXPECT_NE(o.err.find(r.err), std::string::npos) << r.name << ": " << o.err;
        EXPECT_EQ(o.out, "") << r.name;
    }
}

} // namespace
