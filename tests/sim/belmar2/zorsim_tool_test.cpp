// The zorsim tool, run as a user runs it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../support/shell_command.h"
#include "belmar2/belmar2_board.h"
#include "belmar2/preload.h"
#include "board_fixture.h"
#include "fwgen.h"

namespace zorsim::belmar2::testing {
namespace {

using Result = zor::testing::CommandResult;

// Runs zorsim with the arguments (no blanks inside one), output and errors together.
Result zorsim(const std::string &args)
{
    // The line is parsed by a shell, so quotes inside args work, as the run test needs for its sh
    // -c command.
    return zor::testing::run_shell(std::string(ZORSIM_TOOL) + " " + args);
}

// A file that cannot be opened gives an empty string and no failure.
std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a temporary directory of its own, and the tool creates the boards directory
// inside it. Tests drive the tool by its command line, then check the result either in its output
// or by opening the same board directory in this process.
class ZorsimTool : public ::testing::Test {
protected:
    std::string boards() const { return dir_.path() + "/boards"; }
    std::string board(int n) const { return boards() + "/belmar" + std::to_string(n); }
    // ASSERT macros cannot be used in a function that returns a value, so a failed open is
    // recorded with its error text and null is returned.
    std::unique_ptr<Belmar2Board> open_board(int n)
    {
        std::string error;
        std::unique_ptr<Belmar2Board> b = Belmar2Board::open(board(n), &error);
        EXPECT_NE(b, nullptr) << error;
        return b;
    }
    std::string firmware(const char *file) const { return std::string(ZOR_BINARY_DIR) + "/firmware/" + file; }

