// The FPGA flash programmer against the virtual Belmar2's eight SPI flashes.
#include <numeric>

#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

constexpr uint32_t flash_base = 0x160000;
constexpr uint32_t command_register(unsigned chip, unsigned cmd)
{
    return flash_base + 0x1000 * chip + 0x10 * cmd;
}
constexpr unsigned sector_erase = 0xDC;
constexpr unsigned page_program = 0x34;
constexpr unsigned write_enable = 0x06;
constexpr unsigned all_chips = 8;
// Requests before the first block: select, RESET, WREN and BRWR, WREN, CLSR
// and WRR, each to eight chips.
constexpr uint64_t setup_writes = 1 + 8 + 8 * 2 + 8 * 3;

const char phase_name[] = "Program/Verify";

// Bytes that look like the start of a .bit file: a header whose length is
// not a multiple of 4, then the sync word, then data from a seed.
std::vector<uint8_t> image_with_sync(size_t size, uint32_t seed, size_t sync_at = 6)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t &b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    const uint8_t sync[] = {0xAA, 0x99, 0x55, 0x66};
    std::fill(bytes.begin(), bytes.begin() + sync_at, 0x00);
    std::copy(std::begin(sync), std::end(sync), bytes.begin() + sync_at);
    return bytes;
}

class Virtex7Program : public Belmar2 {
protected:
    int program(std::vector<uint8_t> image, unsigned version = 0x04010203)
    {
        char description[] = "virtex7 test";
        return virtex7_program_interleaved(pbs, version, description, image.data(),
                                           static_cast<unsigned>(image.size()));
    }
    // Programs quietly: the test looks at what happened, not at the bars.
    int program_quietly(const std::vector<uint8_t> &image)
    {
        capture();
        int res = program(image);
        console();
        return res;
    }
    static std::string header(size_t size)
    {
        return "  virtex7 1.2.3.4\t" + std::to_string(size) + "\t'virtex7 test'\n\n";
    }
    bool holds(const std::vector<uint8_t> &image) { return zorsim::belmar2::fpga_holds(board(), image); }
    // Writes of a flash command to chip (all_chips: the command to all).
    size_t commands(unsigned chip, unsigned cmd)
    {
        return count_requests(stats(), OXLINK_DEBUG_CSR_WRITE, command_register(chip, cmd));
    }
    size_t erases()
    {
        size_t n = 0;
        for (unsigned c = 0; c < 8; ++c)
            n += commands(c, sector_erase);
        return n;
    }
};

TEST_F(Virtex7Program, BuiltInImageLandsInTheFlashesAndLoadsAtPowerUp)
{
    open_board();
    unsigned int type = 0, version = 0, size = 0;
    char description[256] = {};
    unsigned char *buffer = nullptr;
    ASSERT_EQ(belmar2_bitfile(&pbs->cards[0], 1, &type, &version, description, &buffer, &size), 0);
    ASSERT_EQ(size, 28734918u);
    reset_stats();
    capture();
    EXPECT_EQ(virtex7_program_interleaved(pbs, version, description, buffer, size), KU_OK);
    const std::string text = console();
    EXPECT_EQ(
        text.rfind("  virtex7 2.6.22.1\t28734918\t'virtex7 20160905 2.6.22.1'\n\n" + bar(0, phase_name), 0),
        0u);
    const std::string tail = bar(98, phase_name) + bar(100, phase_name) + "\n\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    const std::vector<uint8_t> image(buffer, buffer + size);
    EXPECT_TRUE(holds(image));
    // 28,734,916 aligned bytes: 13 blocks of 2 MiB and one of 1,471,940,
    // 7016 transfers of 4 KiB (the last 369 words).  Blank flash needs no
    // erase: each transfer is an address to read, its words, eight write
    // enables, an address and a page program, and an address to read again.
    constexpr uint64_t words = 28734916 / 4;
    constexpr uint64_t transfers = 13 * 512 + 360;
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), setup_writes + words + 12 * transfers);
    EXPECT_GE(stats().debug_op(OXLINK_DEBUG_CSR_READ), 2 * words + 2 * transfers);

    power_cycle();
    EXPECT_EQ(static_cast<uint32_t>(pbs->version), 0x01020616u);
    EXPECT_EQ(bs_get_chip_version(pbs, "pciversion"), 0x01020616u);
}

