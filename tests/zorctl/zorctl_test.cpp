// zorctl's verbs against virtual boards with a video side: what they show
// is what the board holds, as text and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/sim_dir.h"
#include "video/video.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Runs zorctl in-process against simulated boards and compares its exit status, output and error
// text with what the board was set up to hold. A test first adds its boards to the fixture's
// simulator and then calls run, as the tool looks for boards during the run. Text reports are
// checked by the line that starts with a label, JSON reports by parsing the output and reading
// single keys. Expected values that the library can supply, such as error texts, timecode strings
// and raster entries, are taken from the library and not written out here.
std::string tc_text(uint32_t word)
{
    char text[16] = {};
    ku_tc2asc(nullptr, static_cast<int>(word), text, sizeof text);
    return text;
}

// The line of a text report that starts with label.
std::string line_of(const std::string &text, const std::string &label)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(label))
            return line;
    // An empty result makes the comparison fail, since the expected lines are not empty, and the
    // callers print the full text beside it.
    return "";
}

class Zorctl : public testing::Test {
protected:
    // Takes the settings by value, so adding the video entry does not change a shared table such
    // as failure_cases.
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {"video", "on"});
        sim.add_node("belmar", 0, settings);
    }

    // The board's timecode at its tick now, as the driver keeps them.
    std::pair<uint64_t, uint32_t> board_timecode()
    {
        std::pair<uint64_t, uint32_t> now{};
        // Tick and timecode are read inside one callback, and the timecode is asked for the tick
        // just read, so the two belong together.
        sim.with_board("belmar", 0, [&now](zorsim::Board &b) {
            now.first = b.video()->tick();
            now.second = b.video()->timecode_at(now.first);
        });
        return now;
    }

    zorsim::testing::SimDir sim;
};

// One mode per row: what status prints of it.
struct ModeCase {
    const char *videomode;
    const char *mode_line;
    const char *raster_line;
    const char *rate_line;
};

// GoogleTest finds this overload through the type's namespace and prints the mode name for a
// failing case instead of the bytes of four pointers.
void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.videomode; }

class ZorctlStatus : public Zorctl, public testing::WithParamInterface<ModeCase> {};

