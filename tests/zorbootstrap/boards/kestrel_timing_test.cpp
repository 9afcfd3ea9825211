// Every wait of the programmers against chips that take their datasheet
// maximum (the update succeeds) and against chips slower than that (the
// wait ends with its error and message).  The board keeps virtual time, so
// the seconds of an erase pass without real waiting.
#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

using zorsim::belmar2::cpld_main;

const std::string timeout_text = "KU_ERROR_TIMEOUT. Operation timed out.";

struct BoundCase {
    const char *what;
    unsigned chipid;
    const char *factor; // timing_factor on top of the slowest figures
    int result;
    std::string message;   // the line naming the failure ("" on success)
    uint64_t min_board_ms; // board time the chip must at least have taken
};

void PrintTo(const BoundCase &c, std::ostream *os) { *os << c.what; }

class WaitBound : public Belmar2, public ::testing::WithParamInterface<BoundCase> {
protected:
    // A board whose FPGA flash holds another image, so that its block must
    // be erased, with the slowest chips the datasheets allow (or slower).
    void SetUp() override
    {
        open_board();
        ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), bitstream(zorfwgen::version_word(2, 6, 22, 1))), "");
        power_cycle();
        set("timing", "slowest");
        set("timing_factor", GetParam().factor);
        setup.name = "Belmar2";
        setup.devtype = 28;
        setup.bitfile = kestrel_bitfile_data;
        setup.update = kestrel_update;
        setup.data[0] = {main.data(), static_cast<unsigned>(main.size()), 0x00030405, 0};
        setup.data[1] = {fpga.data(), static_cast<unsigned>(fpga.size()), zorfwgen::version_word(2, 6, 23, 1),
                         0};
        setup.data[2] = {plx.data(), static_cast<unsigned>(plx.size()), 0x01050607, 0};
    }

    static std::vector<uint8_t> bitstream(uint32_t version)
    {
        zorfwgen::BitstreamDesc desc;
        desc.version = version;
        desc.size = 8194;
        return zorfwgen::make_bitstream(desc);
    }

    bool written(unsigned chipid)
    {
        switch (chipid) {
        case 0:
            return zorsim::belmar2::cpld_holds(board(), cpld_main, main);
        case 1:
            return zorsim::belmar2::fpga_holds(board(), fpga);
        default:
            return zorsim::belmar2::eeprom_holds(board(), plx);
        }
    }

    std::vector<uint8_t> main = cpld_image("345", 8);
    std::vector<uint8_t> fpga = bitstream(zorfwgen::version_word(2, 6, 23, 1));
    std::vector<uint8_t> plx = [] {
        zorfwgen::PlxDesc desc;
        desc.version = 0x01050607;
        desc.count = 12;
        return zorfwgen::make_plx(desc);
    }();
    bs_device_setup setup{};
};

TEST_P(WaitBound, HoldsForTheDatasheetMaximumAndNoLonger)
{
    const BoundCase &c = GetParam();
    const uint64_t start = board().context().vs->clock_ns;
    capture();
    const int res = kestrel_update(pbs, &setup, c.chipid);
    const std::string text = console();
    EXPECT_EQ(res, c.result) << text;
    EXPECT_EQ(written(c.chipid), c.result == KU_OK) << text;
    if (!c.message.empty()) {
        EXPECT_NE(text.find(c.message + "\n"), std::string::npos) << text;
    }
    // The waits waited in board time, not in status reads.
    EXPECT_GE((board().context().vs->clock_ns - start) / 1000000, c.min_board_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Slowest, WaitBound,
    ::testing::Values(
        // A sector erase takes up to 2.6 s, a register write 0.5 s; the
        // status wait gives up after 10 s.
        BoundCase{.what = "FlashAtItsMaximum",
                  .chipid = 1,
                  .factor = "1",
                  .result = KU_OK,
                  .message = "",
                  .min_board_ms = 8 * 500 + 2600},
        BoundCase{.what = "FlashFourTimesSlower",
                  .chipid = 1,
                  .factor = "4",
                  .result = KU_ERROR_TIMEOUT,
                  .message = "virtex_program_sector: "
                             "virtex_flashw(KESTREL_SPIFLASH_ERASE_SECTOR,00000000) = "
                             "88/KU_ERROR_TIMEOUT. Operation timed out.",
                  .min_board_ms = 10000},
        // The CPLD's erase takes up to 9.2 s; its wait gives up after 30 s.
        BoundCase{.what = "CpldAtItsMaximum",
                  .chipid = 0,
                  .factor = "1",
                  .result = KU_OK,
                  .message = "",
                  .min_board_ms = 9200},
        BoundCase{.what = "CpldFourTimesSlower",
                  .chipid = 0,
                  .factor = "4",
                  .result = KU_ERROR_TIMEOUT,
                  .message = "machxo2_program() - machxo2_wait_status(erase) failed: '" + timeout_text + "'",
                  .min_board_ms = 30000},
        // An EEPROM word takes up to 5 ms to write; 1000 polls with their
        // pauses wait some 11 ms.
        BoundCase{.what = "EepromAtItsMaximum",
                  .chipid = 2,
                  .factor = "1",
                  .result = KU_OK,
                  .message = "",
                  .min_board_ms = 3 * 5},
        BoundCase{.what = "EepromThreeTimesSlower",
                  .chipid = 2,
                  .factor = "3",
                  .result = KU_ERROR_TIMEOUT,
                  .message = "plx_program() plx_eepromw() failed: '" + timeout_text + "'",
                  .min_board_ms = 10}),
    zor::test_names::NamedByWhat{});

} // namespace
} // namespace kestrel_test
