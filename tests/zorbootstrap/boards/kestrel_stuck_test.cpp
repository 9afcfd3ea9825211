// Stuck and lying hardware during a whole board update: a flash whose WIP
// never clears or whose WEL never sets, an EEPROM controller that stays
// busy, a driver that keeps answering "sleeping", requests that stay
// pending for ever.  Every wait ends with the step's error code and
// message, and the next run, with the fault gone, repairs the board.
//
// This program counts the programmers' pauses (10 ms per flash status read,
// 100 ms per "sleeping" answer) in ku_usleep before it sleeps; the board's
// virtual time makes the sleeps take no real time.
#include <atomic>
#include <ctime>

#include "kestrel_fixture.h"

namespace {
std::atomic<uint64_t> paused_us{0};
} // namespace

extern "C" int ku_usleep(ku_handle *, int usec)
{
    paused_us += static_cast<uint64_t>(usec > 0 ? usec : 0);
    const timespec pause{usec / 1000000, (usec % 1000000) * 1000L};
    nanosleep(&pause, nullptr);
    return KU_OK;
}

namespace kestrel_test {
namespace {

using zorsim::belmar2::cpld_main;
using zorsim::belmar2::cpld_sdi3g;

std::vector<uint8_t> bitstream(uint32_t version, size_t size)
{
    zorfwgen::BitstreamDesc desc;
    desc.version = version;
    desc.size = size;
    return zorfwgen::make_bitstream(desc);
}

std::vector<uint8_t> plx_image(uint32_t version)
{
    zorfwgen::PlxDesc desc;
    desc.version = version;
    desc.count = 12;
    return zorfwgen::make_plx(desc);
}

// Small images of every chip the update writes.
struct Images {
    std::vector<uint8_t> main = cpld_image("345", 8);
    std::vector<uint8_t> fpga = bitstream(zorfwgen::version_word(2, 6, 23, 1), 4098);
    std::vector<uint8_t> plx = plx_image(0x01050607);
    std::vector<uint8_t> sdi3g = cpld_image("567", 8);
    bs_device_setup setup{};

    Images()
    {
        setup.name = "Belmar2";
        setup.devtype = 28;
        setup.bitfile = kestrel_bitfile_data;
        setup.update = kestrel_update;
        put(0, main, 0x00030405);
        put(1, fpga, zorfwgen::version_word(2, 6, 23, 1));
        put(2, plx, 0x01050607);
        put(9, sdi3g, 0x00050607);
    }
    void put(unsigned chipid, std::vector<uint8_t> &image, unsigned version)
    {
        setup.data[chipid] = {image.data(), static_cast<unsigned>(image.size()), version, 0};
    }
};

// The value that turns a board fault off.
std::string default_of(const std::string &key)
{
    if (key.ends_with(".wip_stuck"))
        return "off";
    if (key.ends_with(".stuck_error"))
        return "none";
    return "0";
}

struct StuckCase {
    const char *what;
    KeyValues faults; // board.conf keys of the fault; cleared for the second run
    int result;
    std::string message;    // the line that names the failure
    uint64_t max_paused_ms; // how long the run would have paused at most, the
                            // chips' normal busy periods before the fault included
};

void PrintTo(const StuckCase &c, std::ostream *os) { *os << c.what; }

class StuckHardware : public Belmar2, public ::testing::WithParamInterface<StuckCase> {
protected:
    // A board with older firmware in every chip: the FPGA's flash holds
    // another image, so its block must be erased.
    void SetUp() override
    {
        open_board();
        ASSERT_EQ(
            zorsim::belmar2::preload_fpga(board(), bitstream(zorfwgen::version_word(2, 6, 22, 1), 8194)), "");
        apply_faults(false);
        power_cycle();
    }

    // The driver's keys are read at the next open, the board's take effect
    // at once (a flash stuck from power-up must be stuck at the power-up).
    void apply_faults(bool clear)
    {
        for (const auto &[key, value] : GetParam().faults) {
            if (key.rfind("sleeping", 0) == 0 || key == "pending") {
                if (clear)
                    sim.unset("belmar", 0, key);
                else
                    sim.set("belmar", 0, key, value);
            } else {
                set(key, clear ? default_of(key) : value);
            }
        }
    }

    int update(std::string &text)
    {
        paused_us = 0;
        capture();
        int res = kestrel_update(pbs, &images.setup, BS_ALL_CHIPS);
        text = console();
        return res;
    }

    bool all_written()
    {
        return zorsim::belmar2::cpld_holds(board(), cpld_main, images.main) &&
               zorsim::belmar2::fpga_holds(board(), images.fpga) &&
               zorsim::belmar2::eeprom_holds(board(), images.plx) &&
               zorsim::belmar2::cpld_holds(board(), cpld_sdi3g, images.sdi3g);
    }

