// The MachXO2 CPLDs through their configuration ports, with the sysCONFIG
// command frames of the Lattice programming guide.
#include "belmar2/preload.h"
#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

using Row = std::vector<uint8_t>;

Row row_of(uint8_t seed) {
    Row r(xo2::kRowBytes);
    for (size_t i = 0; i < r.size(); i++)
        r[i] = static_cast<uint8_t>(seed * 31 + i);
    return r;
}

class MachXO2Port : public VirtualBelmar2, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        VirtualBelmar2::SetUp();
        if (base() == kCpldPortSdi3g)
            open_sdi3g_port();
    }
    uint32_t base() const { return GetParam(); }
    unsigned index() const {
        return base() == kCpldPortMain ? kCpldMain : base() == kCpldPortRal ? kCpldRal : kCpldSdi3g;
    }
    bool fail() { return (xo2_status(base()) & xo2::kStatusFail) != 0; }
    void wait_ready() {
        for (int i = 0; i < 100; i++) {
            if ((xo2_status(base()) & xo2::kStatusBusy) == 0)
                return;
        }
        FAIL() << "CPLD stayed busy";
    }
    void enable() {
        xo2_write(base(), xo2::kEnableX, 0x080000);
        wait_ready();
    }
    void erase() {
        xo2_write(base(), xo2::kErase, 0x040000);
        wait_ready();
    }
    void program_rows(const std::vector<Row> &rows) {
        xo2_write(base(), xo2::kInitAddress, 0);
        for (const Row &r : rows) {
            xo2_write(base(), xo2::kProgIncrNv, 0, r);
            wait_ready();
        }
    }
    std::vector<Row> read_rows(size_t count) {
        xo2_write(base(), xo2::kInitAddress, 0);
        std::vector<Row> rows;
        for (size_t i = 0; i < count; i++)
            rows.push_back(xo2_read(base(), xo2::kReadIncrNv, 0x100001, xo2::kRowBytes));
        return rows;
    }
    const uint8_t *array() { return board().context().cpld[index()]; }
};

TEST_P(MachXO2Port, AnswersIdcodeMsbFirst) {
    EXPECT_EQ(xo2_read(base(), xo2::kIdcodePub, 0, 4), (Row{0x01, 0x2B, 0xD0, 0x43}));
}

TEST_P(MachXO2Port, ProgramsVerifiesAndSetsDone) {
    std::vector<Row> rows = {row_of(1), row_of(2), row_of(3)};
    enable();
    EXPECT_NE(xo2_status(base()) & xo2::kStatusEnabled, 0u);
    erase();
    EXPECT_FALSE(fail());
    program_rows(rows);
    EXPECT_FALSE(fail());
    EXPECT_EQ(read_rows(4), (std::vector<Row>{row_of(1), row_of(2), row_of(3), Row(16, 0)}));
    xo2_write(base(), xo2::kProgramDone, 0);
    wait_ready();
    xo2_write(base(), xo2::kDisable, 0, {}, 2);
    xo2_write(base(), xo2::kNoop, 0);
    uint32_t status = xo2_status(base());
    EXPECT_NE(status & xo2::kStatusDone, 0u);
    EXPECT_EQ(status & (xo2::kStatusEnabled | xo2::kStatusFail | xo2::kStatusBusy), 0u);
    EXPECT_EQ(array()[16], row_of(2)[0]);
}

TEST_P(MachXO2Port, RefusesFlashCommandsOutsideConfigurationMode) {
    enable();
    erase();
    program_rows({row_of(7)});
    xo2_write(base(), xo2::kProgramDone, 0);
    wait_ready();
    xo2_write(base(), xo2::kDisable, 0, {}, 2);

    struct Refused {
        uint8_t cmd;
        uint32_t operand;
        Row data;
    };
    const Refused refused[] = {
        {xo2::kErase, 0x040000, {}},
        {xo2::kInitAddress, 0, {}},
        {xo2::kProgIncrNv, 0, row_of(9)},
        {xo2::kProgramDone, 0, {}},
    };
    for (const Refused &r : refused) {
        xo2_write(base(), r.cmd, r.operand, r.data);
        EXPECT_TRUE(fail()) << std::hex << int{r.cmd};
        xo2_write(base(), xo2::kNoop, 0);
        xo2_write(base(), xo2::kDisable, 0, {}, 2);
        EXPECT_FALSE(fail()) << "the next command that runs clears Fail";
    }
    EXPECT_NE(xo2_status(base()) & xo2::kStatusDone, 0u) << "DONE untouched";
    EXPECT_EQ(Row(array(), array() + 16), row_of(7)) << "rows untouched";
    EXPECT_EQ(xo2_read(base(), xo2::kReadIncrNv, 0x100001, 16), Row(16, 0))
        << "no row read outside configuration mode";
}

TEST_P(MachXO2Port, EraseClearsRowsAndDone) {
    enable();
    erase();
    program_rows({row_of(1), row_of(2)});
    xo2_write(base(), xo2::kProgramDone, 0);
    wait_ready();
    ASSERT_NE(xo2_status(base()) & xo2::kStatusDone, 0u);
    erase();
    EXPECT_EQ(xo2_status(base()) & xo2::kStatusDone, 0u);
    EXPECT_EQ(read_rows(2), (std::vector<Row>{Row(16, 0), Row(16, 0)}));
}

