// The updater and zorfw as operators run them: real binaries, simulated
// boards behind the preloaded interposer.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "../support/test_names.h"
#include "../zorbootstrap/updater_support.h"
#include "child_process.h"
#include "testing/sim_dir.h"

using zor::test::Bytes;
using zor::test::Child;
using zor::test::Finished;
using zor::test::OpenWatch;
using zor::test::ScratchDir;

namespace {

const std::string banner = "zorbootstrap 5.0.0.7 - Belmar2 firmware updater\n\n";

class Updater : public testing::Test {
protected:
    void SetUp() override
    {
        // The serial has to differ from 999 and 77, which the tests below use as serials of no
        // board.
        sim.add_node("belmar", 0, {{"devtype", "28"}, {"serial", "1234"}, {"query.81", "0x01020616"}});
    }

    // Child lets these entries replace inherited ones of the same name, so a preset LD_PRELOAD or
    // ZORSIM_DIR does not leak into the run. verify_asan_link_order=0 is needed because the
    // preloaded library comes ahead of the AddressSanitizer runtime, which would otherwise refuse
    // to start.
    std::vector<std::string> env() const
    {
        return {"ZORSIM_DIR=" + sim.path(), "LD_PRELOAD=" ZORSIM_PRELOAD,
                "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
    }
    // The whole input is written before any output is read, so keep it short enough to fit the
    // pipe.
    Finished updater(std::vector<std::string> args, const std::string &input = "")
    {
        args.insert(args.begin(), ZORBOOTSTRAP_BIN);
        return zor::test::run(args, env(), input);
    }
    Finished zorfw(std::vector<std::string> args)
    {
        args.insert(args.begin(), ZORFW_BIN);
        return zor::test::run(args, env());
    }
    // Reading the watch empties its queue, so a call answers for the time since the previous one.
    // The watch must exist before the program starts, or its opens go unseen.
    bool board_reached(OpenWatch &watch)
    {
        std::vector<std::string> names = watch.opened();
        return std::find(names.begin(), names.end(), "board.conf") != names.end();
    }

    zorsim::testing::SimDir sim;
    ScratchDir dir;
};

TEST_F(Updater, DumpsAContainerThatZorfwAccepts)
{
    std::string out = dir.file("out.bin");
    Finished dump = updater({"-w", out});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, banner);
    EXPECT_EQ(dump.err, "");

