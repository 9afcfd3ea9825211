// The MachXO2 CPLDs through their configuration ports, with the sysCONFIG
// command frames of the Lattice programming guide.
#include "belmar2/preload.h"
#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

using Row = std::vector<uint8_t>;

// Neighbouring seeds give rows without a common byte: seed 1 runs from 31 to 46 and seed 2 from 62
// to 77. A row that lands at the wrong address cannot pass for the right one.
Row row_of(uint8_t seed)
{
    Row r(xo2::row_bytes);
    for (size_t i = 0; i < r.size(); i++)
        r[i] = static_cast<uint8_t>(seed * 31 + i);
    return r;
}

// The parameter is the base address of a configuration port, so each test runs once for each of
// the three CPLDs.
class MachXO2Port : public VirtualBelmar2, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override
    {
        VirtualBelmar2::SetUp();
        // The SDI3G port answers nothing until its enable registers are written; the other two
        // ports need no such step.
        if (base() == cpld_port_sdi3g)
            open_sdi3g_port();
    }
    uint32_t base() const { return GetParam(); }
    unsigned index() const
    {
        return base() == cpld_port_main ? cpld_main : base() == cpld_port_ral ? cpld_ral : cpld_sdi3g;
    }
    bool fail() { return (xo2_status(base()) & xo2::status_fail) != 0; }
    // A CPLD that is still busy after 100 polls fails the test but ends only this helper, so the
    // caller carries on.
    void wait_ready()
    {
        for (int i = 0; i < 100; i++) {
            if ((xo2_status(base()) & xo2::status_busy) == 0)
                return;
        }
        FAIL() << "CPLD stayed busy";
    }
    void enable()
    {
        xo2_write(base(), xo2::enable_x, 0x080000);
        wait_ready();
    }
    // Needs enable() first. It sets the row address back to 0 and clears DONE along with the rows.
    void erase()
    {
        xo2_write(base(), xo2::isc_erase, 0x040000);
        wait_ready();
    }
    // Starts at row 0 on each call, so a second call programs over the same rows. The wait after
    // each row matters because a command sent while the CPLD is busy is ignored.
    void program_rows(const std::vector<Row> &rows)
    {
        xo2_write(base(), xo2::init_address, 0);
        for (const Row &r : rows) {
            xo2_write(base(), xo2::prog_incr_nv, 0, r);
            wait_ready();
        }
    }
    // In the operand, 0x100000 is the flag a row read needs and the low part is the number of rows
    // to move on, here 1. Outside configuration mode the rows come back as zeros.
    std::vector<Row> read_rows(size_t count)
    {
        xo2_write(base(), xo2::init_address, 0);
        std::vector<Row> rows;
        for (size_t i = 0; i < count; i++)
            rows.push_back(xo2_read(base(), xo2::read_incr_nv, 0x100001, xo2::row_bytes));
        return rows;
    }
    // Looks at the stored rows directly, past the port and its modes. Row n starts at byte n * 16.
    const uint8_t *array() { return board().context().cpld[index()]; }
};

TEST_P(MachXO2Port, AnswersIdcodeMsbFirst)
{
    // No enable() comes before this: the identification can be read outside configuration mode.
    EXPECT_EQ(xo2_read(base(), xo2::idcode_pub, 0, 4), (Row{0x01, 0x2B, 0xD0, 0x43}));
}

TEST_P(MachXO2Port, ProgramsVerifiesAndSetsDone)
{
    std::vector<Row> rows = {row_of(1), row_of(2), row_of(3)};
    enable();
    EXPECT_NE(xo2_status(base()) & xo2::status_enabled, 0u);
    erase();
    EXPECT_FALSE(fail());
    program_rows(rows);
    EXPECT_FALSE(fail());
    // One row more than was programmed is read, to show that the row after the last is still
    // erased. Erased rows read 0 here, unlike the flash chips, which read 0xFF.
    EXPECT_EQ(read_rows(4), (std::vector<Row>{row_of(1), row_of(2), row_of(3), Row(16, 0)}));
    xo2_write(base(), xo2::program_done, 0);
    wait_ready();
    xo2_write(base(), xo2::disable, 0, {}, 2);
    xo2_write(base(), xo2::noop, 0);
    // DONE has to outlast the end of configuration mode, while the enabled bit must be gone.
    uint32_t status = xo2_status(base());
    EXPECT_NE(status & xo2::status_done, 0u);
    EXPECT_EQ(status & (xo2::status_enabled | xo2::status_fail | xo2::status_busy), 0u);
    // Byte 16 is the start of row 1, which holds the second row programmed, so this checks the
    // order in storage without using the port.
    EXPECT_EQ(array()[16], row_of(2)[0]);
}