TEST_P(MachXO2Port, ProgrammingOnlySetsBits) {
    enable();
    erase();
    program_rows({Row(16, 0x0F)});
    program_rows({Row(16, 0xF0)});
    EXPECT_EQ(read_rows(1)[0], Row(16, 0xFF));
    program_rows({Row(16, 0x00)});
    EXPECT_EQ(read_rows(1)[0], Row(16, 0xFF)) << "only an erase clears a row";
}

TEST_P(MachXO2Port, RefusesARowWithTheWrongByteCount) {
    enable();
    erase();
    xo2_write(base(), xo2::kInitAddress, 0);
    xo2_write(base(), xo2::kProgIncrNv, 0, Row(15, 0xAA));
    EXPECT_TRUE(fail());
    xo2_write(base(), xo2::kProgIncrNv, 0, Row(17, 0xAA));
    EXPECT_TRUE(fail());
    EXPECT_EQ(read_rows(1)[0], Row(16, 0));
}

TEST_P(MachXO2Port, FlashEndsAfterTheMachXO2_7000Rows) {
    enable();
    erase();
    // Move the address to the last row with reads, then program past it.
    xo2_write(base(), xo2::kInitAddress, 0);
    xo2_read(base(), xo2::kReadIncrNv, 0x100000 | (xo2::kConfigRows - 1), 1);
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(4));
    EXPECT_FALSE(fail()) << "row 9211 exists";
    EXPECT_EQ(Row(array() + (xo2::kConfigRows - 1) * 16, array() + xo2::kConfigRows * 16), row_of(4));
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(5));
    EXPECT_TRUE(fail()) << "row 9212 does not";
}

TEST_P(MachXO2Port, AMachXO2_4000HasFewerRows) {
    configure({"cpld_" + std::string(kCpldNames[index()]) + ".idcode=0x012bc043"});
    reopen();
    enable();
    erase();
    xo2_write(base(), xo2::kInitAddress, 0);
    xo2_read(base(), xo2::kReadIncrNv, 0x100000 | (5758 - 1), 1);
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(4));
    EXPECT_FALSE(fail()) << "row 5757 exists";
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(5));
    EXPECT_TRUE(fail()) << "row 5758 does not";
}

TEST_P(MachXO2Port, EnableTakesOnlyItsOperand) {
    xo2_write(base(), xo2::kEnableX, 0x000000);
    EXPECT_TRUE(fail());
    EXPECT_EQ(xo2_status(base()) & xo2::kStatusEnabled, 0u);
    enable();
    EXPECT_FALSE(fail());
    EXPECT_NE(xo2_status(base()) & xo2::kStatusEnabled, 0u);
}

TEST_P(MachXO2Port, ARowReadNeedsItsFlag) {
    enable();
    erase();
    program_rows({row_of(6)});
    xo2_write(base(), xo2::kInitAddress, 0);
    EXPECT_EQ(xo2_read(base(), xo2::kReadIncrNv, 0x000001, xo2::kRowBytes), Row(16, 0));
    EXPECT_EQ(xo2_read(base(), xo2::kReadIncrNv, 0x100001, xo2::kRowBytes), row_of(6)) << "the address did not move";
}

TEST_P(MachXO2Port, EraseAndInitAddressResetTheRowAddress) {
    enable();
    erase();
    program_rows({row_of(1), row_of(2)});
    erase();
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(3)); // no LSC_INIT_ADDRESS: the erase reset it
    wait_ready();
    const uint8_t *rows = array();
    EXPECT_EQ(Row(rows, rows + 16), row_of(3));
    xo2_write(base(), xo2::kInitAddress, 0);
    EXPECT_EQ(xo2_read(base(), xo2::kReadIncrNv, 0x100001, xo2::kRowBytes), row_of(3));
    EXPECT_EQ(xo2_read(base(), xo2::kReadIncrNv, 0x100001, xo2::kRowBytes), Row(16, 0));
}

TEST_P(MachXO2Port, StaysBusyForTheConfiguredReadsAndRefusesCommandsMeanwhile) {
    ASSERT_EQ(board().set("cpld_erase_busy_reads", "4"), "");
    enable();
    xo2_write(base(), xo2::kErase, 0x040000);
    xo2_write(base(), xo2::kInitAddress, 0);
    xo2_write(base(), xo2::kProgIncrNv, 0, row_of(1)); // ignored: busy
    EXPECT_EQ(xo2_read(base(), xo2::kCheckBusy, 0, 1), Row{0x80});
    for (int i = 0; i < 3; i++)
        EXPECT_NE(xo2_status(base()) & xo2::kStatusBusy, 0u) << i;
    EXPECT_EQ(xo2_status(base()) & xo2::kStatusBusy, 0u);
    EXPECT_EQ(xo2_read(base(), xo2::kCheckBusy, 0, 1), Row{0x00});
    EXPECT_EQ(read_rows(1)[0], Row(16, 0));
}