TEST_F(Virtex7Program, SecondRunOverIdenticalFlashOnlyReads)
{
    open_board();
    // Sync word at 6: two bytes dropped, 10,001 bytes written, the last
    // word padded.
    const std::vector<uint8_t> image = image_with_sync(10003, 1);
    ASSERT_EQ(program_quietly(image), KU_OK);
    EXPECT_TRUE(holds(image));
    EXPECT_EQ(board().image_byte(10001), 0xFF);

    reset_stats();
    capture();
    EXPECT_EQ(program(image), KU_OK);
    EXPECT_EQ(console(), header(10003) + bar(0, phase_name) + bar(40, phase_name) + bar(81, phase_name) +
                             bar(100, phase_name) + "\n" + "\n");
    // One address per 4 KiB read, no erase, no page program.
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), setup_writes + 3);
    EXPECT_EQ(commands(all_chips, page_program), 0u);
    EXPECT_EQ(erases(), 0u);
    EXPECT_EQ(count_requests(stats(), OXLINK_DEBUG_CSR_READ, 0x16C000), 3u);
    // 2,501 words: the third transfer reads 453 of them.
    EXPECT_EQ(count_requests(stats(), OXLINK_DEBUG_CSR_READ, 0x16C000 + 4 * 452), 3u);
    EXPECT_EQ(count_requests(stats(), OXLINK_DEBUG_CSR_READ, 0x16C000 + 4 * 453), 2u);
}

// The flashes first hold a longer image; the new one fits one transfer, so
// every request of the run stays in the driver's journal.
class Virtex7Rewrite : public Virtex7Program {
protected:
    void SetUp() override
    {
        open_board();
        ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), old_image), "");
        reset_stats();
    }
    const std::vector<uint8_t> old_image = image_with_sync(8000, 2);
    // Its sector beyond the first transfer: kept unless the sector is erased.
    bool old_tail_kept()
    {
        for (size_t o = 4096; o < 7998; ++o)
            if (board().image_byte(o) != old_image[o + 2])
                return false;
        return true;
    }
};

TEST_F(Virtex7Rewrite, ImageThatOnlyClearsBitsIsProgrammedWithoutAnErase)
{
    // 3000 bytes once aligned: no padded word, whose bytes past the image
    // would be written as erased ones.
    std::vector<uint8_t> cleared(old_image.begin(), old_image.begin() + 3002);
    const std::vector<uint8_t> mask = image_with_sync(3002, 3);
    for (size_t i = 10; i < cleared.size(); ++i)
        cleared[i] &= mask[i];

    EXPECT_EQ(program_quietly(cleared), KU_OK);
    EXPECT_TRUE(holds(cleared));
    EXPECT_EQ(erases(), 0u);
    EXPECT_EQ(commands(all_chips, page_program), 1u);
    EXPECT_TRUE(old_tail_kept());
}

TEST_F(Virtex7Rewrite, ImageThatSetsABitErasesTheSectorInEveryChip)
{
    std::vector<uint8_t> changed(old_image.begin(), old_image.begin() + 3002);
    changed[2000] = static_cast<uint8_t>(~changed[2000]);

    EXPECT_EQ(program_quietly(changed), KU_OK);
    EXPECT_TRUE(holds(changed));
    for (unsigned c = 0; c < 8; ++c)
        EXPECT_EQ(commands(c, sector_erase), 1u) << c;
    EXPECT_EQ(commands(all_chips, page_program), 1u);
    EXPECT_FALSE(old_tail_kept());
    EXPECT_EQ(board().image_byte(5000), 0xFF);
}

TEST_F(Virtex7Program, ChipWithAnotherIdentificationStopsBeforeAnything)
{
    open_board({{"flash3.rdid", "0x00180201"}});
    const std::vector<uint8_t> image = image_with_sync(5000, 5);
    reset_stats();
    capture();
    EXPECT_EQ(program(image), KU_ERROR_UNKNOWNFLASH);
    EXPECT_EQ(console(), header(5000) + "\n");
    for (unsigned c = 0; c < 8; ++c) {
        EXPECT_EQ(count_requests(stats(), OXLINK_DEBUG_CSR_READ, command_register(c, 0x9F)), 1u)
            << "every chip is identified: " << c;
        EXPECT_EQ(commands(c, write_enable), 0u) << c;
    }
    EXPECT_FALSE(holds(image));
    EXPECT_EQ(board().image_byte(0), 0xFF);
}

TEST_F(Virtex7Program, KeepsTheOneTimeBitsAndSetsQuadMode)
{
    open_board();
    for (unsigned c = 0; c < 8; ++c)
        board().context().nv->flash_cr[c] = static_cast<uint8_t>(c << 2);
    ASSERT_EQ(program_quietly(image_with_sync(100, 6)), KU_OK);
    for (unsigned c = 0; c < 8; ++c) {
        EXPECT_EQ(board().context().nv->flash_cr[c], (c << 2 & 0x3C) | 0x02) << c;
        // The chip ignores a 0 written to a one-time bit: only the value
        // sent shows whether the programmer kept them.
        EXPECT_EQ(board().context().vs->flash[c].wrr_value, (c << 2 & 0x3C) | 0x02) << c;
    }
}

TEST_F(Virtex7Program, EmptyImageSetsUpTheFlashesAndCompletesTheBar)
{
    open_board();
    reset_stats();
    capture();
    EXPECT_EQ(program({}), KU_OK);
    EXPECT_EQ(console(), header(0) + bar(0, phase_name) + "\n" + "\n");
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), setup_writes);
}