TEST_P(MachXO2Port, RefusesFlashCommandsOutsideConfigurationMode)
{
    // The CPLD is first given a row and DONE, so that a refused erase or program that ran after
    // all would leave a visible change.
    enable();
    erase();
    program_rows({row_of(7)});
    xo2_write(base(), xo2::program_done, 0);
    wait_ready();
    xo2_write(base(), xo2::disable, 0, {}, 2);

    struct Refused {
        uint8_t cmd;
        uint32_t operand;
        Row data;
    };
    const Refused refused[] = {
        {xo2::isc_erase, 0x040000, {}},
        {xo2::init_address, 0, {}},
        {xo2::prog_incr_nv, 0, row_of(9)},
        {xo2::program_done, 0, {}},
    };
    // Fail is cleared at the end of each round, so the failure seen in the next round belongs to
    // that round's command and is not left over.
    for (const Refused &r : refused) {
        xo2_write(base(), r.cmd, r.operand, r.data);
        EXPECT_TRUE(fail()) << std::hex << int{r.cmd};
        xo2_write(base(), xo2::noop, 0);
        xo2_write(base(), xo2::disable, 0, {}, 2);
        EXPECT_FALSE(fail()) << "the next command that runs clears Fail";
    }
    EXPECT_NE(xo2_status(base()) & xo2::status_done, 0u) << "DONE untouched";
    EXPECT_EQ(Row(array(), array() + 16), row_of(7)) << "rows untouched";
    EXPECT_EQ(xo2_read(base(), xo2::read_incr_nv, 0x100001, 16), Row(16, 0))
        << "no row read outside configuration mode";
}

TEST_P(MachXO2Port, EraseClearsRowsAndDone)
{
    enable();
    erase();
    program_rows({row_of(1), row_of(2)});
    xo2_write(base(), xo2::program_done, 0);
    wait_ready();
    // Fatal, because the check after the erase would prove nothing if DONE had never been set.
    ASSERT_NE(xo2_status(base()) & xo2::status_done, 0u);
    erase();
    EXPECT_EQ(xo2_status(base()) & xo2::status_done, 0u);
    EXPECT_EQ(read_rows(2), (std::vector<Row>{Row(16, 0), Row(16, 0)}));
}

TEST_P(MachXO2Port, ProgrammingOnlySetsBits)
{
    enable();
    erase();
    // There is no erase between these writes to row 0: 0x0F and then 0xF0 give 0xFF, as the new
    // bits are ORed into the old ones. Writing 0x00 after that changes nothing.
    program_rows({Row(16, 0x0F)});
    program_rows({Row(16, 0xF0)});
    EXPECT_EQ(read_rows(1)[0], Row(16, 0xFF));
    program_rows({Row(16, 0x00)});
    EXPECT_EQ(read_rows(1)[0], Row(16, 0xFF)) << "only an erase clears a row";
}

TEST_P(MachXO2Port, RefusesARowWithTheWrongByteCount)
{
    enable();
    erase();
    xo2_write(base(), xo2::init_address, 0);
    // One byte too few and one too many are both refused as a whole. Row 0 stays empty, so not
    // even part of the data is stored.
    xo2_write(base(), xo2::prog_incr_nv, 0, Row(15, 0xAA));
    EXPECT_TRUE(fail());
    xo2_write(base(), xo2::prog_incr_nv, 0, Row(17, 0xAA));
    EXPECT_TRUE(fail());
    EXPECT_EQ(read_rows(1)[0], Row(16, 0));
}

