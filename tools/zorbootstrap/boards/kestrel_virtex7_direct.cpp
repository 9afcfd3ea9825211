// Loads an image straight into the FPGA through its configuration port,
// leaving the flash alone.  The port takes each byte bit-reversed.
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

namespace {

// Pulses the control register, sets mode and enable, then streams the image four bytes at a time
// inside one debug batch. Once the batch has ended well, trailer words and a pause follow, and a
// nonzero status register is the sign of success.
constexpr uint32_t reverse_bits_in_bytes(uint32_t word)
{
    // Neighbouring bits swap first, then pairs, then nibbles: 0x01 becomes 0x02, 0x08 and finally
    // 0x80. The masks keep bits from crossing a byte border, so byte order stays as it was.
    word = ((word >> 1) & 0x55555555u) | ((word & 0x55555555u) << 1);
    word = ((word >> 2) & 0x33333333u) | ((word & 0x33333333u) << 2);
    return ((word >> 4) & 0x0F0F0F0Fu) | ((word & 0x0F0F0F0Fu) << 4);
}
static_assert(reverse_bits_in_bytes(0xAA995566u) == 0x5599AA66u);
static_assert(reverse_bits_in_bytes(0x01800000u) == 0x80010000u);

constexpr int trailer_words = 64; /* clocks the start-up sequence through */
constexpr int startup_pause_us = 100000;

} // namespace

extern "C" int virtex7_program_direct(bs_handle *pbs, unsigned int version, char *description,
                                      unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    const Image image = align_on_sync(buffer, buffersize);
    // Without image data the size is 0: no data words are sent, but the batch end, trailer and
    // status check still run.
    const size_t size = image.data ? image.size : 0;

    ku_csrw(ku, csr::fpga_config_control, 1);
    ku_csrw(ku, csr::fpga_config_control, 0);
    ku_usleep(ku, 1000);
    ku_csrw(ku, csr::fpga_config_mode, 6);
    ku_csrw(ku, csr::fpga_config_enable, 1);

    std::printf("  virtex7 %d.%d.%d.%d\t%d\t'%s'\n\n", KU_VERSION_MAJOR(version), KU_VERSION_MINOR(version),
                KU_VERSION_PATCH(version), KU_VERSION_FIX(version), (int)size, description);

    ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
    for (size_t at = 0; at < size; at += 4) {
        ku_csrw(ku, csr::fpga_config_data, reverse_bits_in_bytes(word_be(image.data, size, at)));
        bs_progress(pbs, "Program", at, size);
    }
    // Results of the single writes are not looked at, so this is the one status checked for the
    // stream.
    if (ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr) != KU_OK) {
        std::printf("\n");
        return KU_ERROR_FLASH_VERIFY;
    }

    // All-ones words read the same mirrored, so they skip the bit reversal.
    for (int word = 0; word < trailer_words; ++word)
        ku_csrw(ku, csr::fpga_config_data, 0xFFFFFFFFu);
    ku_usleep(ku, startup_pause_us);
    ku_csrr(ku, csr::fpga_config_readback);
    const uint32_t done = ku_csrr(ku, csr::fpga_config_status);
    ku_csrw(ku, csr::fpga_config_enable, 0);

    bs_progress_next(pbs, "Program", size);
    std::printf("\n");
    return done ? KU_OK : KU_ERROR_FLASH_VERIFY;
}
