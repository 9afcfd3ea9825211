// The register primitives the programmers are built on, seen from the
// simulated driver: which requests each sends and what it hands back.
#include <cstring>

#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

// Presets the switch revision and leaves the request counters at zero, so the exact counts in the
// tests cover just their own calls.
class KestrelBus : public Belmar2 {
protected:
    void SetUp() override
    {
        open_board({{"plx_revision", "0xca"}});
        reset_flash_controller();
        // Has to come last: the flash controller reset is itself a register write, and counting it
        // would upset checks such as requests == 0 or recent[0].
        reset_stats();
    }
};

TEST_F(KestrelBus, QueryStoresTheRegisterInTheCallersWord)
{
    ASSERT_EQ(ku_csrw(ku(), 0xC0A084, 0x5A5A), KU_OK);
    uint32_t word = 0;
    EXPECT_EQ(ku_csrq(ku(), 0xC0000, &word), KU_OK);
    EXPECT_EQ(word, 0x12345678u) << "the SDI3G module's identification";
    EXPECT_EQ(ku_csrr(ku(), 0xC0A084), 0x5A5Au);
    // The query reaches the driver as a plain register read.
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_READ), 2u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_QUERY), 0u);
}

TEST_F(KestrelBus, SwitchReadReturnsTheRegisterAndWriteReturnsZero)
{
    // Just the low byte is compared, with the 0xCA that SetUp configured.
    EXPECT_EQ(plx_rw(ku(), 1, 8, 0) & 0xFF, 0xCAu);
    EXPECT_EQ(plx_rw(ku(), 0, 0x264, 0x11223344), 0u);
    EXPECT_EQ(plx_rw(ku(), 1, 0x264, 0), 0x11223344u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_PLX_READ), 2u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_PLX_WRITE), 1u);
}

TEST_F(KestrelBus, EepromWordGoesThroughTheControllerAndBack)
{
    EXPECT_EQ(plx_eepromw(ku(), 4 * 100, 0xCAFEF00D, 1), KU_OK);
    unsigned int value = 0;
    EXPECT_EQ(plx_eepromr(ku(), 4 * 100, &value), KU_OK);
    EXPECT_EQ(value, 0xCAFEF00Du);
    const std::vector<zorsim::JournalEntry> &r = stats().recent;
    ASSERT_GE(r.size(), 3u);
    // The data word goes out first and the address last. The address is a word index: byte offset
    // 400 becomes 100, sent as 0x4064.
    EXPECT_EQ(r[0].value, 0xCAFEF00Du);
    EXPECT_EQ(r[1].value, 0xC000u);
    EXPECT_EQ(r[2].value, 100u | 0x4000u);
}

TEST_F(KestrelBus, CpldReadOfACommandWithoutReplyIsRefusedUntouched)
{
    unsigned char reply[16] = {};
    EXPECT_EQ(machxo2_flashr(ku(), 0x150000, 0x70, 0, reply), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(KestrelBus, CpldReadsItsIdcodeInOneFrame)
{
    unsigned char id[4] = {};
    EXPECT_EQ(machxo2_flashr(ku(), 0x150000, 0xE0, 0, id), KU_OK);
    EXPECT_EQ(id[0], 0x01);
    EXPECT_EQ(id[1], 0x2B);
    EXPECT_EQ(id[2], 0xD0);
    EXPECT_EQ(id[3], 0x43);
    // CFGCR, command, three operands, four reply bytes, CFGCR.
    EXPECT_EQ(stats().requests, 10u);
}

TEST_F(KestrelBus, FlashCommandsAreEitherReadsOrWrites)
{
    unsigned char id[4] = {};
    EXPECT_EQ(virtex_flashr(ku(), 5, 0x9F, 0, id), KU_OK);
    uint32_t rdid = 0;
    std::memcpy(&rdid, id, 4);
    EXPECT_EQ(rdid, 0x00190201u);
    EXPECT_EQ(virtex_flashr(ku(), 5, 0x06, 0, id), KU_ERROR_PARAMETER);
    EXPECT_EQ(virtex_flashw(ku(), 5, 0x9F, 0, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(virtex_flashw(ku(), 5, 0x42, 0, nullptr), KU_ERROR_PARAMETER);
    // The accepted 0x9F read accounts for the one request, so the three refused calls sent none.
    EXPECT_EQ(stats().requests, 1u);
}

TEST_F(KestrelBus, QuadReadFillsTheWholeWindowFromTheChipAddress)
{
    const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> b(8192);
        // i * 7 alone repeats every 256 bytes. Adding the page number makes a read from a wrong
        // page show: byte 0 is 0, byte 256 is 1.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        return b;
    }();
    ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), image), "");
    std::vector<unsigned char> window(4096);
    // Chip address 512 holds image bytes 4096 on.
    EXPECT_EQ(virtex_flashr(ku(), 8, 0xEC, 512, window.data()), KU_OK);
    for (size_t w = 0; w < 1024; ++w) {
        uint32_t word = 0;
        std::memcpy(&word, &window[4 * w], 4);
        const size_t o = 4096 + 4 * w;
        // The lowest image byte lands in the top bits: for w = 0 the bytes 0x10, 0x17, 0x1E, 0x25
        // give 0x10171E25. The last word, w = 1023, ends at byte 8191, the end of the image.
        ASSERT_EQ(word, uint32_t{image[o]} << 24 | uint32_t{image[o + 1]} << 16 |
                            uint32_t{image[o + 2]} << 8 | image[o + 3])
            << w;
    }
}

} // namespace
} // namespace kestrel_test