TEST_P(MachXO2Port, FlashEndsAfterTheMachXO2_7000Rows)
{
    enable();
    erase();
    // Move the address to the last row with reads, then program past it.
    xo2_write(base(), xo2::init_address, 0);
    // The low part of the operand moves the address by that many rows even though just one byte is
    // fetched. From row 0 a count of 9211 leads to row 9211, the last one, without programming the
    // rows before it.
    xo2_read(base(), xo2::read_incr_nv, 0x100000 | (xo2::config_rows - 1), 1);
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(4));
    EXPECT_FALSE(fail()) << "row 9211 exists";
    EXPECT_EQ(Row(array() + (xo2::config_rows - 1) * 16, array() + xo2::config_rows * 16), row_of(4));
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(5));
    EXPECT_TRUE(fail()) << "row 9212 does not";
}

TEST_P(MachXO2Port, AMachXO2_4000HasFewerRows)
{
    // The row count follows from the identification code, so changing the code is enough to get
    // the smaller device. The setting goes into the configuration and takes effect with reopen().
    configure({"cpld_" + std::string(cpld_names[index()]) + ".idcode=0x012bc043"});
    reopen();
    enable();
    erase();
    xo2_write(base(), xo2::init_address, 0);
    // A step of 5757 rows from row 0 leads to the last row of this device.
    xo2_read(base(), xo2::read_incr_nv, 0x100000 | (5758 - 1), 1);
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(4));
    EXPECT_FALSE(fail()) << "row 5757 exists";
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(5));
    EXPECT_TRUE(fail()) << "row 5758 does not";
}

TEST_P(MachXO2Port, EnableTakesOnlyItsOperand)
{
    // A wrong operand sets Fail and leaves configuration mode off. The correct enable that follows
    // clears Fail again.
    xo2_write(base(), xo2::enable_x, 0x000000);
    EXPECT_TRUE(fail());
    EXPECT_EQ(xo2_status(base()) & xo2::status_enabled, 0u);
    enable();
    EXPECT_FALSE(fail());
    EXPECT_NE(xo2_status(base()) & xo2::status_enabled, 0u);
}

TEST_P(MachXO2Port, ARowReadNeedsItsFlag)
{
    enable();
    erase();
    program_rows({row_of(6)});
    xo2_write(base(), xo2::init_address, 0);
    // Without the 0x100000 flag the read returns zeros and does not advance, so the next read,
    // with the flag, still finds row 0.
    EXPECT_EQ(xo2_read(base(), xo2::read_incr_nv, 0x000001, xo2::row_bytes), Row(16, 0));
    EXPECT_EQ(xo2_read(base(), xo2::read_incr_nv, 0x100001, xo2::row_bytes), row_of(6))
        << "the address did not move";
}

TEST_P(MachXO2Port, EraseAndInitAddressResetTheRowAddress)
{
    enable();
    erase();
    // Two rows leave the address at 2. If the erase did not reset it, the next row would land in
    // row 2 and row 0 would stay empty.
    program_rows({row_of(1), row_of(2)});
    erase();
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(3)); // no LSC_INIT_ADDRESS: the erase reset it
    wait_ready();
    const uint8_t *rows = array();
    EXPECT_EQ(Row(rows, rows + 16), row_of(3));
    xo2_write(base(), xo2::init_address, 0);
    EXPECT_EQ(xo2_read(base(), xo2::read_incr_nv, 0x100001, xo2::row_bytes), row_of(3));
    EXPECT_EQ(xo2_read(base(), xo2::read_incr_nv, 0x100001, xo2::row_bytes), Row(16, 0));
}

TEST_P(MachXO2Port, StaysBusyForTheConfiguredReadsAndRefusesCommandsMeanwhile)
{
    ASSERT_EQ(board().set("cpld_erase_busy_reads", "4"), "");
    enable();
    // Sent directly and not through erase(), whose polling would use up the busy reads this test
    // counts.
    xo2_write(base(), xo2::isc_erase, 0x040000);
    xo2_write(base(), xo2::init_address, 0);
    xo2_write(base(), xo2::prog_incr_nv, 0, row_of(1)); // ignored: busy
    // This read takes the first of the four busy reads and the three status reads below take the
    // rest, so the fifth read finds the CPLD ready. The ignored commands do not shorten the
    // period.
    EXPECT_EQ(xo2_read(base(), xo2::check_busy, 0, 1), Row{0x80});
    for (int i = 0; i < 3; i++)
        EXPECT_NE(xo2_status(base()) & xo2::status_busy, 0u) << i;
    EXPECT_EQ(xo2_status(base()) & xo2::status_busy, 0u);
    EXPECT_EQ(xo2_read(base(), xo2::check_busy, 0, 1), Row{0x00});
    // The row sent during the erase was dropped, not kept for later.
    EXPECT_EQ(read_rows(1)[0], Row(16, 0));
}

