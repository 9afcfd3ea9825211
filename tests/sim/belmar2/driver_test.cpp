// The virtual Belmar2 behind the simulated driver: requests on
// /dev/belmar0 as the library sends them.
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../sim_test_support.h"
#include "belmar2/belmar2_board.h"
#include "belmar2/belmar2_kind.h"
#include "belmar2/preload.h"
#include "fwgen.h"

namespace zorsim::belmar2::testing {
namespace {

using zorsim::test::Fd;
using zorsim::test::make_record;
using zorsim::test::send;

std::vector<uint8_t> builtin_rows(std::string_view file)
{
    std::vector<uint8_t> rows;
    // A failed conversion is recorded but does not stop the test here, because the ASSERT macros
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(jedec_rows(zorfwgen::make_builtin(file), rows));
    return rows;
}

// Each test gets its own simulated node and talks to it through fd, as a program would. To look
// behind the driver, tests open a second Belmar2Board on the node's directory. open_node() must
// come before the request helpers, since it supplies the magic they send.
class Belmar2Node : public ::testing::Test {
protected:
    void SetUp() override { sim.add_node("belmar", 0, {{"kind", "belmar2"}, {"serial", "4711"}}); }

    // Loads images straight into the board's chips and powers it up, as
    // `zorsim create` does.
    void preload_builtin()
    {
        std::string error;
        std::unique_ptr<Belmar2Board> b = Belmar2Board::open(sim.node_dir("belmar", 0), &error);
        ASSERT_NE(b, nullptr) << error;
        ASSERT_EQ(preload_fpga(*b, zorfwgen::make_builtin("ic1_top_2_6_22_1.bit")), "");
        ASSERT_EQ(preload_cpld(*b, cpld_main, builtin_rows("ironwood_288.jed")), "");
        ASSERT_EQ(preload_cpld(*b, cpld_sdi3g, builtin_rows("sdi3g_129.jed")), "");
        ASSERT_EQ(preload_eeprom(*b, zorfwgen::make_builtin("plx_1_4_3_1.bin")), "");
        // Versions are taken at power-up, so the images count only after this. The board object is
        // then released, and the node opened later finds the chips in the directory.
        b->power_cycle();
    }

    void open_node()
    {
        // The new device is opened before reset() closes the old one. Tests that need the old
        // handle gone first call fd.reset() themselves.
        fd.reset(::open("/dev/belmar0", O_RDWR));
        ASSERT_GE(fd.get(), 0) << strerror(errno);
        oxlink_open open = make_record<oxlink_open>(OXLINK_REQ_OPEN);
        ASSERT_EQ(send(fd.get(), &open), 0);
        // Later requests must carry this value in cmd_magic, or the driver refuses them.
        magic = open.drivermagic;
    }

    int32_t query(uint32_t code, uint32_t &result)
    {
        oxlink_query q = make_record<oxlink_query>(OXLINK_REQ_QUERY);
        q.base.cmd_magic = magic;
        q.query = code;
        // Only the transport is checked here. The driver's reply is returned for the caller to
        // judge, and result is filled in even when the request was refused.
        EXPECT_EQ(send(fd.get(), &q), 0);
        result = q.result;
        return static_cast<int32_t>(q.base.cmd_reply);
    }

    int32_t listing(uint32_t module, oxlink_versions &v)
    {
        v = make_record<oxlink_versions>(OXLINK_REQ_VERSIONS);
        v.base.cmd_magic = magic;
        v.moduleid = module;
        EXPECT_EQ(send(fd.get(), &v), 0);
        return static_cast<int32_t>(v.base.cmd_reply);
    }

    int32_t debug(uint32_t op, uint32_t offset, uint32_t value, uint32_t &result)
    {
        oxlink_debug d = make_record<oxlink_debug>(OXLINK_REQ_DEBUG);
        d.base.cmd_magic = magic;
        d.debug = op;
        d.offset = offset;
        d.value = value;
        EXPECT_EQ(send(fd.get(), &d), 0);
        // Writes store a result too, so a caller's variable does not keep its value across them.
        result = d.result;
        return static_cast<int32_t>(d.base.cmd_reply);
    }

    zorsim::testing::SimDir sim;
    Fd fd;
    uint32_t magic = 0;
};

TEST_F(Belmar2Node, AnswersTheQueriesOfABelmar2)
{
    preload_builtin();
    open_node();
    uint32_t v = 0;
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, v), KU_OK);
    EXPECT_EQ(v, 28u);
    EXPECT_EQ(query(KU_QUERY_SERIALNUMBER, v), KU_OK);
    EXPECT_EQ(v, 4711u);
    EXPECT_EQ(query(KU_QUERY_HW_EPLDVERSION, v), KU_OK);
    EXPECT_EQ(v, 0x01020616u);
    EXPECT_EQ(query(KU_QUERY_DRIVERVERSION, v), KU_OK);
}

