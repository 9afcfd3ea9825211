// zorctl check against a virtual board: every service works on a clean
// board, each fault makes its own service's row fail, and the board, its
// stored files and the user's options file are the same afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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

// A missing file gives nullopt and an empty one an empty string, so a comparison also notices a
// file that was created or deleted.
std::optional<std::string> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each row's result word by service.
std::map<std::string, std::string> results_of(const Outcome &r)
{
    // A service listed twice would leave one entry, the later one, so the map's size counts
    // distinct services. Malformed JSON or a missing key throws and fails the test.
    std::map<std::string, std::string> results;
    const json doc = json::parse(r.out);
    for (const json &row : doc.at("checks"))
        results[row.at("service").get<std::string>()] = row.at("result").get<std::string>();
    return results;
}

class ZorctlCheck : public testing::Test {
protected:
    void SetUp() override
    {
        // Kept as an optional, so that TearDown can tell a HOME that was unset from an empty one.
        // The copy is needed because setenv may invalidate getenv's pointer.
        if (const char *home = std::getenv("HOME"))
            old_home_ = home;
        home_ = sim.path() + "/home";
        // The folder has to exist before the options file is written into it.
        std::filesystem::create_directory(home_);
        // zorctl runs inside this process, so changing the environment here is enough for it to
        // find this HOME.
        setenv("HOME", home_.c_str(), 1);
        // The user's options file, which the check must leave alone.
        std::ofstream(home_ + "/.zor.rc") << "[card0]\n250=7\n63=4\n";
        // A small frame memory, compared whole; an output mode the check can
        // bring back.
        sim.add_node("belmar", 0, {{"video", "on"}, {"frames", "8"}, {"devmode", "1"}});
    }
    void TearDown() override
    {
        if (old_home_)
            setenv("HOME", old_home_->c_str(), 1);
        else
            unsetenv("HOME");
    }

    // What a check must not change: the board's state as zorctl shows it,
    // the files the board keeps its options, jacks, keys and frames in, and
    // the user's options file.
    std::vector<std::optional<std::string>> snapshot()
    {
        // Two snapshots match entry by entry, so the order of commands and files must stay fixed.
        std::vector<std::optional<std::string>> s;
        for (std::vector<const char *> args : {std::vector<const char *>{"status"},
                                               {"option", "get", "63"},
                                               {"option", "get", "33"},
                                               {"option", "get", "64"},
                                               {"option", "get", "66"},
                                               {"key", "readback"}}) {
            Outcome r = run(args);
            // The exit status is part of the entry, so a command that fails before the check, such
            // as a readback without a key, must fail in the same way after it.
            s.push_back(std::to_string(r.status) + "\n" + r.out);
        }
        // The files are read directly as well, because the commands above do not show the contents
        // of the frame memory.
        const std::string node = sim.node_dir("belmar", 0);
        for (const char *file : {"options.img", "jacks.img", "security.img", "frames.img"})
            s.push_back(file_bytes(node + "/" + file));
        s.push_back(file_bytes(home_ + "/.zor.rc"));
        return s;
    }

    zorsim::testing::SimDir sim;
    std::string home_;
    std::optional<std::string> old_home_;
};

