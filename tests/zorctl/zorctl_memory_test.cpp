// zorctl dma, vsync and lut against a virtual board with frame memory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testing/sim_dir.h"
#include "video/video.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Fixture for dma, vsync and lut. Every test starts with the same board of four frames, and its
// files live in the simulator's own directory. Tests write input with write_file(), run zorctl,
// and compare the result with read_file() or with what the board itself reports through
// with_board().
class ZorctlMemory : public testing::Test {
protected:
    void SetUp() override
    {
        sim.add_node("belmar", 0, {{"video", "on"}, {"frames", "4"}, {"request_ns", "0"}});
    }

    std::string path(const char *name) const { return sim.path() + "/" + name; }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // zorctl opens it.
    void write_file(const std::string &p, const std::string &bytes) const
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads the whole file unchanged. A file that cannot be opened gives an empty string, so
    // compare against known contents or a known size.
    std::string read_file(const std::string &p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    zorsim::testing::SimDir sim;
};

TEST_F(ZorctlMemory, WhatDmaWriteSendsDmaReadBringsBack)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(1);
    std::string bytes(10000, '\0');
    for (char &c : bytes)
        c = static_cast<char>(gen());
    write_file(path("out.bin"), bytes);
    const std::string out = path("out.bin"), back = path("back.bin");
    Outcome w = run({"dma", "write", "0x1000", out.c_str()});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "wrote 10000 bytes to board offset 0x1000 from '" + out + "'\n");
    // 4096 is 0x1000, so this reads from the place just written and also covers offsets in
    // decimal. The size must be given, because without it one frame is read.
    Outcome r = run({"dma", "read", "4096", back.c_str(), "--size", "10000", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out),
              json({{"direction", "read"}, {"offset", 4096}, {"size", 10000}, {"file", back}}));
    EXPECT_EQ(read_file(back), bytes);
}

TEST_F(ZorctlMemory, DmaReadTakesOneFrameByDefaultAndReportsFaults)
{
    const std::string back = path("frame.bin");
    Outcome r = run({"dma", "read", "0", back.c_str()});
    ASSERT_EQ(r.status, 0) << r.err;
    uint32_t framesize = 0;
    // The expected size comes from the board, so the test holds for whatever raster it starts
    // with.
    sim.with_board("belmar", 0, [&framesize](zorsim::Board &b) { framesize = b.video()->framesize(); });
    EXPECT_EQ(read_file(back).size(), framesize);

    // The offset is well formed but lies beyond the board's memory, so the transfer itself fails
    // with status 1. The bare 0x further down is not a number at all and gives status 2.
    Outcome far = run({"dma", "read", "0xFFFFFFFFFF", back.c_str(), "--size", "16"});
    EXPECT_EQ(far.status, 1);
    EXPECT_EQ(far.err, "zorctl: ku_memory_dmax failed: 'KU_ERROR_DRIVER_MEMORY. Driver memory error.'\n");
    Outcome missing = run({"dma", "write", "0", path("missing.bin").c_str()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    Outcome bad = run({"dma", "write", "0x", back.c_str()});
    EXPECT_EQ(bad.status, 2);
}

TEST_F(ZorctlMemory, VsyncShowsTheNextFramesOneTickApart)
{
    Outcome o = run({"vsync", "3", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const json frames = json::parse(o.out)["frames"];
    ASSERT_EQ(frames.size(), 3u);
    uint32_t framesize = 0;
    sim.with_board("belmar", 0, [&framesize](zorsim::Board &b) { framesize = b.video()->framesize(); });
    for (size_t i = 0; i < 3; ++i) {
        const uint64_t tick = frames[i]["tick"];
        EXPECT_EQ(tick, frames[0]["tick"].get<uint64_t>() + i);
        // Four frames are used in turn: tick 5 falls on frame 1, whose address is one frame size.
        // Comparing ticks with the first one keeps the test free of the tick at which it happens
        // to start.
        EXPECT_EQ(frames[i]["frame"].get<uint64_t>(), tick % 4);
        EXPECT_EQ(frames[i]["address"].get<uint64_t>(), tick % 4 * framesize);
    }
}

TEST_F(ZorctlMemory, LutLoadTakesATextTableAndRefusesAShortOne)
{
    std::string text = "# ramp\n";
    // Writes 0 to 1023, sixteen to a line, below a comment line that must not count as a value.
    for (int i = 0; i < 1024; ++i)
        text += std::to_string(i) + (i % 16 == 15 ? "\n" : " ");
    write_file(path("ramp.txt"), text);
    Outcome o = run({"lut", "load", path("ramp.txt").c_str(), "--table", "2"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "loaded 1024 values into table 2\n");
    std::vector<uint32_t> table;
    // The entries are copied inside the callback, so the check does not rely on the board's own
    // storage afterwards.
    sim.with_board("belmar", 0, [&table](zorsim::Board &b) {
        auto t = b.video()->lut(2);
        table.assign(t.begin(), t.end());
    });
    ASSERT_EQ(table.size(), 1024u);
    // The board holds each value shifted up by 6 bits, so the last one, 1023, is kept as 65472.
    EXPECT_EQ(table[1023], 1023u << 6);

    write_file(path("short.txt"), "1 2 3\n0x10 zz\n");
    Outcome bad = run({"lut", "load", path("short.txt").c_str()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "zorctl: '" + path("short.txt") + "': line 2: not a 32-bit value: 'zz'\n");
    write_file(path("short.txt"), "1 2 3\n");
    bad = run({"lut", "load", path("short.txt").c_str()});
    EXPECT_EQ(bad.err, "zorctl: '" + path("short.txt") + "': holds 3 values, not 1024\n");
}

} // namespace