    Finished verify = zorfw({"verify", out});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    Finished list = zorfw({"list", out});
    EXPECT_EQ(list.status, 0);
    // One heading line and one line per entry, so six lines mean five images.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 6) << list.out;
    EXPECT_EQ(list.out.find("bad"), std::string::npos) << list.out;
}

TEST_F(Updater, RefusesAContainerWithOneChangedByteBeforeTouchingABoard)
{
    std::string good = dir.file("good.bin");
    ASSERT_EQ(updater({"-w", good}).status, 0);
    Bytes bytes = zor::test::read_bytes(good);
    bytes[bytes.size() - 1000] ^= 0x04; // inside the last image
    std::string changed = dir.file("changed.bin");
    zor::test::write_bytes(changed, bytes);

    // Created after the dump above, so that files opened by that run do not count.
    OpenWatch watch(sim.node_dir("belmar", 0));
    Finished refused = updater({"-r", changed, "-a"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, banner + "\n");
    EXPECT_EQ(refused.err, "Cannot use upgrade configuration file " + changed + ": '" +
                               ku_geterrortext(KU_ERROR_CHECKWORD) + "'\n");
    EXPECT_FALSE(board_reached(watch));

    Finished verify = zorfw({"verify", changed});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find("checksum"), std::string::npos) << verify.out;

    // The same run with the good container does reach the board (which
    // has another serial, so it is left alone).
    Finished accepted = updater({"-r", good, "-s", "999"});
    EXPECT_EQ(accepted.status, 4) << accepted.err;
    EXPECT_EQ(accepted.out, banner + "\nNo board found.\n\n\n");
    // The earlier check drained the watch, so a true here comes from the second run. It also shows
    // that the watch does notice a board being reached, which gives the earlier false its meaning.
    EXPECT_TRUE(board_reached(watch));
}

struct RunCase {
    const char *what;
    std::vector<std::string> args; // "{dir}/" stands for the scratch folder
    std::string out;               // after the banner
    int status;
    bool reaches_board;
};

// Names the case in test listings.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.what; }

// Has to stay above run_cases: both are initialised at run time in the order of their definitions,
// and the cases copy this text.
const std::string usage = " Options:\n"
                          " -a               : Update all cards without interaction.\n"
                          " -f               : Force update of all chips (ignore version check).\n"
                          " -w <filename>    : Dump upgrade configuration to file.\n"
                          " -r <filename>    : Use upgrade configuration file.\n"
                          " -s <#>           : Program card with serial <#>.\n"
                          " -c <#>           : Program card with id <#>.\n"
                          "\n";

// Status 2 is a usage error, 1 a file that cannot be read or written, 4 no matching board. Card id
// 9 is expected to be turned down without opening the board, while a serial has to be looked up
// there. 4294967297 is 2^32 + 1, which would pass as 1 if it were cut to 32 bits.
const RunCase run_cases[] = {
    {"usage error", {"-x"}, usage, 2, false},
    {"usage error beats a failed load", {"-r", "{dir}/missing.bin", "-x"}, usage, 2, false},
    {"missing container", {"-r", "{dir}/missing.bin"}, "\n", 1, false},
    {"dump that cannot be written",
     {"-w", "{dir}/missing/out.bin"},
     std::string("Dump failed: '") + ku_geterrortext(KU_ERROR_FILEWRITE) + "'\n\n",
     1,
     false},
    {"card id above seven", {"-c", "9"}, "\nNo board found.\n\n\n", 4, false},
    {"serial of no board", {"-s", "77"}, "\nNo board found.\n\n\n", 4, true},
    {"card id with a typo", {"-c", "0x"}, usage, 2, false},
    {"card id that is no number", {"-c", "x"}, usage, 2, false},
    {"serial past 32 bits", {"-s", "4294967297"}, usage, 2, false},
};

// Updater already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UpdaterRun : public Updater, public testing::WithParamInterface<RunCase> {};

TEST_P(UpdaterRun, PrintsAndEndsAsOperatorsAndScriptsExpect)
{
    const RunCase &c = GetParam();
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        // The scratch folder is known only at run time, hence the placeholder. The six characters
        // replaced include the slash, so dir.file("") has to supply it.
        if (size_t at = arg.find("{dir}/"); at != std::string::npos)
            arg.replace(at, 6, dir.file(""));
        args.push_back(arg);
    }
    OpenWatch watch(sim.node_dir("belmar", 0));
    Finished done = updater(args);
    EXPECT_EQ(done.out, banner + c.out);
    EXPECT_EQ(done.status, c.status);
    EXPECT_EQ(board_reached(watch), c.reaches_board);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UpdaterRun, testing::ValuesIn(run_cases),
                         zor::test_names::NamedByWhat());

TEST_F(Updater, KeepsWaitingForTheAnswerThroughInterruptAndTerminate)
{
    Child child({ZORBOOTSTRAP_BIN}, env());
    // Waiting for the prompt makes the signals arrive while the updater waits for its answer and
    // not during its start. The test stops here if the prompt does not come, as the rest would
    // prove nothing.
    ASSERT_TRUE(child.wait_for_output("and 'Enter' to abort:"));
    ::kill(child.pid(), SIGINT);
    ::kill(child.pid(), SIGTERM);
    child.write_input("n\n");
    Finished done = child.finish();
    // A signal that ended the child would show here, and status would stay at -1.
    EXPECT_EQ(done.signal, 0);
    EXPECT_EQ(done.status, 0);
    EXPECT_NE(done.out.find("\nUpdate aborted\n"), std::string::npos) << done.out;
}

} // namespace