TEST_P(MachXO2Port, FrameWithoutOperandsIsRefused)
{
    enable();
    // Builds the frame by hand: 0x80 in the control register opens it and 0 closes it. It carries
    // the erase command and just the first byte of the operand 0x040000, so the CPLD must refuse
    // it even in configuration mode.
    csr(base() + cfg_cr, 0x80);
    csr(base() + cfg_tx_dr, xo2::isc_erase);
    csr(base() + cfg_tx_dr, 0x04);
    csr(base() + cfg_cr, 0);
    EXPECT_TRUE(fail());
}

TEST_P(MachXO2Port, DoneAndRowsSurviveAPowerCycle)
{
    enable();
    erase();
    program_rows({row_of(3)});
    xo2_write(base(), xo2::program_done, 0);
    wait_ready();
    power_cycle();
    reopen();
    uint32_t status = xo2_status(base());
    EXPECT_NE(status & xo2::status_done, 0u);
    EXPECT_EQ(status & xo2::status_enabled, 0u) << "configuration mode ends with the power";
    // Rows can be read only in configuration mode, which the power cycle ended.
    enable();
    EXPECT_EQ(read_rows(1)[0], row_of(3));
}

INSTANTIATE_TEST_SUITE_P(EveryPort, MachXO2Port,
                         ::testing::Values(cpld_port_main, cpld_port_ral, cpld_port_sdi3g),
                         [](const auto &p) {
                             return p.param == cpld_port_main  ? std::string("main")
                                    : p.param == cpld_port_ral ? std::string("ral")
                                                               : std::string("sdi3g");
                         });

using Modules = VirtualBelmar2;

TEST_F(Modules, FittedModulesIdentifyThemselves)
{
    EXPECT_EQ(csr(ral_ident), module_ident_fitted);
    EXPECT_EQ(csr(sdi3g_ident), module_ident_fitted);
    EXPECT_EQ(csr(sdi3g_dip_switches), 0xFu);
    // Writes to both addresses are dropped without an error, so the values read next must be the
    // same as before.
    csr(sdi3g_ident, 0);
    csr(sdi3g_dip_switches, 0);
    EXPECT_EQ(csr(sdi3g_ident), module_ident_fitted) << "identification is read-only";
    EXPECT_EQ(csr(sdi3g_dip_switches), 0xFu) << "switches are not registers";
}

TEST_F(Modules, AModuleNotFittedAnswersNothing)
{
    // Takes effect at once, without a power cycle. The module's registers and its CPLD port then
    // read as zeros.
    ASSERT_EQ(board().set("sdi3g_fitted", "0"), "");
    EXPECT_EQ(csr(sdi3g_ident), 0u);
    EXPECT_EQ(csr(sdi3g_dip_switches), 0u);
    EXPECT_EQ(xo2_read(cpld_port_sdi3g, xo2::idcode_pub, 0, 4), Row(4, 0));
    EXPECT_EQ(csr(ral_ident), module_ident_fitted) << "the RAL module is still there";
    EXPECT_EQ(xo2_read(cpld_port_main, xo2::idcode_pub, 0, 4), (Row{0x01, 0x2B, 0xD0, 0x43}));
}

// When the SDI3G CPLD's port answers: FPGA firmware (as its version word;
// 0 for a blank FPGA flash) and the two enable registers.
struct Sdi3gPortCase {
    const char *name;
    uint32_t fpga;
    uint32_t enable_a;
    uint32_t enable_b;
    bool answers;
};
void PrintTo(const Sdi3gPortCase &c, std::ostream *os) { *os << c.name; }

