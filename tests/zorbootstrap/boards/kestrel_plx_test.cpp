// The switch EEPROM programmer against the virtual Belmar2's switch.
#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

const std::string timeout_text = "KU_ERROR_TIMEOUT. Operation timed out.";

class PlxProgram : public Belmar2 {
protected:
    int program(std::vector<uint8_t> image, unsigned version = 0x04010203)
    {
        char description[] = "plx eeprom";
        return plx_program(pbs, version, description, image.data(), static_cast<unsigned>(image.size()));
    }
    std::string header(size_t size) const
    {
        return "  plx     1.2.3.4\t" + std::to_string(size) + "\t'plx eeprom'\n\n";
    }
    uint32_t eeprom_word(unsigned word)
    {
        unsigned int value = 0;
        EXPECT_EQ(plx_eepromr(ku(), static_cast<int>(word * 4), &value), KU_OK);
        return value;
    }
};

struct SwitchImage {
    const char *file;
    unsigned words;
    unsigned version;
};

TEST_F(PlxProgram, WritesBothSwitchImagesSoThatTheSwitchLoadsThem)
{
    open_board();
    for (const SwitchImage image :
         {SwitchImage{"plx_1_4_3_1.bin", 322, 0x01010403}, SwitchImage{"plx_2_2_0_1.bin", 18, 0x01020200}}) {
        SCOPED_TRACE(image.file);
        zorsim::belmar2::blank_eeprom(board());
        reset_stats();
        const std::vector<uint8_t> bytes = builtin(image.file);
        capture();
        EXPECT_EQ(program(bytes, image.version), KU_OK);
        console();

        // Three controller writes per word to program, one to read back;
        // word 0 is written twice, cleared first and written last.
        EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_PLX_WRITE), 4u * image.words + 3u);
        EXPECT_TRUE(zorsim::belmar2::eeprom_holds(board(), bytes));
        power_cycle();
        EXPECT_EQ(bs_get_chip_version(pbs, "pcie"), image.version);
    }
}

TEST_F(PlxProgram, PadsAPartialLastWordWithErasedBytes)
{
    open_board();
    const std::vector<uint8_t> bytes = builtin("plx_2_2_0_1.bin");
    ASSERT_EQ(bytes.size(), 70u);
    capture();
    ASSERT_EQ(program(bytes), KU_OK);
    EXPECT_EQ(eeprom_word(17), 0xFFFF0000u | bytes[69] << 8 | bytes[68]);
}

TEST_F(PlxProgram, PrintsTheHeaderBothBarsAndAClosingNewline)
{
    open_board();
    capture();
    ASSERT_EQ(program(std::vector<uint8_t>(10, 0x5A)), KU_OK);
    EXPECT_EQ(console(), header(10) + bar(0, "Program") + bar(40, "Program") + bar(80, "Program") +
                             bar(100, "Program") + "\n" + bar(0, "Verify") + bar(40, "Verify") +
                             bar(80, "Verify") + bar(100, "Verify") + "\n" + "\n");
}

TEST_F(PlxProgram, EmptyImageCompletesBothBarsWithoutTouchingTheSwitch)
{
    open_board();
    reset_stats();
    capture();
    EXPECT_EQ(program({}), KU_OK);
    EXPECT_EQ(console(), header(0) + bar(0, "Program") + "\n" + bar(0, "Verify") + "\n" + "\n");
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUG), 0u);
}

TEST_F(PlxProgram, RefusesAnImageBeyondTheEepromsWordAddresses)
{
    open_board();
    zorsim::belmar2::blank_eeprom(board());
    reset_stats();
    capture();
    EXPECT_EQ(program(std::vector<uint8_t>(4 * 8192 + 1, 0)), KU_ERROR_BUFFERSIZE);
    EXPECT_EQ(console(),
              header(32769) + "plx_program() failed: 'KU_ERROR_BUFFERSIZE. Buffer too small.'\n\n");
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUG), 0u);
}

// The controller's busy bit, counted in reads of its control register.
struct BusyCase {
    const char *what;
    KeyValues settings;
    int result;
};

void PrintTo(const BusyCase &c, std::ostream *os) { *os << c.what; }

class PlxBusy : public PlxProgram, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(PlxBusy, WaitsAThousandReadsForTheController)
{
    open_board(GetParam().settings);
    zorsim::belmar2::blank_eeprom(board());
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    capture();
    EXPECT_EQ(program(bytes), GetParam().result);
    if (GetParam().result == KU_OK) {
        EXPECT_TRUE(zorsim::belmar2::eeprom_holds(board(), bytes));
        console();
    } else {
        EXPECT_EQ(console(), header(8) + "plx_program() plx_eepromw() failed: '" + timeout_text + "'\n" +
                                 bar(0, "Program") + "\n");
        EXPECT_FALSE(zorsim::belmar2::eeprom_holds(board(), bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controller, PlxBusy,
    // The busy reads counted beyond a write time shrunk to nothing.
    ::testing::Values(BusyCase{"ClearsOnTheThousandthRead",
                               {{"eeprom_busy_reads", "999"}, {"timing_factor", "0.000001"}},
                               KU_OK},
                      BusyCase{"StillBusyOnTheThousandthRead",
                               {{"eeprom_busy_reads", "1000"}, {"timing_factor", "0.000001"}},
                               KU_ERROR_TIMEOUT},
                      BusyCase{"NeverClears", {{"eeprom_stuck_busy", "1"}}, KU_ERROR_TIMEOUT}),
    zor::test_names::NamedByWhat{});

Belmar2Board *hanging_board = nullptr;

// Observer that hangs the EEPROM controller once the program phase is
// complete, so that only the read-back meets it.
int hang_after_program(bs_handle *, size_t current, size_t maximum)
{
    if (hanging_board && maximum != 0 && current == maximum) {
        hanging_board->set("eeprom_stuck_busy", "1");
        hanging_board = nullptr;
    }
    return 0;
}

TEST_F(PlxProgram, ReadBackThatTimesOutNamesTheRead)
{
    open_board();
    hanging_board = &board();
    ASSERT_EQ(bs_progress_callback(pbs, hang_after_program), KU_OK);
    capture();
    EXPECT_EQ(program({1, 2, 3, 4, 5, 6, 7, 8}), KU_ERROR_TIMEOUT);
    EXPECT_EQ(console(), header(8) + bar(0, "Program") + bar(50, "Program") + bar(100, "Program") + "\n" +
                             "plx_program() plx_eepromr() failed: '" + timeout_text + "'\n" + "\n");
}

TEST_F(PlxProgram, WordThatReadsBackDifferentlyEndsTheVerifyWithoutAMessage)
{
    // Every word written keeps one bit at its old value: word 0, cleared
    // first and written last, is the first to read back wrong (word 3 too,
    // which changes the blank EEPROM's 1s).
    open_board({{"bit_drop", "1"}});
    zorsim::belmar2::blank_eeprom(board());
    std::vector<uint8_t> bytes(16, 0xFF);
    std::fill(bytes.begin() + 12, bytes.end(), 0x00);
    capture();
    EXPECT_EQ(program(bytes), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(console(), header(16) + bar(0, "Program") + bar(25, "Program") + bar(50, "Program") +
                             bar(75, "Program") + bar(100, "Program") + "\n" + "\n");
    EXPECT_NE(eeprom_word(3), 0u);
}

} // namespace
} // namespace kestrel_test