TEST_P(ZorctlStatus, ShowsTheModeRasterAndRateOfTheBoard)
{
    const ModeCase &c = GetParam();
    add_board({{"videomode", c.videomode}});
    Outcome o = run({"status"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(line_of(o.out, "Video mode:"), c.mode_line) << o.out;
    EXPECT_EQ(line_of(o.out, "Raster:"), c.raster_line) << o.out;
    EXPECT_EQ(line_of(o.out, "Frame rate:"), c.rate_line) << o.out;
}

// The setting names only the raster, while the expected line also carries the pixel format, the
// bit depth and the mode word. Rates are expected with three decimals: 30000/1001 is shown as
// 29.970 and 60000/1001 as 59.940.
const ModeCase mode_cases[] = {
    {"PAL", "Video mode:   PAL/YUV422/8B (0x00000000)", "Raster:       720 x 576, 8 bit, YUV422",
     "Frame rate:   25.000 Hz"},
    {"NTSC", "Video mode:   NTSC/YUV422/8B (0x00000001)", "Raster:       720 x 486, 8 bit, YUV422",
     "Frame rate:   29.970 Hz"},
    {"SMPTE274/59P", "Video mode:   SMPTE274/59P/YUV422/8B (0x00000039)",
     "Raster:       1920 x 1080, 8 bit, YUV422", "Frame rate:   59.940 Hz"},
    {"SMPTE296/60P", "Video mode:   SMPTE296/60P/YUV422/8B (0x00000023)",
     "Raster:       1280 x 720, 8 bit, YUV422", "Frame rate:   60.000 Hz"},
};
INSTANTIATE_TEST_SUITE_P(Modes, ZorctlStatus, testing::ValuesIn(mode_cases), [](const auto &p) {
    // Test names may hold only letters, digits and underscores, so the slashes are dropped:
    // SMPTE274/59P becomes SMPTE27459P. Names must still differ from one another after that.
    std::string name = p.param.videomode;
    std::erase(name, '/');
    return name;
});

TEST_F(Zorctl, StatusShowsPlaybackVtrAndMemoryAsTheBoardHoldsThem)
{
    // The position counts frames at memory_fps: 1499 = 59 * 25 + 24, hence 00:00:59:24. The deck's
    // timecode word holds two decimal digits a byte, so 0x01000211 reads 01:00:02:11. The buffer
    // is 1000 * 4194304 bytes, which is 4096000 KiB or 4000 MiB, so both numbers in the memory
    // line come from the same product.
    add_board({{"position", "1499"},
               {"memory_fps", "25"},
               {"inpoint", "10"},
               {"outpoint", "2000"},
               {"devmode", "2"},
               {"frames", "1000"},
               {"framesize", "4194304"},
               {"master.info", "0x10100"},
               {"master.timecode", "0x01000211"},
               {"master.error", "7"}});
    Outcome o = run({"status"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(line_of(o.out, "Position:"), "Position:     00:00:59:24 (frame 1499)") << o.out;
    EXPECT_EQ(line_of(o.out, "Playback:"), "Playback:     frames 10 to 2000, speed 0/65536") << o.out;
    EXPECT_EQ(line_of(o.out, "Device mode:"), "Device mode:  Live") << o.out;
    EXPECT_EQ(line_of(o.out, "VTR:"), "VTR:          Play Local, timecode 01:00:02:11, error 7") << o.out;
    EXPECT_EQ(line_of(o.out, "Memory:"),
              "Memory:       1000 frames of 1920 x 1080, 4096000 KiB in use of 4000 MiB, with audio")
        << o.out;
}

TEST_F(Zorctl, StatusAsJsonHoldsTheWholeRecord)
{
    // Position 1500 at 25 frames a second is exactly 60 seconds, 00:01:00:00, although the raster
    // runs at 29.97 Hz: the position follows memory_fps and not the video rate.
    add_board(
        {{"videomode", "SMPTE274/29I"}, {"position", "1500"}, {"memory_fps", "25"}, {"storage_format", "8"}});
    Outcome o = run({"--json", "status"});
    ASSERT_EQ(o.status, 0) << o.err;
    json doc = json::parse(o.out);
    EXPECT_EQ(doc.at("node"), "/dev/belmar0");
    EXPECT_EQ(doc.at("videomodename"), "SMPTE274/29I/YUV422/8B");
    EXPECT_EQ(doc.at("xsize"), 1920);
    EXPECT_EQ(doc.at("video").at("framerate_mHz"), 29970);
    EXPECT_EQ(doc.at("video").at("positiontext"), "00:01:00:00");
    EXPECT_EQ(doc.at("setup").at("mono"), 1);
    EXPECT_EQ(doc.at("setup").at("key"), 0);
    EXPECT_EQ(doc.at("master").at("framerate"), 30);
    EXPECT_EQ(doc.at("master").at("infobits").size(), 4u);
}

TEST_F(Zorctl, TimecodeIsTheOneTheBoardRunsAt)
{
    add_board({{"videomode", "SMPTE274/25P"}, {"timecode_start", "10:00:00:00"}});
    Outcome o = run({"--json", "timecode"});
    ASSERT_EQ(o.status, 0) << o.err;
    json doc = json::parse(o.out);
    // Read after the first run, so the comparison holds only while the board stays on the same
    // tick through both runs of the tool and this read.
    auto [tick, word] = board_timecode();
    EXPECT_EQ(doc.at("tick"), tick);
    EXPECT_EQ(doc.at("received").at("ltc"), tc_text(word));
    EXPECT_EQ(doc.at("sent").at("vitc"), tc_text(word));
    Outcome text = run({"timecode"});
    EXPECT_EQ(line_of(text.out, "LTC"), "LTC                 " + tc_text(word) + "   " + tc_text(word))
        << text.out;
}

// --watch prints a line at each new frame; the board's clock runs on while
// the tool waits, so the lines are consecutive frames.
TEST_F(Zorctl, WatchPrintsEveryFrameUpToItsCount)
{
    add_board({{"videomode", "SMPTE274/25P"}, {"timecode_start", "00:00:59:20"}});
    Outcome o = run({"timecode", "--watch", "--count", "8"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // This must stop the test on a mismatch, because the loop below indexes the eight expected
    // strings by line number.
    ASSERT_EQ(lines.size(), 8u) << o.out;
    const char *expected[] = {"00:00:59:20", "00:00:59:21", "00:00:59:22", "00:00:59:23",
                              "00:00:59:24", "00:01:00:00", "00:01:00:01", "00:01:00:02"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "tick " + std::to_string(i) + "  received LTC " + expected[i] + "  sent LTC " +
                                expected[i]);
}

TEST_F(Zorctl, WatchAsJsonIsOneDocumentALine)
{
    add_board({{"videomode", "SMPTE274/29P"}});
    Outcome o = run({"timecode", "--watch", "--count", "3", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream in(o.out);
    // Serves as the expected tick and as the line count, so the check after the loop fails when
    // fewer or more than three lines came, including none.
    uint64_t expected_tick = 0;
    for (std::string line; std::getline(in, line); ++expected_tick)
        EXPECT_EQ(json::parse(line).at("tick"), expected_tick) << line;
    EXPECT_EQ(expected_tick, 3u);
}

TEST_F(Zorctl, ClockIsTheHostsTimeWhenItIsValid)
{
    add_board();
    Outcome o = run({"--json", "clock"});
    ASSERT_EQ(o.status, 0) << o.err;
    json doc = json::parse(o.out);
    EXPECT_EQ(doc.at("valid"), true);
    const int year = doc.at("year");
    EXPECT_GE(year, 2024);
    EXPECT_LE(doc.at("month").get<int>(), 12);
    Outcome text = run({"clock"});
    // rfind limited to position 0 tests for a prefix, here the year and a dash.
    EXPECT_EQ(text.out.rfind(std::to_string(year) + "-", 0), 0u) << text.out;
}

TEST_F(Zorctl, ClockNotSetIsShownAndFails)
{
    add_board({{"rtc_wrong_time", "on"}});
    // The call fails but the clock is still printed, so each form is checked for status 1, the
    // error text on err and a report on out. The JSON form marks the time with valid set to false.
    for (bool as_json : {false, true}) {
        Outcome o = as_json ? run({"clock", "--json"}) : run({"clock"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, std::string("zorctl: ku_realtimeclock failed: '") +
                             ku_geterrortext(KU_ERROR_WRONG_TIME) + "'\n");
        if (as_json)
            EXPECT_EQ(json::parse(o.out).at("valid"), false) << o.out;
        else
            EXPECT_NE(o.out.find("(weekday "), std::string::npos) << o.out;
    }
}

TEST_F(Zorctl, RasterShowsOneEntryOrTheWholeTable)
{
    add_board();
    RM_HEAD entry{};
    int count = 0;
    {
        // The library reads the same entry directly to supply the expected values, and the handle
        // is closed before the tool opens the board.
        ku_handle *ku = nullptr;
        ASSERT_EQ(ku_openex(&ku, const_cast<char *>("PCI,card:0"), 1, 0, 0, 0), KU_OK);
        ASSERT_EQ(ku_raster_status(ku, 2, &entry, sizeof entry, &count, 0), KU_OK);
        ku_close(ku);
    }
    ASSERT_GT(count, 2);
    Outcome one = run({"--json", "raster", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    json doc = json::parse(one.out);
    EXPECT_EQ(doc.at("name"), entry.name);
    EXPECT_EQ(doc.at("lines"), entry.lines);
    EXPECT_EQ(doc.at("vlen"), json(std::vector<int32_t>(std::begin(entry.vlen), std::end(entry.vlen))));
    Outcome text = run({"raster", "2"});
    EXPECT_EQ(line_of(text.out, "name"), std::string("name         ") + entry.name) << text.out;

    Outcome all = run({"raster", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const json all_doc = json::parse(all.out);
    const json &rasters = all_doc.at("rasters");
    ASSERT_EQ(rasters.size(), static_cast<size_t>(count));
    EXPECT_EQ(rasters.at(2), doc);
    Outcome table = run({"raster"});
    // One heading line and one line for each entry.
    EXPECT_EQ(static_cast<int>(std::count(table.out.begin(), table.out.end(), '\n')), count + 1) << table.out;

    // Entries run from 0 to count - 1, so count is the first index past the end.
    const std::string beyond = std::to_string(count);
    Outcome none = run({"raster", beyond.c_str()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err, "");
}

TEST_F(Zorctl, ListShowsEveryBoardWithItsVideoMode)
{
    add_board({{"devtype", "28"}, {"serial", "4711"}, {"videomode", "SMPTE296/50P"}});
    // Added without the video setting, so this board has no video mode: the text shows a dash and
    // the JSON leaves the key out.
    sim.add_node("kstl", 0, {{"devtype", "23"}, {"serial", "77"}});
    Outcome o = run({"list"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Card  Device          Type        Serial    Video mode\n"
                     "0     /dev/belmar0    Belmar2     4711      SMPTE296/50P/YUV422/8B\n"
                     "1     /dev/kstl0      OspreyX     77        -\n");
    Outcome j = run({"list", "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    const json &boards = doc.at("boards");
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].at("videomode"), 0x66);
    EXPECT_FALSE(boards[1].contains("videomode"));
}

TEST_F(Zorctl, ListGoesOnPastABoardThatCannotBeOpenedAndFails)
{
    // The busy board keeps its card number and its row, with a dash for the node and the error in
    // place of the other columns. The next card is still listed, and the one failure is enough for
    // status 1.
    sim.add_node("belmar", 0, {{"busy", "1"}});
    sim.add_node("belmar", 1, {{"video", "on"}, {"devtype", "28"}, {"serial", "5"}});
    Outcome o = run({"list"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, std::string("Card  Device          Type        Serial    Video mode\n"
                                 "0     -               ku_openex failed: '") +
                         ku_geterrortext(KU_ERROR_DEVICEINUSE) +
                         "'\n"
                         "1     /dev/belmar1    Belmar2     5         SMPTE274/25I/YUV422/8B\n");
    Outcome j = run({"list", "--json"});
    EXPECT_EQ(j.status, 1);
    const json doc = json::parse(j.out);
    EXPECT_EQ(doc.at("boards").at(0).at("error").at("code"), KU_ERROR_DEVICEINUSE);
    EXPECT_EQ(doc.at("boards").at(1).at("serialnumber"), 5);
}

TEST_F(Zorctl, ListWithoutBoards)
{
    Outcome o = run({"list"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "No board found.\n");
    EXPECT_EQ(json::parse(run({"list", "--json"}).out), json({{"boards", json::array()}}));
}

TEST_F(Zorctl, DeviceChoosesTheBoardByItsNode)
{
    add_board({{"serial", "1"}});
    // PAL gives a width of 720, which tells this board from card 0, whose default raster is 1920
    // wide.
    sim.add_node("belmar", 1, {{"video", "on"}, {"videomode", "PAL"}});
    Outcome by_node = run({"--device", "/dev/belmar1", "--json", "status"});
    ASSERT_EQ(by_node.status, 0) << by_node.err;
    EXPECT_EQ(json::parse(by_node.out).at("card"), 1);
    EXPECT_EQ(json::parse(by_node.out).at("xsize"), 720);
    Outcome by_card = run({"-c", "1", "--json", "status"});
    // Both ways of choosing must lead to the same board, so the whole documents are compared.
    EXPECT_EQ(json::parse(by_card.out), json::parse(by_node.out));
    Outcome nowhere = run({"--device", "/dev/belmar7", "status"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "zorctl: no board at /dev/belmar7\n");
}

// A failing board or request ends with status 1 and the library's text
// of its status.
struct FailureCase {
    const char *what;
    zorsim::testing::KeyValues settings;
    std::vector<const char *> args;
    const char *call;
    int code;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.what; }

class ZorctlFailure : public Zorctl, public testing::WithParamInterface<FailureCase> {};

TEST_P(ZorctlFailure, EndsWithStatus1AndTheErrorText)
{
    const FailureCase &c = GetParam();
    add_board(c.settings);
    for (bool as_json : {false, true}) {
        std::vector<const char *> args = c.args;
        if (as_json)
            args.push_back("--json");
        Outcome o = run(args);
        EXPECT_EQ(o.status, 1);
        // Unlike list and clock, these failures leave nothing on out in either form.
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, std::string("zorctl: ") + c.call + " failed: '" + ku_geterrortext(c.code) + "'\n");
    }
}

// In fail_request the number before the colon names the request to fail and the one after it the
// error it returns, which is why 79 and 41 come back in the last column. NoSuchCard fails because
// only card 0 exists.
const FailureCase failure_cases[] = {
    {"NoSuchCard", {}, {"-c", "3", "status"}, "ku_openex", KU_ERROR_DEVICENOTFOUND},
    {"BusyBoard", {{"busy", "1"}}, {"status"}, "ku_openex", KU_ERROR_DEVICEINUSE},
    {"StatusRequestFails", {{"fail_request", "26:79"}}, {"status"}, "ku_status", 79},
    {"TimecodeRequestFails", {{"fail_request", "100:41"}}, {"timecode"}, "ku_timecode_feedback", 41},
    {"ClockRequestFails", {{"fail_request", "128:41"}}, {"clock"}, "ku_realtimeclock", 41},
    {"RasterRequestFails", {{"fail_request", "64:41"}}, {"raster"}, "ku_raster_status", 41},
};
INSTANTIATE_TEST_SUITE_P(Cases, ZorctlFailure, testing::ValuesIn(failure_cases),
                         [](const auto &p) { return std::string(p.param.what); });

} // namespace