    TempDir dir_;
};

TEST_F(ZorsimTool, BoardWithTheBuiltInImagesReportsTheirVersions)
{
    Result r = zorsim("create " + boards() + " --builtin");
    ASSERT_EQ(r.status, 0) << r.output;
    // Without --serial the first board gets 1001.
    EXPECT_NE(r.output.find("/dev/belmar0  serial 1001"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cpld 2.8.8.0  pciversion 2.6.22.1  pcie 1.4.3.1"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("sdi3g 1.2.9.0"), std::string::npos) << r.output;

    r = zorsim("show " + boards() + " --compare " + firmware("ic1_top_2_6_22_1.bit") + " --compare " +
               firmware("sdi3g_129.jed") + " --compare " + firmware("plx_1_4_3_1.bin") + " --compare " +
               firmware("plx_2_2_0_1.bin"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ic1_top_2_6_22_1.bit: the fpga flash holds it"), std::string::npos) << r.output;
    // A CPLD image is compared with all three CPLDs of the board, and only the one it was made for
    // holds it.
    EXPECT_NE(r.output.find("sdi3g_129.jed: cpld main differs, cpld ral differs, cpld sdi3g holds it"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("plx_1_4_3_1.bin: the eeprom holds it"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("plx_2_2_0_1.bin: the eeprom differs"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cpld main    6929 rows, version 2.8.8.0, DONE"), std::string::npos) << r.output;

    std::unique_ptr<Belmar2Board> b = open_board(0);
    EXPECT_EQ(b->versions().fpga, 0x01020616u);
    EXPECT_EQ(b->versions().pcie, 0x01010403u);
    EXPECT_EQ(b->context().nv->flash_cr[3], 0x02) << "QUAD set as the programmer leaves it";
}

TEST_F(ZorsimTool, OptionsAfterBoardApplyToThatBoardOnly)
{
    // Options ahead of the first --board set the defaults of both boards, and those after --board
    // n change board n alone. Board 0 therefore drops the built-in images through --blank, while
    // board 1 replaces its own with the versions given.
    Result r = zorsim("create " + boards() +
                      " --boards 2 --serial 500 --no-ral --builtin --board 0 --blank --board 1 --fpga "
                      "2.5.0.6 --fpga-size 4194306 --cpld 287"
                      " --sdi3g 128 --plx-revision 0xca --plx 2.2.0.0 --dip 0x7 --set flash2.no_stick=1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::unique_ptr<Belmar2Board> b0 = open_board(0);
    std::unique_ptr<Belmar2Board> b1 = open_board(1);
    for (size_t m = 0; m < module_names.size(); m++)
        EXPECT_EQ(b0->module_version(m), 0u) << "board 0 is blank: " << module_names[m];
    EXPECT_EQ(b1->versions().fpga, 0x06020500u);
    EXPECT_EQ(b1->versions().cpld[cpld_main], 0x00020807u);
    EXPECT_EQ(b1->versions().cpld[cpld_sdi3g], 0x00010208u);
    EXPECT_EQ(b1->versions().pcie, 0x00020200u);
    EXPECT_EQ(b1->versions().plx_entries, 11u) << "the image of the 0xCA switch's size";
    EXPECT_FALSE(b0->settings().ral_fitted);
    EXPECT_FALSE(b1->settings().ral_fitted);
    // Board 0 keeps the default switches 0xF, because --dip stands after --board 1.
    EXPECT_EQ(b0->settings().dip_switches.value, 0xFu);
    EXPECT_EQ(b1->settings().dip_switches.value, 0x7u);
    EXPECT_TRUE(b1->settings().flash[2].no_stick);
    // Serials count up from the --serial value, so board 1 has 501.
    EXPECT_NE(read_text(board(0) + "/board.conf").find("serial=500\n"), std::string::npos);
    EXPECT_NE(read_text(board(1) + "/board.conf").find("serial=501\n"), std::string::npos);
}

TEST_F(ZorsimTool, CreateChecksEverythingBeforeWriting)
{
    // Each entry breaks one rule, such as a board number beyond the count, a version of the wrong
    // form, an unknown key or an option without its value. In the last one board 0 is fine and
    // only board 1 names a missing file, which shows that no board is written until all are
    // checked.
    const char *bad[] = {
        "--boards 2 --board 2 --builtin",
        "--fpga 2.5",
        "--cpld 28777",
        "--plx-revision 0x100",
        "--set nokey=1",
        "--set flash8.rdid=1",
        "--ral builtin",
        "--fpga-size 100 --fpga 1.0.0.0",
        "--serial",
        "--boards 2 --board 1 --sdi3g /nonexistent/file.jed",
    };
    for (const char *args : bad) {
        Result r = zorsim("create " + boards() + " " + args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_NE(r.output.find("zorsim: "), std::string::npos) << args;
        // All cases share one boards directory, so a board left behind by one would also spoil
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(board(0))) << args;
    }
    // The refused calls left nothing in the way, so a plain create succeeds in the same place. A
    // second one must not overwrite the existing boards.
    ASSERT_EQ(zorsim("create " + boards()).status, 0);
    Result again = zorsim("create " + boards());
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
}

TEST_F(ZorsimTool, SetTakesAllPairsOrNone)
{
    ASSERT_EQ(zorsim("create " + boards()).status, 0);
    std::string before = read_text(board(0) + "/board.conf");
    // The first pair is valid and the second has a bad value. The file must stay identical, so
    // pairs are checked together before any is stored.
    Result r = zorsim("set " + boards() + " 0 cpld_main.fail_row=3 flash1.wel_never=maybe");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(read_text(board(0) + "/board.conf"), before);

    r = zorsim("set " + boards() + " 0 cpld_main.fail_row=3 serial=42 seed=9");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string conf = read_text(board(0) + "/board.conf");
    EXPECT_NE(conf.find("cpld_main.fail_row=3\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("serial=42\n"), std::string::npos) << conf;
    EXPECT_EQ(open_board(0)->context().vs->rng, 9u) << "setting the seed restarts the generator";

    // An empty value removes the key from board.conf instead of storing it empty.
    ASSERT_EQ(zorsim("set " + boards() + " 0 cpld_main.fail_row=").status, 0);
    EXPECT_EQ(read_text(board(0) + "/board.conf").find("fail_row"), std::string::npos);
    EXPECT_NE(zorsim("set " + boards() + " 3 seed=1").status, 0) << "no board 3";
}

TEST_F(ZorsimTool, PowerCycleShowsWhatWasProgrammed)
{
    ASSERT_EQ(zorsim("create " + boards() + " --builtin").status, 0);
    {
        // The block ends the board's lifetime before the tool is started, so the tool opens the
        // directory after this process has let go of it.
        std::unique_ptr<Belmar2Board> b = open_board(0);
        std::vector<uint8_t> rows;
        zorfwgen::JedecDesc older;
        older.version = "287";
        ASSERT_TRUE(jedec_rows(zorfwgen::make_jedec(older), rows));
        // Puts the rows of version 2.8.7 into the main CPLD without a power cycle. An empty string
        // means success.
        ASSERT_EQ(preload_cpld(*b, cpld_main, rows), "");
    }
    Result r = zorsim("show " + boards());
    // The summary line gives the version found at the last power-up, the chip line what the chip
    // holds now. They differ until power-cycle makes the board load the new rows.
    EXPECT_NE(r.output.find("cpld 2.8.8.0"), std::string::npos) << "still what it found at power-up";
    EXPECT_NE(r.output.find("cpld main    6929 rows, version 2.8.7.0"), std::string::npos) << r.output;
    r = zorsim("power-cycle " + boards());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cpld 2.8.7.0"), std::string::npos) << r.output;
}

TEST_F(ZorsimTool, RunPutsTheSimulatedDriverInPlace)
{
    ASSERT_EQ(zorsim("create " + boards() + " --serial 4242").status, 0);
    // The probe is an ordinary program that opens the path it is given. Finding the serial in its
    // output shows that the open reached the simulated board.
    Result r = zorsim("run " + boards() + " -- " + ZORSIM_PROBE + " /dev/belmar0");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("serial 4242"), std::string::npos) << r.output;
    // The single quotes keep the outer shell from expanding the variables, so the inner sh prints
    // the environment that run has set up for its child.
    r = zorsim("run " + boards() + " -- sh -c 'echo $ZORSIM_DIR;echo $ASAN_OPTIONS'");
    EXPECT_NE(r.output.find(boards() + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("verify_asan_link_order=0"), std::string::npos) << r.output;
    EXPECT_NE(zorsim("run " + boards() + " " + ZORSIM_PROBE).status, 0) << "the -- is required";
}

} // namespace
} // namespace zorsim::belmar2::testing