TEST_F(ZorctlCheck, EveryServiceWorksOnACleanBoard)
{
    Outcome r = run({"check", "--json"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // Services not named here must work; a new service that is skipped on a clean board needs an
    // entry, and the counts below must change with it.
    const std::map<std::string, std::string> skipped_on_purpose{
        {"stored options", "skipped"}, // the board stores no value yet
        {"look-up table", "skipped"},
        {"content key", "skipped"},
        {"deck transport", "skipped"},
    };
    const std::map<std::string, std::string> results = results_of(r);
    // 22 that work and 4 that are skipped.
    EXPECT_EQ(results.size(), 26u);
    for (const auto &[service, result] : results) {
        auto expected = skipped_on_purpose.find(service);
        EXPECT_EQ(result, expected == skipped_on_purpose.end() ? "works" : expected->second) << service;
    }
    const json summary = json::parse(r.out).at("summary");
    EXPECT_EQ(summary.at("works"), 22);
    EXPECT_EQ(summary.at("skipped"), 4);
    EXPECT_EQ(summary.at("passed"), true);
}

TEST_F(ZorctlCheck, TheTextTableHasARowPerServiceInAlignedColumns)
{
    Outcome r = run({"check"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 28u) << r.out; // heading, 26 rows, summary
    // The heading gives the column positions, so the test does not depend on fixed widths.
    const size_t tried = lines[0].find("Tried"), result = lines[0].find("Result");
    ASSERT_NE(result, std::string::npos);
    // "status" has 6 letters, so tried - 6 spaces fill the row up to where the Tried column
    // starts.
    EXPECT_EQ(lines[1].substr(0, tried), std::string("status").append(tried - 6, ' '));
    // Runs from the first row to the one before the summary. Looking for the word exactly at the
    // Result column is what proves the alignment.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].compare(result, 5, "works") == 0 || lines[i].compare(result, 7, "skipped") == 0)
            << lines[i];
    EXPECT_EQ(lines.back(), "22 works, 0 refused, 0 wrong, 0 not supported, 4 skipped");
}

TEST_F(ZorctlCheck, EachFaultFailsTheRowOfItsService)
{
    // One fault at a time: key and value go into the board's settings, and the named service must
    // then show the given result. Other rows are not looked at, so a fault may show up in them
    // too.
    struct Case {
        const char *key;
        const char *value;
        const char *service;
        const char *result;
        const char *reset = nullptr; // the board keeps the value: put back its default
    };
    const Case cases[] = {
        {"fail_request", "21:79", "status", "refused"},
        {"fail_request", "108:79", "hardware verify", "refused"},
        {"fail_request", "64:79", "raster", "refused"},
        {"fail_request", "99:79", "monitor info", "refused"},
        {"fail_request", "100:79", "timecode", "refused"},
        {"rtc_wrong_time", "on", "real-time clock", "refused", "off"},
        {"fail_option", "63:79", "options", "refused"},
        {"fail_request", "81:79", "option menu", "refused"},
        {"fail_option", "68:79", "video mode", "refused"},
        {"fail_option", "64:79", "sync", "refused"},
        {"fail_request", "23:79", "output", "refused"},
        {"fail_request", "41:79", "memory points", "refused"},
        {"fail_request", "159:79", "channel resources", "refused"},
        {"fail_request", "160:79", "peripheral", "refused"},
        {"fail_request", "16:79", "frame timing", "refused"},
        {"fail_request", "77:79", "DMA", "refused"},
        {"fail_request", "95:79", "capture", "refused"},
        {"fail_request", "102:79", "jacks", "refused"},
        {"security.random_fail", "2", "security", "refused"},
        {"fail_request", "26:79", "deck status", "refused"},
        {"fail_request", "93:79", "slave display list", "refused"},
        // A board without the service is not at fault.
        {"security", "off", "security", "not supported"},
    };
    for (const Case &c : cases) {
        // The loop shares one test, so the trace names the case that a failure belongs to.
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        sim.set("belmar", 0, c.key, c.value);
        Outcome r = run({"check", "--json"});
        // Every fault has to be gone before the next case, or that case would run with two of
        // them.
        if (c.reset != nullptr)
            sim.set("belmar", 0, c.key, c.reset);
        else
            sim.unset("belmar", 0, c.key);
        // A service that the board does not have leaves the exit status at 0; a refused one makes
        // it 1.
        EXPECT_EQ(r.status, std::string(c.result) == "not supported" ? 0 : 1) << r.out;
        EXPECT_EQ(results_of(r)[c.service], c.result) << r.out;
    }
}

TEST_F(ZorctlCheck, ARefusalShowsTheLibrarysErrorText)
{
    // The same fault as in the peripheral row above.
    sim.set("belmar", 0, "fail_request", "160:79");
    Outcome r = run({"check"});
    EXPECT_EQ(r.status, 1);
    const std::string text = ku_geterrortext(KU_ERROR_DRIVER_RESOURCES);
    // The row names the library call that failed and quotes its text. This is part of the report,
    // so it goes to standard output and standard error stays empty.
    EXPECT_NE(r.out.find("refused: ku_periph_get: '" + text + "'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(ZorctlCheck, TheBoardAndTheOptionsFileAreAsBefore)
{
    // Settings that differ from the check's own choices.
    ASSERT_EQ(run({"mode", "NTSC"}).status, 0);
    // Differs from the 4 that the user's options file holds for option 63.
    ASSERT_EQ(run({"option", "set", "63", "6"}).status, 0);
    ASSERT_EQ(run({"points", "2", "6"}).status, 0);
    ASSERT_EQ(run({"goto", "5"}).status, 0);
    // Bytes of its own in the last frame, where the DMA check works.
    uint32_t framesize = 0;
    // The offset of the last frame depends on the frame size, which is asked from the simulated
    // board itself.
    sim.with_board("belmar", 0, [&](zorsim::Board &b) { framesize = b.video()->framesize(); });
    const std::string pattern = sim.path() + "/pattern.bin";
    // The temporary stream closes at the end of this statement, so all 8192 bytes are in the file
    // before zorctl reads it.
    std::ofstream(pattern, std::ios::binary) << std::string(8192, '\x5a');
    // The board has 8 frames, so the last has index 7 and starts at 7 times the frame size. The
    // 64-bit product cannot overflow as a 32-bit one could.
    const std::string last = std::to_string(7 * uint64_t{framesize});
    ASSERT_EQ(run({"dma", "write", last.c_str(), pattern.c_str()}).status, 0);
    // Taken after all the settings above, since these are what the check has to bring back.
    const std::vector<std::optional<std::string>> before = snapshot();
    // The temporary HOME of the options file goes under TMPDIR.
    const std::string tmp = sim.path() + "/tmp";
    // An empty folder of its own, so that anything left behind by the check is seen at the end.
    std::filesystem::create_directory(tmp);
    const char *old_tmpdir = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer.
    const std::optional<std::string> kept =
        old_tmpdir ? std::optional<std::string>(old_tmpdir) : std::nullopt;
    setenv("TMPDIR", tmp.c_str(), 1);
    // TMPDIR is put back before the first assertion, because a failed ASSERT leaves the test at
    // once.
    Outcome r = run({"check"});
    if (kept)
        setenv("TMPDIR", kept->c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(snapshot(), before);
    // The check runs in this process, so a HOME it left changed would show here.
    EXPECT_EQ(std::getenv("HOME"), home_);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(ZorctlCheck, StoredValuesAreSavedAgainOnlyWhereTheDriverKeepsThem)
{
    // On a clean board the stored options row is skipped; one saved value gives the check
    // something to work on.
    ASSERT_EQ(run({"option", "save", "63", "6"}).status, 0);
    Outcome r = run({"check", "--json"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(results_of(r)["stored options"], "works");
    // load reads the stored value, so this shows that the 6 survived the check.
    Outcome stored = run({"option", "load", "63"});
    EXPECT_EQ(stored.out, "63=6\n");

    // Without the driver's store the options files are the store: the check
    // writes neither the user's nor the system's.
    sim.set("belmar", 0, "option_store", "off");
    const std::string system_file = sim.path() + "/etc/zor.rc";
    // Either file may be missing; then it has to be missing afterwards too.
    const std::optional<std::string> user_before = file_bytes(home_ + "/.zor.rc");
    const std::optional<std::string> system_before = file_bytes(system_file);
    r = run({"check", "--json"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(results_of(r)["stored options"], "skipped");
    EXPECT_EQ(file_bytes(home_ + "/.zor.rc"), user_before);
    EXPECT_EQ(file_bytes(system_file), system_before);
}

TEST_F(ZorctlCheck, AKeyIsLoadedOnlyWhenAsked)
{
    Outcome r = run({"check", "--json", "--keys"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(results_of(r)["content key"], "works");
    Outcome readback = run({"key", "readback"});
    ASSERT_EQ(readback.status, 0) << readback.err;
    // The whole first line is compared, so an id that only begins with 15 would not pass.
    EXPECT_EQ(readback.out.substr(0, readback.out.find('\n')), "Key id:   15");
    EXPECT_NE(readback.out.find("Length:   32 bytes\n"), std::string::npos) << readback.out;

    // Without --keys the board's record stays what it was.
    ASSERT_EQ(run({"check"}).status, 0);
    // The key loaded above is still on the board, and a plain check must leave its record exactly
    // as it was, neither cleared nor replaced.
    EXPECT_EQ(run({"key", "readback"}).out, readback.out);
}

TEST_F(ZorctlCheck, TheDeckMovesOnlyWhenAsked)
{
    Outcome r = run({"check", "--json", "--deck"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(results_of(r)["deck transport"], "works");
    // The board counts requests by code, so a count above zero shows that deck commands were
    // really sent and not just reported.
    EXPECT_GT(sim.stats("belmar", 0).code(OXLINK_REQ_MASTERRAW), 0u);

    // Otherwise the requests of the first run would still be counted below.
    sim.reset_stats("belmar", 0);
    ASSERT_EQ(run({"check"}).status, 0);
    EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_MASTERRAW), 0u);
}

TEST_F(ZorctlCheck, UsageErrorsEndWithStatusTwo)
{
    // Status 2 sets a wrong command line apart from a check that found a fault, which ends with 1.
    EXPECT_EQ(run({"check", "--frobnicate"}).status, 2);
    EXPECT_EQ(run({"check", "extra"}).status, 2);
}

} // namespace