TEST_P(MachXO2Port, FrameWithoutOperandsIsRefused) {
    enable();
    csr(base() + kCfgCr, 0x80);
    csr(base() + kCfgTxDr, xo2::kErase);
    csr(base() + kCfgTxDr, 0x04);
    csr(base() + kCfgCr, 0);
    EXPECT_TRUE(fail());
}

TEST_P(MachXO2Port, DoneAndRowsSurviveAPowerCycle) {
    enable();
    erase();
    program_rows({row_of(3)});
    xo2_write(base(), xo2::kProgramDone, 0);
    wait_ready();
    power_cycle();
    reopen();
    uint32_t status = xo2_status(base());
    EXPECT_NE(status & xo2::kStatusDone, 0u);
    EXPECT_EQ(status & xo2::kStatusEnabled, 0u) << "configuration mode ends with the power";
    enable();
    EXPECT_EQ(read_rows(1)[0], row_of(3));
}

INSTANTIATE_TEST_SUITE_P(EveryPort, MachXO2Port, ::testing::Values(kCpldPortMain, kCpldPortRal, kCpldPortSdi3g),
                         [](const auto &p) {
                             return p.param == kCpldPortMain ? std::string("main")
                                    : p.param == kCpldPortRal ? std::string("ral")
                                                                  : std::string("sdi3g");
                         });

using Modules = VirtualBelmar2;

TEST_F(Modules, FittedModulesIdentifyThemselves) {
    EXPECT_EQ(csr(kRalIdent), kModuleIdentFitted);
    EXPECT_EQ(csr(kSdi3gIdent), kModuleIdentFitted);
    EXPECT_EQ(csr(kSdi3gDipSwitches), 0xFu);
    csr(kSdi3gIdent, 0);
    csr(kSdi3gDipSwitches, 0);
    EXPECT_EQ(csr(kSdi3gIdent), kModuleIdentFitted) << "identification is read-only";
    EXPECT_EQ(csr(kSdi3gDipSwitches), 0xFu) << "switches are not registers";
}

TEST_F(Modules, AModuleNotFittedAnswersNothing) {
    ASSERT_EQ(board().set("sdi3g_fitted", "0"), "");
    EXPECT_EQ(csr(kSdi3gIdent), 0u);
    EXPECT_EQ(csr(kSdi3gDipSwitches), 0u);
    EXPECT_EQ(xo2_read(kCpldPortSdi3g, xo2::kIdcodePub, 0, 4), Row(4, 0));
    EXPECT_EQ(csr(kRalIdent), kModuleIdentFitted) << "the RAL module is still there";
    EXPECT_EQ(xo2_read(kCpldPortMain, xo2::kIdcodePub, 0, 4), (Row{0x01, 0x2B, 0xD0, 0x43}));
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

constexpr Sdi3gPortCase kSdi3gPortCases[] = {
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

TEST_P(Sdi3gPort, AnswersOnlyBehindItsEnablesAndANewEnoughFpga) {
    const Sdi3gPortCase &c = GetParam();
    if (c.fpga != 0) {
        ASSERT_EQ(preload_fpga(board(), make_stream(c.fpga, 16)), "");
    }
    power_cycle();
    csr(kSdi3gEnableA, c.enable_a);
    csr(kSdi3gEnableB, c.enable_b);
    const Row working{0x01, 0x2B, 0xD0, 0x43};
    EXPECT_EQ(xo2_read(kCpldPortSdi3g, xo2::kIdcodePub, 0, 4), c.answers ? working : Row(4, 0));
    // What goes to a closed port does not reach the CPLD.
    xo2_write(kCpldPortSdi3g, xo2::kEnableX, 0x080000);
    EXPECT_EQ(board().context().vs->cpld[kCpldSdi3g].enabled != 0, c.answers);
    EXPECT_EQ(xo2_read(kCpldPortMain, xo2::kIdcodePub, 0, 4), working) << "the main CPLD needs no enables";
}

INSTANTIATE_TEST_SUITE_P(Cases, Sdi3gPort, ::testing::ValuesIn(kSdi3gPortCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(Modules, TheSdi3gPortClosesWithItsEnablesAndAtPowerUp) {
    open_sdi3g_port();
    xo2_write(kCpldPortSdi3g, xo2::kEnableX, 0x080000);
    csr(kSdi3gEnableB, 0);
    EXPECT_EQ(xo2_status(kCpldPortSdi3g), 0u);
    csr(kSdi3gEnableB, kSdi3gEnablesOn);
    EXPECT_NE(xo2_status(kCpldPortSdi3g) & xo2::kStatusEnabled, 0u) << "the CPLD kept its state";
    board().power_cycle();
    EXPECT_EQ(xo2_read(kCpldPortSdi3g, xo2::kIdcodePub, 0, 4), Row(4, 0)) << "enables clear at power-up";
}

TEST_F(Modules, DipSwitchesFollowTheirSetting) {
    ASSERT_EQ(board().set("dip_switches", "0x7"), "");
    EXPECT_EQ(csr(kSdi3gDipSwitches), 0x7u);
}

TEST_F(Modules, PlainRegistersKeepWhatIsWritten) {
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