TEST_F(Belmar2Node, ListsTheDriverThenTheBoardsModules)
{
    preload_builtin();
    open_node();
    struct Expected {
        const char *name;
        uint32_t version;
    };
    // The position in this table is the module number sent. Entry 0 is the driver itself and
    // entries without a version report 0.
    const Expected expected[] = {
        {"zorsim", 0x07050000},
        {"cpld", 0x00020808},
        {"pciversion", 0x01020616},
        {"pcie", 0x01010403},
        {"pgood", 0},
        {"hotplug", 0},
        {"jtag", 0},
        {"powerup", 0},
        {"ral", 0},
        {"sdi3g", 0x00010209},
    };
    for (uint32_t m = 0; m < std::size(expected); m++) {
        oxlink_versions v{};
        ASSERT_EQ(listing(m, v), KU_OK) << m;
        EXPECT_EQ(v.devicecount, 1u);
        EXPECT_EQ(v.modulecount, 10u);
        EXPECT_STREQ(v.module, expected[m].name);
        EXPECT_EQ(v.version, expected[m].version) << expected[m].name;
    }
    oxlink_versions v{};
    // Modules count from 0, so with ten of them 9 is the last valid number.
    EXPECT_EQ(listing(10, v), KU_ERROR_PARAMETER);
}

TEST_F(Belmar2Node, RegisterRequestsReachTheChips)
{
    // No images are loaded here: the registers must answer on a board with blank chips as well.
    open_node();
    uint32_t v = 0;
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_WRITE, flash_controller_reset, 0, v), KU_OK);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, flash_command_register(3, spi::rdid), 0, v), KU_OK);
    EXPECT_EQ(v, flash_rdid);
    EXPECT_EQ(debug(OXLINK_DEBUG_PLX_READ, plx::class_revision, 0, v), KU_OK);
    EXPECT_EQ(v & 0xFF, 0xBAu);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_WRITE, flash_window + 8, 0x01020304, v), KU_OK);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, flash_window + 8, 0, v), KU_OK);
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0x1000001, 0, v), KU_ERROR_PARAMETER);
}

TEST_F(Belmar2Node, CountsRequestsAndRegisterWritesInItsStateFileUntilPowerUp)
{
    open_node(); // the open request counts too
    uint32_t v = 0;
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_WRITE, flash_window, 1, v), KU_OK);
    EXPECT_EQ(debug(OXLINK_DEBUG_PLX_WRITE, 0x100, 2, v), KU_OK);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, flash_window, 0, v), KU_OK);
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, v), KU_OK);
    oxlink_query refused = make_record<oxlink_query>(OXLINK_REQ_QUERY); // wrong magic
    ASSERT_EQ(send(fd.get(), &refused), 0);

    // What another process (zorsim show) reads from the board's files.
    std::string error;
    // The node stays open in this test while the second object looks at the same files; inspecting
    // must not add to the counters.
    std::unique_ptr<Belmar2Board> b =
        Belmar2Board::open(sim.node_dir("belmar", 0), &error, Belmar2Board::Mode::inspect);
    ASSERT_NE(b, nullptr) << error;
    // Open, two writes, one read and one query make 5; the request with the wrong magic is not
    // counted. Only the two writes count as register writes.
    EXPECT_EQ(b->context().vs->requests, 5u);
    EXPECT_EQ(b->context().vs->register_writes, 2u);
    b.reset();

    b = Belmar2Board::open(sim.node_dir("belmar", 0), &error);
    ASSERT_NE(b, nullptr) << error;
    b->power_cycle();
    EXPECT_EQ(b->context().vs->requests, 0u);
    EXPECT_EQ(b->context().vs->register_writes, 0u);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, flash_window, 0, v), KU_OK);
    // The request went through fd, yet this object sees it without being opened again: both work
    // on the same live state.
    EXPECT_EQ(b->context().vs->requests, 1u) << "the open board counts on after the power cycle";
}

// Board time as another process (zorsim show) reads it.
struct BoardClock {
    uint64_t now = 0;
    uint64_t run = 0; // since the run began
};

BoardClock board_clock(const std::string &dir)
{
    std::string error;
    std::unique_ptr<Belmar2Board> b = Belmar2Board::open(dir, &error, Belmar2Board::Mode::inspect);
    EXPECT_NE(b, nullptr) << error;
    // EXPECT_NE does not leave the function, so a failed open must be caught before the pointer is
    // used.
    if (b == nullptr)
        return {};
    return {b->context().vs->clock_ns, b->context().vs->clock_ns - b->context().vs->run_start_ns};
}

