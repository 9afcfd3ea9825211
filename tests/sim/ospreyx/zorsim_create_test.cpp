// zorsim create --kind ospreyx, run as a user runs it; the boards it makes
// then answer through the simulated driver in this process.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../support/shell_command.h"
#include "../sim_test_support.h"

namespace zorsim::ospreyx::testing {
namespace {

using Result = zor::testing::CommandResult;

// Runs zorsim with the arguments (no blanks inside one), output and errors together.
Result zorsim(const std::string &args)
{
    return zor::testing::run_shell(std::string(ZORSIM_TOOL) + " " + args);
}

// The tool runs as a process of its own, while devtype_of opens the nodes in the test process. The
// two meet in the directory of sim, which is why each create command is given sim.path().
class ZorsimCreate : public ::testing::Test {
protected:
    // Opens /dev/belmar<n> and answers query 13.
    uint32_t devtype_of(int n)
    {
        // The descriptor closes on return, so each call is a new open with a driver magic of its
        // own to fetch.
        zorsim::test::Fd fd(zorsim::test::open_node("/dev/belmar" + std::to_string(n)));
        // The checks here are EXPECT, not ASSERT, because a fatal assertion returns without a
        // value and so compiles only in functions returning void.
        EXPECT_GE(fd.get(), 0);
        auto open = zorsim::test::make_record<oxlink_open>(OXLINK_REQ_OPEN);
        EXPECT_EQ(zorsim::test::send(fd.get(), &open), 0);
        auto q = zorsim::test::make_record<oxlink_query>(OXLINK_REQ_QUERY);
        // make_record leaves the idle tag here, which suits the open request; a query needs the
        // magic that the open's reply delivered.
        q.base.cmd_magic = open.drivermagic;
        q.query = KU_QUERY_DEVTYPE;
        EXPECT_EQ(zorsim::test::send(fd.get(), &q), 0);
        EXPECT_EQ(static_cast<int32_t>(q.base.cmd_reply), KU_OK);
        return q.result;
    }

    zorsim::testing::SimDir sim; // ZORSIM_DIR names its directory
};

TEST_F(ZorsimCreate, MakesBoardsOfTheChosenDeviceTypes)
{
    // Options ahead of the first --board hold for all boards, those after it for the named board
    // alone. Board 0 thus gets type 25, board 1 gets 27, and board 2 keeps 25 but takes serial 77
    // and the flash setting.
    Result r = zorsim("create " + sim.path() +
                      " --boards 3 --kind ospreyx --devtype 25 --board 1 --devtype 27"
                      " --board 2 --serial 77 --set flash4.no_stick=1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "/dev/belmar0  serial 1001  " + sim.path() +
                            "/belmar0\n"
                            "  kind ospreyx, flashes 3, 4 and 5 blank\n"
                            "/dev/belmar1  serial 1002  " +
                            sim.path() +
                            "/belmar1\n"
                            "  kind ospreyx, flashes 3, 4 and 5 blank\n"
                            "/dev/belmar2  serial 77  " +
                            sim.path() +
                            "/belmar2\n"
                            "  kind ospreyx, flashes 3, 4 and 5 blank\n");
    EXPECT_EQ(devtype_of(0), 25u);
    EXPECT_EQ(devtype_of(1), 27u);
    EXPECT_EQ(devtype_of(2), 25u);
    // The --set pair does not show in the printed text, so it is looked for in the board's own
    // file, where it stands as a key=value line.
    std::ifstream conf(sim.path() + "/belmar2/board.conf");
    std::stringstream text;
    text << conf.rdbuf();
    EXPECT_NE(text.str().find("kind=ospreyx\n"), std::string::npos);
    EXPECT_NE(text.str().find("flash4.no_stick=1\n"), std::string::npos);
}

TEST_F(ZorsimCreate, MakesADeviceType23BoardByDefault)
{
    ASSERT_EQ(zorsim("create " + sim.path() + " --kind ospreyx").status, 0);
    EXPECT_EQ(devtype_of(0), 23u);
}

struct Refused {
    const char *args;
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused;
// without it a failing case would be shown as raw bytes.
void PrintTo(const Refused &r, std::ostream *os) { *os << r.args; }

class ZorsimCreateRefuses : public ZorsimCreate, public ::testing::WithParamInterface<Refused> {};

TEST_P(ZorsimCreateRefuses, AndWritesNothing)
{
    // The target is a directory below the fixture's own, so finding it afterwards can only mean
    // that this run made it.
    Result r = zorsim("create " + sim.path() + "/boards " + GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.output;
    EXPECT_FALSE(std::filesystem::exists(sim.path() + "/boards"));
}

// The status depends on where the bad value came in: device type 28 given to --devtype ends with
// 2, while devtype=30 given through --set ends with 1. In the last case only board 1 has a bad
// option, and still nothing may be written for board 0.
INSTANTIATE_TEST_SUITE_P(
    Options, ZorsimCreateRefuses,
    ::testing::Values(Refused{"--kind ospreyx --fpga 2.5.0.6", 1}, Refused{"--kind ospreyx --builtin", 1},
                      Refused{"--kind ospreyx --no-ral", 1}, Refused{"--kind ospreyx --devtype 28", 2},
                      Refused{"--kind ospreyx --devtype 21", 2}, Refused{"--devtype 24", 1},
                      Refused{"--kind ospreyx --set devtype=30", 1},
                      Refused{"--kind ospreyx --set jtag_chip=9", 1},
                      Refused{"--kind ospreyx --set unknown=1", 1}, Refused{"--kind osprey", 2},
                      Refused{"--boards 2 --kind ospreyx --board 1 --cpld 287", 1}),
    [](const auto &p) { return "case" + std::to_string(p.index); });

} // namespace
} // namespace zorsim::ospreyx::testing
