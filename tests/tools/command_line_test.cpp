// The command lines of zorfw, zorinfo, zorctl and zorsim, run as operators
// run them: the same help, version and usage-error behaviour in all four.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../support/test_names.h"
#include "../zorbootstrap/updater_support.h"
#include "child_process.h"

namespace {

using zor::test::Finished;

// `what` does double duty: it becomes the test's name, and it is the program name expected in the
// help and version texts, so it has to be spelled exactly as the tool prints itself.
struct ToolCase {
    const char *what;
    const char *binary;
    std::vector<std::string> bad_option; // arguments with an option the tool lacks
    std::string bad_option_err;
    std::vector<std::string> bad_value; // arguments with a value the option refuses
    std::string bad_value_err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToolCase; without it a failure would show the raw bytes of the struct.
void PrintTo(const ToolCase &c, std::ostream *os) { *os << c.what; }

// The binary becomes args[0], which Child hands to posix_spawn. That does no PATH search, so it
// must be a path to the program. With no input text, the tool finds its standard input at end of
// file.
Finished run_tool(const char *binary, std::vector<std::string> args)
{
    args.insert(args.begin(), binary);
    return zor::test::run(args);
}

class EveryTool : public testing::TestWithParam<ToolCase> {};

TEST_P(EveryTool, PrintsItsHelpOnStandardOutputAndSucceeds)
{
    for (const char *flag : {"--help", "-h"}) {
        Finished r = run_tool(GetParam().binary, {flag});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_NE(r.out.find(std::string("Usage: ") + GetParam().what + " [OPTIONS]"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(EveryTool, PrintsItsNameAndTheProjectVersion)
{
    Finished r = run_tool(GetParam().binary, {"--version"});
    EXPECT_EQ(r.status, 0);
    // The version macro is joined to its neighbours by string literal concatenation, so it has to
    // expand to a string literal itself.
    EXPECT_EQ(r.out, std::string(GetParam().what) + " " ZOR_PROJECT_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

TEST_P(EveryTool, NamesAnUnknownOptionAndEndsWithStatus2)
{
    Finished r = run_tool(GetParam().binary, GetParam().bad_option);
    EXPECT_EQ(r.status, 2);
    // A usage error goes to standard error alone, so a script that reads the output gets no stray
    // text.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().bad_option_err);
}

TEST_P(EveryTool, NamesABadValueAndEndsWithStatus2)
{
    Finished r = run_tool(GetParam().binary, GetParam().bad_value);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().bad_value_err);
}

// The refused values sit close to valid ones: chip 32 is one past the highest id 31, and 28x
// starts as a number. The -1 is expected to be refused as an ID, not reported as an unknown
// option. NamedByWhat makes the test names from `what`, so two rows must not share one.
INSTANTIATE_TEST_SUITE_P(
    Tools, EveryTool,
    testing::Values(
        ToolCase{"zorfw",
                 ZORFW_BIN,
                 {"list", "--all", "c.bin"},
                 "zorfw: unknown option '--all'\nRun 'zorfw list --help' for the usage.\n",
                 {"pack", "out.bin", "--board", "28", "--chip", "32"},
                 "zorfw: --chip: not a chip id from 0 to 31: '32'\nRun 'zorfw pack --help' for the usage.\n"},
        ToolCase{"zorinfo",
                 ZORINFO_BIN,
                 {"--all"},
                 "zorinfo: unknown option '--all'\nRun 'zorinfo --help' for the usage.\n",
                 {"--json=yes"},
                 "zorinfo: --json: takes no value\nRun 'zorinfo --help' for the usage.\n"},
        ToolCase{"zorctl",
                 ZORCTL_BIN,
                 {"status", "--all"},
                 "zorctl: unknown option '--all'\nRun 'zorctl status --help' for the usage.\n",
                 {"raster", "-1"},
                 "zorctl: ID: not a raster id from 0 to 2147483647: '-1'\nRun 'zorctl raster --help' for the "
                 "usage.\n"},
        ToolCase{"zorsim",
                 ZORSIM_BIN,
                 {"show", "boards", "--all"},
                 "zorsim: unknown option '--all'\nRun 'zorsim show --help' for the usage.\n",
                 {"create", "boards", "--devtype", "28x"},
                 "zorsim: --devtype: not a number: '28x'\nRun 'zorsim create --help' for the usage.\n"}),
    zor::test_names::NamedByWhat());

// zorsim set, show and power-cycle take a board by its index or by the
// name zorsim show prints.
TEST(ZorsimBoards, AreNamedByIndexOrByName)
{
    zor::test::ScratchDir dir;
    const std::string boards = dir.file("boards");
    ASSERT_EQ(run_tool(ZORSIM_BIN, {"create", boards, "--boards", "3"}).status, 0);
    struct Named {
        const char *name;
        const char *serial;
    };
    // Both rows mean board 1, once by name and once by index. The serials differ so that the
    // second round cannot pass on the value the first one stored.
    for (const Named &n : {Named{"belmar1", "771"}, Named{"1", "772"}}) {
        Finished set = run_tool(ZORSIM_BIN, {"set", boards, n.name, std::string("serial=") + n.serial});
        ASSERT_EQ(set.status, 0) << n.name << set.err;
        Finished show = run_tool(ZORSIM_BIN, {"show", boards, n.name});
        EXPECT_EQ(show.status, 0) << show.err;
        // rfind with position 0 matches at the very start or not at all, so this checks how the
        // output begins and leaves the rest open.
        EXPECT_EQ(
            show.out.rfind("/dev/belmar1  serial " + std::string(n.serial) + "  " + boards + "/belmar1\n", 0),
            0u)
            << show.out;
        EXPECT_EQ(show.out.find("/dev/belmar0"), std::string::npos) << show.out;
        EXPECT_EQ(show.out.find("/dev/belmar2"), std::string::npos) << show.out;
        Finished cycled = run_tool(ZORSIM_BIN, {"power-cycle", boards, n.name});
        EXPECT_EQ(cycled.status, 0) << cycled.err;
        EXPECT_EQ(cycled.out.rfind("/dev/belmar1  power cycled\n", 0), 0u) << cycled.out;
        EXPECT_EQ(cycled.out.find("/dev/belmar0"), std::string::npos) << cycled.out;
    }
    // A name and an index mixed in one call select boards 2 and 0, and board 1 between them must
    // stay out.
    Finished both = run_tool(ZORSIM_BIN, {"show", boards, "belmar2", "0"});
    EXPECT_NE(both.out.find("/dev/belmar0"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("/dev/belmar2"), std::string::npos) << both.out;
    EXPECT_EQ(both.out.find("/dev/belmar1"), std::string::npos) << both.out;
    // Near misses: belmar3 is one past the last of three boards, belmar has no index, belmar01
    // adds a leading zero and dev/belmar1 carries part of the path.
    for (const char *name : {"belmar3", "belmar", "belmar01", "dev/belmar1"}) {
        Finished r = run_tool(ZORSIM_BIN, {"set", boards, name, "serial=1"});
        // Status 1 and not 2: the command line is well formed, but the board does not exist.
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "zorsim: " + boards + ": no board " + name + "\n");
    }
}

} // namespace
