// Faults set per board: what each one does to the chips, seen through
// their registers.
#include <csignal>
#include <fstream>
#include <sstream>

#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

using Window = std::array<uint8_t, flash_window_size>;

// A programmed zero clears a bit, so any bit that still reads 1 afterwards shows what a fault held
// back.
Window zeros()
{
    Window w{};
    w.fill(0);
    return w;
}

class Faults : public VirtualBelmar2 {
protected:
    // Sets faults and powers the board up with them, as a user would:
    // zorsim set, then power-cycle.
    void with(const std::vector<std::pair<std::string, std::string>> &settings)
    {
        // set() returns an empty string on success and the error text otherwise. A fatal assertion
        // ends this helper and not the test that called it, so after a refused setting the power
        // cycle is skipped and the test goes on.
        for (const auto &[key, value] : settings)
            ASSERT_EQ(board().set(key, value), "") << key;
        power_cycle();
    }
    uint8_t status(unsigned chip) { return static_cast<uint8_t>(flash_read(chip, spi::rdsr1)); }
    // Returns the first status that has WIP clear, with its error bits, or one last reading after
    // 1000 busy polls. A stuck chip therefore comes back with WIP still set instead of hanging the
    // test.
    uint32_t wait_flash(unsigned chip)
    {
        for (int i = 0; i < 1000; i++) {
            uint8_t sr = status(chip);
            if ((sr & spi::wip) == 0)
                return sr;
        }
        return status(chip);
    }
};

TEST_F(Faults, FlashChipWithAnotherIdentification)
{
    with({{"flash2.rdid", "0x00180201"}});
    // The other chips are compared with the normal identification, so a fault that leaks beyond
    // chip 2 fails here too.
    for (unsigned chip = 0; chip < flash_chips; chip++)
        EXPECT_EQ(flash_read(chip, spi::rdid), chip == 2 ? 0x00180201u : flash_rdid) << chip;
}

// One way of sticking: error is the text given to the stuck_error setting, and error_bits are the
// status bits expected next to WIP.
struct StuckCase {
    const char *name;
    const char *error;
    uint8_t error_bits;
};
void PrintTo(const StuckCase &c, std::ostream *os) { *os << c.name; }

class StuckWip : public Faults, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckWip, FromPowerUpTheChipNeverReady)
{
    // A count of 0 needs no operation first, so the chip is already busy at the first status read.
    with({{"flash4.wip_stuck", "0"}, {"flash4.stuck_error", GetParam().error}});
    EXPECT_EQ(status(4), spi::wip | GetParam().error_bits);
    flash_cmd(4, spi::wren);
    flash_cmd(4, spi::clsr);
    // The stuck chip uses up the 1000 polls. The exact comparison also shows that WREN did not set
    // the write enable latch.
    EXPECT_EQ(wait_flash(4), spi::wip | GetParam().error_bits) << "neither WREN nor CLSR gets it out";
    EXPECT_EQ(status(3), 0u);
}

TEST_P(StuckWip, AfterSomeOperationsTheChipSticks)
{
    with({{"flash1.wip_stuck", "2"}, {"flash1.stuck_error", GetParam().error}});
    // This leaves byte 0 of the chip at 0x00, so the erase that follows shows whether it took
    // effect: 0xFF if it did, 0x00 if it did not.
    program(flash_all_chips, 0, zeros()); // operation 1 of chip 1: fine
    EXPECT_EQ(wait_flash(1), 0u);
    erase(1, 0); // operation 2: sticks
    // The mask keeps the outcome to WIP and the two error bits and ignores the rest of the status
    // register.
    EXPECT_EQ(wait_flash(1) & (spi::wip | spi::e_err | spi::p_err), spi::wip | GetParam().error_bits);
    // With an error bit the operation that stuck did nothing.
    EXPECT_EQ(board().flash().chip_byte(1, 0), GetParam().error_bits != 0 ? 0x00 : 0xFF);
    power_cycle();
    EXPECT_EQ(status(1), 0u) << "the count starts again at power-up";
}

