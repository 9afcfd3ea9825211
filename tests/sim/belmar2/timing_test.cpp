// Busy periods in board time: each chip operation shows WIP or Busy for its
// datasheet duration, typical or slowest, and not a moment longer.
#include "board_fixture.h"

namespace zorsim::belmar2 {
// Found by the parameters' printer, so the names read "typical" and not a byte.
static void PrintTo(Timing timing, std::ostream *os)
{
    *os << (timing == Timing::typical ? "typical" : "slowest");
}
} // namespace zorsim::belmar2

namespace zorsim::belmar2::testing {
namespace {

// TimedOperation's function pointers take a BusyTiming, and BusyTiming's test parameter holds a
// TimedOperation, so one of the two has to be declared ahead of the other.
class BusyTiming;

// One row of the table below: kind selects the expected duration from busy_duration, start issues
// the command on the fixture, and busy polls the same chip's own status. Both are plain function
// pointers, so the lambdas that fill them must not capture anything.
struct TimedOperation {
    BusyKind kind;
    const char *name;
    void (*start)(BusyTiming &);
    bool (*busy)(BusyTiming &);
};
// GoogleTest finds it by argument-dependent lookup and prints the name instead of the struct's raw
// bytes.
void PrintTo(const TimedOperation &c, std::ostream *os) { *os << c.name; }

class BusyTiming : public VirtualBelmar2,
                   public ::testing::WithParamInterface<std::tuple<TimedOperation, Timing>> {
public:
    // Write enable goes first because a SPI flash ignores program, erase and register writes
    // without it. The command itself goes last, so the busy period begins as the call returns.
    void flash_start(uint8_t cmd, uint32_t value = 0)
    {
        flash_cmd(0, spi::wren);
        flash_address(0, 0);
        flash_cmd(0, cmd, value);
    }
    bool flash_busy() { return (flash_read(0, spi::rdsr1) & spi::wip) != 0; }
    void cpld_start(uint8_t cmd, const std::vector<uint8_t> &data = {})
    {
        // Enabling the configuration interface and resetting the address come before cmd, which
        // makes the timed command the last one sent. Only the erase carries an operand other than
        // 0, and only the row program passes data.
        xo2_write(cpld_port_main, xo2::enable_x, 0x080000);
        xo2_write(cpld_port_main, xo2::init_address, 0);
        xo2_write(cpld_port_main, cmd, cmd == xo2::isc_erase ? 0x040000 : 0, data);
    }
    bool cpld_busy() { return (xo2_status(cpld_port_main) & xo2::status_busy) != 0; }
    void eeprom_start(uint32_t command)
    {
        plx(plx::eeprom_buffer, 0x12345678);
        // Write enable is sent for a write alone and has to precede the command; a read goes
        // straight to it.
        if (command == plx::eeprom_write)
            plx(plx::eeprom_control, plx::eeprom_write_enable);
        plx(plx::eeprom_control, command | 3);
    }
    bool eeprom_busy() { return (plx(plx::eeprom_control) & plx::eeprom_busy) != 0; }
};

// Eight operations, each run with both timings, give sixteen tests. A new BusyKind is covered by
// adding one row with its start and its busy poll.
const TimedOperation operations[] = {
    {BusyKind::flash_page_program, "FlashPageProgram", [](BusyTiming &t) { t.flash_start(spi::k4qpp); },
     [](BusyTiming &t) { return t.flash_busy(); }},
    {BusyKind::flash_sector_erase, "FlashSectorErase", [](BusyTiming &t) { t.flash_start(spi::k4se); },
     [](BusyTiming &t) { return t.flash_busy(); }},
    {BusyKind::flash_register_write, "FlashRegisterWrite",
     [](BusyTiming &t) { t.flash_start(spi::wrr, 0x02); }, [](BusyTiming &t) { return t.flash_busy(); }},
    {BusyKind::cpld_erase, "CpldErase", [](BusyTiming &t) { t.cpld_start(xo2::isc_erase); },
     [](BusyTiming &t) { return t.cpld_busy(); }},
    {BusyKind::cpld_row, "CpldRow",
     [](BusyTiming &t) { t.cpld_start(xo2::prog_incr_nv, std::vector<uint8_t>(xo2::row_bytes, 0x5A)); },
     [](BusyTiming &t) { return t.cpld_busy(); }},
    {BusyKind::cpld_done, "CpldDone", [](BusyTiming &t) { t.cpld_start(xo2::program_done); },
     [](BusyTiming &t) { return t.cpld_busy(); }},
    {BusyKind::eeprom_write, "EepromWrite", [](BusyTiming &t) { t.eeprom_start(plx::eeprom_write); },
     [](BusyTiming &t) { return t.eeprom_busy(); }},
    {BusyKind::eeprom_read, "EepromRead", [](BusyTiming &t) { t.eeprom_start(plx::eeprom_read); },
     [](BusyTiming &t) { return t.eeprom_busy(); }},
};

TEST_P(BusyTiming, LastsItsDatasheetDurationInBoardTime)
{
    const auto &[op, timing] = GetParam();
    // The settings take effect with the reopen that follows. A factor of 1 leaves the datasheet
    // duration unscaled, so it can be compared directly.
    configure({timing == Timing::slowest ? "timing=slowest" : "timing=typical", "timing_factor=1"});
    reopen();
    const BusyDuration &d = busy_duration(op.kind);
    // The duration must be longer than 20 us: it is unsigned, and the subtraction below would wrap
    // for a shorter one.
    const uint64_t duration = timing == Timing::slowest ? d.slowest_ns : d.typical_ns;
    op.start(*this);
    // A status read costs a few requests of 1.1 us: 20 us before the end
    // the chip is still busy, 20 us after it no longer.
    pass(duration - 20 * us);
    EXPECT_TRUE(op.busy(*this));
    // Steps from 20 us before the end to 20 us after it. For a duration of 700 us the polls come
    // at about 680 and 720 us, each a little later by the cost of the requests.
    pass(40 * us);
    EXPECT_FALSE(op.busy(*this));
}

INSTANTIATE_TEST_SUITE_P(Chips, BusyTiming,
                         ::testing::Combine(::testing::ValuesIn(operations),
                                            ::testing::Values(Timing::typical, Timing::slowest)),
                         [](const auto &p) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the two parts are simply joined: "CpldRow" with the
                             // slowest timing becomes "CpldRowSlowest".
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) == Timing::slowest ? "Slowest" : "Typical");
                         });

TEST_F(VirtualBelmar2, TimingFactorStretchesEveryBusyPeriod)
{
    configure({"timing=slowest", "timing_factor=4"});
    reopen();
    flash_cmd(0, spi::wren);
    flash_address(0, 0);
    flash_cmd(0, spi::k4se);
    // The factor multiplies the chip's duration but not the 20 us margin, which covers the cost of
    // the status reads. A sector erase still busy here shows that the factor is applied, and the
    // poll 40 us later that it is not exceeded.
    pass(4 * busy_duration(BusyKind::flash_sector_erase).slowest_ns - 20 * us);
    EXPECT_NE(flash_read(0, spi::rdsr1) & spi::wip, 0u);
    pass(40 * us);
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wip, 0u);
}

} // namespace
} // namespace zorsim::belmar2::testing