constexpr Sdi3gPortCase sdi3g_port_cases[] = {
    {"enabled", 0x01020616, 15, 15, true},
    {"first_firmware_with_the_port", 0x07020500, 15, 15, true},
    {"enables_not_written", 0x01020616, 0, 0, false},
    {"first_enable_only", 0x01020616, 15, 0, false},
    {"second_enable_only", 0x01020616, 0, 15, false},
    {"enables_not_15", 0x01020616, 7, 15, false},
    {"firmware_too_old", 0x06020500, 15, 15, false},
    {"no_firmware_loaded", 0, 15, 15, false},
};

class Sdi3gPort : public VirtualBelmar2, public ::testing::WithParamInterface<Sdi3gPortCase> {};

TEST_P(Sdi3gPort, AnswersOnlyBehindItsEnablesAndANewEnoughFpga)
{
    const Sdi3gPortCase &c = GetParam();
    if (c.fpga != 0) {
        ASSERT_EQ(preload_fpga(board(), make_stream(c.fpga, 16)), "");
    }
    // The FPGA takes its firmware from flash at power-up, so the preload counts only from here.
    // The enables are written afterwards because a power-up clears them.
    power_cycle();
    csr(sdi3g_enable_a, c.enable_a);
    csr(sdi3g_enable_b, c.enable_b);
    const Row working{0x01, 0x2B, 0xD0, 0x43};
    EXPECT_EQ(xo2_read(cpld_port_sdi3g, xo2::idcode_pub, 0, 4), c.answers ? working : Row(4, 0));
    // What goes to a closed port does not reach the CPLD.
    xo2_write(cpld_port_sdi3g, xo2::enable_x, 0x080000);
    // Reads the CPLD's state directly, because a closed port reads as zeros whatever the CPLD did
    // with the command.
    EXPECT_EQ(board().context().vs->cpld[cpld_sdi3g].enabled != 0, c.answers);
    EXPECT_EQ(xo2_read(cpld_port_main, xo2::idcode_pub, 0, 4), working) << "the main CPLD needs no enables";
}

INSTANTIATE_TEST_SUITE_P(Cases, Sdi3gPort, ::testing::ValuesIn(sdi3g_port_cases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(Modules, TheSdi3gPortClosesWithItsEnablesAndAtPowerUp)
{
    open_sdi3g_port();
    xo2_write(cpld_port_sdi3g, xo2::enable_x, 0x080000);
    // Closing the port hides the CPLD without resetting it: the status reads 0, and configuration
    // mode is still on once the enable is back.
    csr(sdi3g_enable_b, 0);
    EXPECT_EQ(xo2_status(cpld_port_sdi3g), 0u);
    csr(sdi3g_enable_b, sdi3g_enables_on);
    EXPECT_NE(xo2_status(cpld_port_sdi3g) & xo2::status_enabled, 0u) << "the CPLD kept its state";
    // Calls the board's own power cycle and not the fixture's, after which a port opened with
    // open_sdi3g_port() still answers in the other tests.
    board().power_cycle();
    EXPECT_EQ(xo2_read(cpld_port_sdi3g, xo2::idcode_pub, 0, 4), Row(4, 0)) << "enables clear at power-up";
}

TEST_F(Modules, DipSwitchesFollowTheirSetting)
{
    ASSERT_EQ(board().set("dip_switches", "0x7"), "");
    EXPECT_EQ(csr(sdi3g_dip_switches), 0x7u);
}

TEST_F(Modules, PlainRegistersKeepWhatIsWritten)
{
    for (uint32_t offset : {0xC0A084u, 0xD0A084u, 0x1000C0u, 0x80010u, 0xFFFFFCu}) {
        csr(offset, 15);
        EXPECT_EQ(csr(offset), 15u) << std::hex << offset;
    }
    uint32_t v = 0;
    EXPECT_EQ(board().csr_read(0x1000000, v), KU_ERROR_PARAMETER);
    EXPECT_EQ(board().csr_write(0x100002, 1), KU_ERROR_PARAMETER);
    csr(0xC0A084, 0);
    power_cycle();
    csr(0xD0A084, 5);
    power_cycle();
    EXPECT_EQ(csr(0xD0A084), 0u) << "registers clear at power-up";
}

} // namespace
} // namespace zorsim::belmar2::testing