INSTANTIATE_TEST_SUITE_P(ErrorBits, StuckWip,
                         ::testing::Values(StuckCase{"plain", "none", 0},
                                           StuckCase{"erase_error", "e_err", spi::e_err},
                                           StuckCase{"program_error", "p_err", spi::p_err}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(Faults, WriteEnableLatchNeverSets)
{
    with({{"flash6.wel_never", "1"}});
    flash_cmd(6, spi::wren);
    EXPECT_EQ(status(6) & spi::wel, 0u);
    program(flash_all_chips, 0, zeros());
    // The program command went to all chips, but without its latch chip 6 stays erased. Chip 5
    // took the same data and shows that the command itself worked.
    EXPECT_EQ(board().flash().chip_byte(6, 0), 0xFF);
    EXPECT_EQ(board().flash().chip_byte(5, 0), 0x00);
}

TEST_F(Faults, ProgrammedBitsThatDoNotStick)
{
    with({{"flash0.no_stick", "1"}});
    program(flash_all_chips, 0x1000, zeros());
    EXPECT_EQ(wait_flash(0), 0u) << "the chip reports no error";
    Window back = read_flash(flash_all_chips, 0x1000);
    // The window interleaves eight chips byte by byte, so chip 0 owns offsets 0, 8, 16 and so on.
    // Those stay erased although the status was clean, which means only a read back finds this
    // fault.
    for (uint32_t i = 0; i < flash_window_size; i++)
        ASSERT_EQ(back[i], i % 8 == 0 ? 0xFF : 0x00) << i;
}

class CpldFaults : public Faults {
protected:
    // The erase is accepted only in configuration mode, so the enable has to come first. Whether
    // the erase failed is left to the caller to check.
    void enable_and_erase()
    {
        xo2_write(cpld_port_main, xo2::enable_x, 0x080000);
        xo2_write(cpld_port_main, xo2::isc_erase, 0x040000);
        wait_cpld();
    }
    // Returns the last status read, which still has the busy bit set if 100 polls were not enough.
    // Reading does not clear Fail, so a second call after enable_and_erase() still sees a failed
    // erase.
    uint32_t wait_cpld()
    {
        uint32_t st = 0;
        for (int i = 0; i < 100; i++) {
            st = xo2_status(cpld_port_main);
            if ((st & xo2::status_busy) == 0)
                break;
        }
        return st;
    }
};

TEST_F(CpldFaults, AnotherIdcode)
{
    open_sdi3g_port();
    with({{"cpld_main.idcode", "0x012b5043"}});
    EXPECT_EQ(xo2_read(cpld_port_main, xo2::idcode_pub, 0, 4),
              (std::vector<uint8_t>{0x01, 0x2B, 0x50, 0x43}));
    EXPECT_EQ(xo2_read(cpld_port_sdi3g, xo2::idcode_pub, 0, 4),
              (std::vector<uint8_t>{0x01, 0x2B, 0xD0, 0x43}));
}

TEST_F(CpldFaults, FailAfterErase)
{
    // Written straight into the array, not through the port. A working erase would turn the byte
    // into 0x00, so finding 0x77 later proves the rows were left alone.
    board().context().cpld[cpld_main][5] = 0x77;
    with({{"cpld_main.fail_erase", "1"}});
    enable_and_erase();
    EXPECT_NE(wait_cpld() & xo2::status_fail, 0u);
    EXPECT_EQ(board().context().cpld[cpld_main][5], 0x77) << "nothing erased";
}

TEST_F(CpldFaults, FailAtOneRow)
{
    with({{"cpld_main.fail_row", "2"}});
    enable_and_erase();
    xo2_write(cpld_port_main, xo2::init_address, 0);
    // Rows count from 0, so the third write fails. The fourth succeeds and row 2 still reads 0x00
    // afterwards, so the address moves on past a failing row.
    for (int row = 0; row < 4; row++) {
        xo2_write(cpld_port_main, xo2::prog_incr_nv, 0, std::vector<uint8_t>(16, 0xA5));
        bool failed = (wait_cpld() & xo2::status_fail) != 0;
        EXPECT_EQ(failed, row == 2) << row;
    }
    EXPECT_EQ(board().context().cpld[cpld_main][1 * 16], 0xA5);
    EXPECT_EQ(board().context().cpld[cpld_main][2 * 16], 0x00) << "the failing row is not written";
}

TEST_F(CpldFaults, StuckBusyRefusesEverything)
{
    with({{"cpld_main.stuck_busy", "1"}});
    xo2_write(cpld_port_main, xo2::enable_x, 0x080000);
    // An ordinary busy period runs out after a number of status reads; this one must not.
    for (int i = 0; i < 10; i++)
        EXPECT_NE(xo2_status(cpld_port_main) & xo2::status_busy, 0u);
    EXPECT_EQ(xo2_status(cpld_port_main) & xo2::status_enabled, 0u);
    EXPECT_EQ(xo2_read(cpld_port_main, xo2::idcode_pub, 0, 4), (std::vector<uint8_t>{0x01, 0x2B, 0xD0, 0x43}))
        << "the identification still answers";
}

TEST_F(Faults, EepromStuckBusy)
{
    with({{"eeprom_stuck_busy", "1"}});
    // eeprom_write() normally returns how many reads the controller stayed busy; -1 means it never
    // became ready.
    EXPECT_EQ(eeprom_write(0, 0x5A), -1);
    EXPECT_EQ(board().plx().eeprom_word(0), 0xFFFFFFFFu);
}

TEST_F(Faults, RandomBitDropsRepeatFromTheirSeed)
{
    // Each call sets the seed, power-cycles and erases the chips again, so a round depends on its
    // seed and not on what the previous round left.
    auto dropped = [this](const char *seed) {
        with({{"bit_drop", "1"}, {"seed", seed}});
        for (unsigned chip = 0; chip < flash_chips; chip++) {
            erase(chip, 0);
            wait_flash(chip);
        }
        std::vector<uint32_t> positions;
        for (uint32_t a = 0; a < 4 * 512; a += 512) {
            program(flash_all_chips, a, zeros());
            Window back = read_flash(flash_all_chips, a);
            for (uint32_t i = 0; i < flash_window_size; i++) {
                // After programming zeros, a byte that is not 0 holds a dropped bit. The position
                // is the page's chip address times the eight chips plus the window offset: a = 512
                // and i = 3 give 4099.
                if (back[i] != 0)
                    positions.push_back(a * 8 + i);
            }
        }
        return positions;
    };
    std::vector<uint32_t> first = dropped("42");
    EXPECT_EQ(first.size(), 4u * flash_chips) << "one bit per chip and page";
    EXPECT_EQ(dropped("42"), first);
    EXPECT_NE(dropped("43"), first);
}

TEST_F(Faults, RandomExtraBusyReadsRepeatFromTheirSeed)
{
    auto busy_lengths = [this](const char *seed) {
        // With a base of one busy read and a chance of 0.5 for an extra one, each write should
        // take 1 or 2 reads.
        with({{"extra_busy", "0.5"}, {"seed", seed}, {"eeprom_busy_reads", "1"}});
        std::vector<int> lengths;
        for (uint32_t w = 0; w < 32; w++)
            lengths.push_back(eeprom_write(w, w));
        return lengths;
    };
    std::vector<int> first = busy_lengths("7");
    EXPECT_EQ(busy_lengths("7"), first);
    EXPECT_NE(std::count(first.begin(), first.end(), 2), 0) << "some periods are longer";
    EXPECT_NE(std::count(first.begin(), first.end(), 1), 0) << "and some are not";
    // The two counts must add up to the 32 writes, which rules out any third length.
    EXPECT_EQ(std::count(first.begin(), first.end(), 1) + std::count(first.begin(), first.end(), 2), 32);
}

TEST_F(Faults, PowerLossKeepsTheChipsAndClearsTheRest)
{
    ASSERT_EQ(board().set("power_loss_after", "5"), "");
    // The statement runs in a child process, because losing the power ends the process with
    // SIGKILL. The test process survives and looks at what the child left behind.
    EXPECT_EXIT(
        {
            program(flash_all_chips, 0x3000, zeros());
            csr(0xC0A084, 1);
            board().lose_power();
        },
        ::testing::KilledBySignal(SIGKILL), "");

    reopen();
    EXPECT_EQ(board().flash().chip_byte(0, 0x3000), 0x00) << "what was written before the cut stays";
    EXPECT_EQ(csr(0xC0A084), 0u) << "the board powered up again";
    EXPECT_FALSE(board().settings().power_loss_after.enabled()) << "one shot";
    // The setting must be gone from the stored configuration as well, or a later opening of the
    // board would arm the cut again.
    std::ifstream conf(dir_.path() + "/board.conf");
    std::stringstream text;
    text << conf.rdbuf();
    EXPECT_EQ(text.str().find("power_loss_after"), std::string::npos);
}

} // namespace
} // namespace zorsim::belmar2::testing