uint64_t real_ns()
{
    // The steady clock is not moved by changes to the system time, so differences between two
    // calls can be trusted as elapsed time.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

TEST_F(Belmar2Node, EveryRequestCostsItsTimeAndSleepsPassInBoardTime)
{
    sim.set("belmar", 0, "request_ns", "2000");
    open_node();
    uint32_t v = 0;
    const BoardClock before = board_clock(sim.node_dir("belmar", 0));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_OK);
    // An exact match: 20,000 ns for ten requests. Neither real time nor the two inspections may
    // add anything.
    EXPECT_EQ(board_clock(sim.node_dir("belmar", 0)).now - before.now, 10 * 2000u);

    // Each kind of sleep the interposer sees: 1 s + 2 s + 3 s + 4 s of board time.
    const uint64_t real_start = real_ns();
    const timespec one_second{1, 0};
    EXPECT_EQ(nanosleep(&one_second, nullptr), 0);
    const timespec two_seconds{2, 0};
    EXPECT_EQ(clock_nanosleep(CLOCK_MONOTONIC, 0, &two_seconds, nullptr), 0);
    EXPECT_EQ(usleep(3000000), 0);
    EXPECT_EQ(sleep(4), 0u);
    // Ten seconds of sleep must pass in under half a second of real time.
    EXPECT_LT(real_ns() - real_start, 500000000u) << "the sleeps took real time";
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_OK);
    const BoardClock after = board_clock(sim.node_dir("belmar", 0));
    // 20,000 ns for the first ten requests, 10 s of sleeps and 2,000 ns for the request after
    // them: 10,000,022,000 ns in all.
    EXPECT_EQ(after.now - before.now, 10 * 2000u + 10000000000u + 2000u);
    EXPECT_EQ(after.run, after.now - before.now + before.run) << "one run since the first open";
}

TEST_F(Belmar2Node, SleepsAreRealForABoardSetToRealTime)
{
    sim.set("belmar", 0, "realtime", "1");
    open_node();
    uint32_t v = 0;
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_OK);
    const BoardClock before = board_clock(sim.node_dir("belmar", 0));
    const uint64_t real_start = real_ns();
    EXPECT_EQ(usleep(30000), 0);
    // A real sleep may last longer than asked, so this test sets lower bounds only, unlike the
    // exact sums for simulated time.
    EXPECT_GE(real_ns() - real_start, 30000000u);
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_OK);
    EXPECT_GE(board_clock(sim.node_dir("belmar", 0)).now - before.now, 30000000u)
        << "the clock follows real time";
}

TEST_F(Belmar2Node, SettingsOfBoardConfApplyAtTheNextOpen)
{
    open_node();
    sim.set("belmar", 0, "plx_revision", "0xca");
    uint32_t v = 0;
    // The open handle still shows the old revision, although the file has already changed.
    EXPECT_EQ(debug(OXLINK_DEBUG_PLX_READ, plx::class_revision, 0, v), KU_OK);
    EXPECT_EQ(v & 0xFF, 0xBAu);
    fd.reset();
    open_node();
    EXPECT_EQ(debug(OXLINK_DEBUG_PLX_READ, plx::class_revision, 0, v), KU_OK);
    EXPECT_EQ(v & 0xFF, 0xCAu);
}

TEST_F(Belmar2Node, BadSettingsAreReportedAndNothingIsAnswered)
{
    sim.set("belmar", 0, "flash1.rdid", "many");
    // Opening the node still succeeds with the bad value. The error shows up in the replies, even
    // to requests that have nothing to do with flash 1.
    open_node();
    uint32_t v = 0;
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_ERROR_DRIVER_HWCHECK);
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, v), KU_ERROR_DRIVER_HWCHECK);
    sim.unset("belmar", 0, "flash1.rdid");
    fd.reset();
    open_node();
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, v), KU_OK);
}

TEST_F(Belmar2Node, PowerLossKillsTheProcessAndTheBoardPowersUpAgain)
{
    sim.set("belmar", 0, "power_loss_after", "5"); // the open and four register writes
    // The statement runs in a child process, so the kill does not end the test program. If the
    // power cut never came, std::exit(0) would end the child normally and the check for SIGKILL
    // would fail.
    EXPECT_EXIT(
        {
            open_node();
            uint32_t v = 0;
            debug(OXLINK_DEBUG_CSR_WRITE, flash_controller_reset, 0, v);
            debug(OXLINK_DEBUG_CSR_WRITE, flash_command_register(0, spi::wren), 0, v);
            debug(OXLINK_DEBUG_CSR_WRITE, flash_command_register(0, spi::wrr), 0x02, v);
            debug(OXLINK_DEBUG_CSR_WRITE, 0xC0A084, 15, v);
            debug(OXLINK_DEBUG_CSR_WRITE, 0xD0A084, 15, v); // never reaches the board
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    std::ifstream conf(sim.node_dir("belmar", 0) + "/board.conf");
    std::stringstream text;
    text << conf.rdbuf();
    EXPECT_EQ(text.str().find("power_loss_after"), std::string::npos) << "one shot";

    // The child's handle ended with the child, so the parent opens the node for itself.
    open_node();
    uint32_t v = 0;
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0xC0A084, 0, v), KU_OK);
    EXPECT_EQ(v, 0u) << "registers cleared: the board powered up";
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_WRITE, flash_controller_reset, 0, v), KU_OK);
    // Two writes made before the cut are compared: 0xC0A084 lost its 15, while the flash kept the
    // 0x02 in its configuration register.
    EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, flash_command_register(0, spi::rdcr), 0, v), KU_OK);
    EXPECT_EQ(v, 0x02u) << "the configuration register write before the cut stays";
    // The parent has sent four requests so far, counting the open. These ten go well past the
    // fifth, where a setting still in force would cut the power again.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(debug(OXLINK_DEBUG_CSR_READ, 0, 0, v), KU_OK);
}

} // namespace
} // namespace zorsim::belmar2::testing