    Images images;
};

// The message ends a line; a progress bar may stand before it.
bool has_message(const std::string &text, const std::string &message)
{
    return text.find(message + "\n") != std::string::npos;
}

TEST_P(StuckHardware, EndsWithTheStepsCodeAndTheNextRunRepairsTheBoard)
{
    const StuckCase &c = GetParam();
    std::string text;
    EXPECT_EQ(update(text), c.result) << text;
    EXPECT_TRUE(has_message(text, c.message)) << text;
    EXPECT_LE(paused_us / 1000, c.max_paused_ms);
    std::printf("%s: %d after %llu ms of pauses\n", c.what, c.result,
                static_cast<unsigned long long>(paused_us / 1000));
    EXPECT_FALSE(all_written());

    // The operator starts the machine again and runs the updater again.
    // Where the FPGA's flash was left erased, the FPGA reports no version
    // and the SDI3G CPLD cannot be reached: that run asks for another one
    // after a power-up, which finishes the job.
    apply_faults(true);
    power_cycle();
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(update(text), KU_OK) << text;
        const bool again = pbs->brerun != 0;
        power_cycle();
        if (!again)
            break;
        EXPECT_EQ(run, 1) << "a third run asked for";
    }
    EXPECT_TRUE(all_written());
}

const std::string timeout_88 = "88/KU_ERROR_TIMEOUT. Operation timed out.";
const std::string program_35 = "35/KU_ERROR_PROGRAM. Illegal internal state.";
const std::string debug = std::to_string(OXLINK_REQ_DEBUG);

INSTANTIATE_TEST_SUITE_P(
    Faults, StuckHardware,
    ::testing::Values(
        // WIP sticks at the erase of the FPGA's block: 1000 status reads,
        // 10 ms apart.
        StuckCase{"FlashWipStuckAtErase",
                  {{"flash3.wip_stuck", "2"}},
                  KU_ERROR_TIMEOUT,
                  "virtex_program_sector: virtex_flashw(KESTREL_SPIFLASH_ERASE_SECTOR,00000000) = " +
                      timeout_88,
                  15000},
        // The chip says why it is stuck: the program failed.
        StuckCase{"FlashWipStuckWithProgramError",
                  {{"flash5.wip_stuck", "3"}, {"flash5.stuck_error", "p_err"}},
                  KU_ERROR_PROGRAM,
                  "virtex_program_sector: virtex_flashw(KESTREL_SPIFLASH_PAGE_PROGRAM) = " + program_35,
                  17500},
        // Busy from power-up: the chip does not even identify itself, and
        // the programmer stops before it writes anything, with no message
        // of its own (the session prints the code's text).
        StuckCase{"FlashBusyFromPowerUp",
                  {{"flash0.wip_stuck", "0"}},
                  KU_ERROR_UNKNOWNFLASH,
                  "  virtex7 2.6.23.1\t4098\t'virtex7 20160905'\n\n",
                  2000},
        // WEL never sets: 100 reads 10 ms apart.
        StuckCase{"FlashWriteEnableNeverLatches",
                  {{"flash6.wel_never", "1"}},
                  KU_ERROR_TIMEOUT,
                  "virtex_program: virtex_flash_we(chip:6) failed " + timeout_88,
                  3000},
        // The switch's EEPROM controller stays busy: 1000 reads 10 us apart.
        StuckCase{"EepromControllerStaysBusy",
                  {{"eeprom_stuck_busy", "1"}},
                  KU_ERROR_TIMEOUT,
                  "plx_program() plx_eepromw() failed: 'KU_ERROR_TIMEOUT. Operation timed out.'",
                  7500},
        // The driver answers every register access "sleeping": each ends
        // after 150 sends 100 ms apart; the CPLD then reads as unknown and
        // is left alone.
        StuckCase{"DriverSleepsForEver",
                  {{"sleeping", "100000000"}, {"sleeping.code", debug}},
                  KU_ERROR_UNKNOWNFLASH,
                  "machxo2_program() failed: 'KU_ERROR_UNKNOWNFLASH. This flash chip is not supported by the "
                  "software.'",
                  30 * 15000},
        // Register accesses stay pending for ever: the updater never waits
        // on one; each counts as a failed access.
        StuckCase{"RequestsStayPendingForEver",
                  {{"pending", debug}},
                  KU_ERROR_UNKNOWNFLASH,
                  "machxo2_program() failed: 'KU_ERROR_UNKNOWNFLASH. This flash chip is not supported by the "
                  "software.'",
                  0}),
    zor::test_names::NamedByWhat{});

} // namespace
} // namespace kestrel_test