// Faults of one chip; each stops the programmer with the step's message.
struct FaultCase {
    const char *what;
    KeyValues settings;
    bool preload; // flash holds another image first, so the block needs an erase
    int result;
    std::string messages;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.what; }

class Virtex7Fault : public Virtex7Program, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Virtex7Fault, StopsWithTheStepsCodeAndMessage)
{
    const FaultCase &c = GetParam();
    open_board(c.settings);
    if (c.preload) {
        ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), image_with_sync(6000, 7)), "");
    }
    capture();
    EXPECT_EQ(program(image_with_sync(6000, 8)), c.result);
    const std::string text = console();
    EXPECT_EQ(text.substr(text.find('\n') + 2), c.messages);
}

const std::string text_35 = "35/KU_ERROR_PROGRAM. Illegal internal state.\n";
const std::string text_70 = "70/KU_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.\n";
const std::string text_88 = "88/KU_ERROR_TIMEOUT. Operation timed out.\n";

INSTANTIATE_TEST_SUITE_P(
    Flash, Virtex7Fault,
    ::testing::Values(
        // The second operation of chip 1 (after its WRR) sticks.
        FaultCase{.what = "WipStuckWithEraseErrorAtPageProgram",
                  .settings = {{"flash1.wip_stuck", "2"}, {"flash1.stuck_error", "e_err"}},
                  .preload = false,
                  .result = KU_ERROR_PROGRAM,
                  .messages = bar(0, phase_name) + bar(68, phase_name) +
                              "virtex_program_sector: virtex_flashw(KESTREL_SPIFLASH_PAGE_PROGRAM) = " +
                              text_35 + "virtex_program: virtex_program_sector() failed " + text_35 + "\n"},
        FaultCase{.what = "WipStuckWithoutErrorAtErase",
                  .settings = {{"flash2.wip_stuck", "2"}},
                  .preload = true,
                  .result = KU_ERROR_TIMEOUT,
                  .messages = bar(0, phase_name) + bar(68, phase_name) +
                              "virtex_program_sector: "
                              "virtex_flashw(KESTREL_SPIFLASH_ERASE_SECTOR,00000000) = " +
                              text_88 + "virtex_program: virtex_program_sector() failed " + text_88 + "\n"},
        FaultCase{.what = "BitsThatDoNotStick",
                  .settings = {{"flash5.no_stick", "1"}},
                  .preload = false,
                  .result = KU_ERROR_FLASH_VERIFY,
                  .messages = bar(0, phase_name) + bar(68, phase_name) +
                              "virtex_program: virtex_program_sector() failed " + text_70 + "\n"},
        FaultCase{.what = "WriteEnableNeverLatches",
                  .settings = {{"flash6.wel_never", "1"}},
                  .preload = false,
                  .result = KU_ERROR_TIMEOUT,
                  .messages = "virtex_program: virtex_flash_we(chip:6) failed " + text_88 + "\n"}),
    zor::test_names::NamedByWhat{});

TEST_F(Virtex7Program, WriteEnableOnABusyChipFailsAtOnce)
{
    open_board({{"flash0.wip_stuck", "0"}});
    reset_flash_controller();
    reset_stats();
    EXPECT_EQ(virtex_flash_we(ku(), 0), KU_ERROR_PROGRAM);
    EXPECT_EQ(count_requests(stats(), OXLINK_DEBUG_CSR_READ, command_register(0, 0x05)), 1u);
}

TEST_F(Virtex7Program, DirectLoadConfiguresTheFpgaWithoutTheFlash)
{
    open_board();
    zorfwgen::BitstreamDesc desc;
    desc.version = 0x07050002;
    desc.size = 4098;
    const std::vector<uint8_t> stream = zorfwgen::make_bitstream(desc);
    ASSERT_EQ(stream.size(), 4098u);
    std::vector<uint8_t> bytes = stream;
    char description[] = "virtex7 test";
    capture();
    EXPECT_EQ(virtex7_program_direct(pbs, 0x04010203, description, bytes.data(), 4098), KU_OK);
    const std::string text = console();
    EXPECT_EQ(text.rfind(header(4096) + bar(0, "Program"), 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2 - bar(100, "Program").size()), bar(100, "Program") + "\n\n");
    EXPECT_EQ(ku_csrr(ku(), 0x100074), 0u) << "port disabled afterwards";
    EXPECT_EQ(board().image_byte(0), 0xFF) << "the flash is not touched";

    std::vector<uint8_t> garbage(4096, 0x12);
    capture();
    EXPECT_EQ(virtex7_program_direct(pbs, 0x04010203, description, garbage.data(), 4096),
              KU_ERROR_FLASH_VERIFY);
    console();
}

} // namespace
} // namespace kestrel_test
