// zorctl's command line: what it refuses before it opens any board.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/sim_dir.h"
#include "zorctl_run.h"

namespace {

using zorctl_test::Outcome;
using zorctl_test::run;

struct UsageCase {
    // Also the test's name, so it may hold only letters, digits and underscores and must be
    // unique.
    const char *what;
    std::vector<const char *> args;
    const char *err; // the first line; the second names where the usage is
    const char *usage_of;
};

// googletest finds this by argument type; without it a listing would show the raw bytes of the
// case.
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.what; }

class ZorctlUsage : public testing::TestWithParam<UsageCase> {
protected:
    zorsim::testing::SimDir sim;
};

TEST_P(ZorctlUsage, IsRefusedWithStatus2AndOpensNoBoard)
{
    // A working board is present, so zero opens below means that the refusal came first, not that
    // there was nothing to open.
    sim.add_node("belmar", 0, {{"video", "on"}});
    const UsageCase &c = GetParam();
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // Compares all of standard error. UnknownVerb gives "zorctl: unknown command 'frobnicate'" and
    // then "Run 'zorctl --help' for the usage."
    EXPECT_EQ(o.err, std::string("zorctl: ") + c.err + "\nRun '" + c.usage_of + " --help' for the usage.\n");
    EXPECT_EQ(sim.stats("belmar", 0).opens, 0u);
}

// Once the verb is known the hint names its own usage, even if the fault stands before it, as in
// "-c 64 status". 64 is the first index past the allowed range.
const UsageCase usage_cases[] = {
    {"NoVerb", {}, "no command given", "zorctl"},
    {"UnknownVerb", {"frobnicate"}, "unknown command 'frobnicate'", "zorctl"},
    {"UnknownOption", {"status", "--all"}, "unknown option '--all'", "zorctl status"},
    {"CardOutOfRange",
     {"-c", "64", "status"},
     "--card: not a card index from 0 to 63: '64'",
     "zorctl status"},
    {"CardNotANumber",
     {"--card", "one", "status"},
     "--card: not a card index from 0 to 63: 'one'",
     "zorctl status"},
    {"CardAndDevice",
     {"-c", "1", "--device", "/dev/belmar0", "status"},
     "--card excludes --device",
     "zorctl status"},
    {"JsonWithAValue", {"status", "--json=yes"}, "--json: takes no value", "zorctl status"},
    {"CountWithoutWatch", {"timecode", "--count", "3"}, "--count needs --watch", "zorctl timecode"},
    {"CountOfZero",
     {"timecode", "--watch", "--count", "0"},
     "--count: not a count from 1 to 2147483647: '0'",
     "zorctl timecode"},
    {"RasterIdNotANumber", {"raster", "x"}, "ID: not a raster id from 0 to 2147483647: 'x'", "zorctl raster"},
    {"TwoRasterIds", {"raster", "1", "2"}, "unexpected argument '2'", "zorctl raster"},
    {"UnknownKind",
     {"name", "colour", "1"},
     "KIND: not one of videomode, iomode, sync, syncout, tc: 'colour'",
     "zorctl name"},
    {"NameWithoutValue", {"name", "videomode"}, "VALUE-OR-TEXT is required", "zorctl name"},
    {"ListOfOneCard", {"list", "-c", "1"}, "list takes no -c or --device", "zorctl list"},
    {"NameOnADevice",
     {"--device", "/dev/belmar0", "name", "tc", "1"},
     "name takes no -c or --device",
     "zorctl name"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ZorctlUsage, testing::ValuesIn(usage_cases),
                         [](const auto &p) { return std::string(p.param.what); });

TEST(ZorctlHelp, NamesEveryVerbAndSucceeds)
{
    // Help that was asked for goes to standard output with status 0, unlike the refusals above.
    Outcome o = run({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    for (const char *verb : {"list", "status", "timecode", "clock", "raster", "name", "--json", "--device"})
        EXPECT_NE(o.out.find(verb), std::string::npos) << verb;
    // The verb's own help must be reachable after the verb and list its options.
    Outcome verb_help = run({"timecode", "--help"});
    EXPECT_EQ(verb_help.status, 0);
    EXPECT_NE(verb_help.out.find("--watch"), std::string::npos) << verb_help.out;
}

TEST(ZorctlVersion, IsTheProjectVersion)
{
    Outcome o = run({"--version"});
    EXPECT_EQ(o.status, 0);
    // The macro has to be a string literal, because the compiler joins it with its neighbours.
    EXPECT_EQ(o.out, "zorctl " ZOR_PROJECT_VERSION "\n");
}

} // namespace
