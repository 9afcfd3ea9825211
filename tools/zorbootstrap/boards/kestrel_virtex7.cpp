// The FPGA configuration image in the eight interleaved SPI flashes: block
// by block, each 2 MiB of image being one 256 KiB sector of every chip.
// A block is read first and only erased and programmed when it differs.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "kestrel.h"

using namespace kestrel;

namespace {

constexpr char phase[] = "Program/Verify";
// Must stay one erase sector times the number of chips: erase() sends one sector erase per chip
// for a block, so a larger block would be left partly unerased and a smaller one would wipe its
// neighbours.
constexpr unsigned block_bytes = 0x200000;
// An image offset divided by this gives the address inside each chip: 0x400000 / 8 = 0x80000.
constexpr unsigned chip_share = spi::chip_count; /* image bytes per chip address */
// Multiplied in 64 bits so that the product cannot wrap before it is compared with the image size.
constexpr uint64_t image_capacity = uint64_t{spi::chip_bytes} * spi::chip_count;

void print_we_failure(ku_handle *ku, int chip, int res)
{
    std::printf("virtex_program: virtex_flash_we(chip:%d) failed %d/%s\n", chip, res,
                ku_errorstring(ku, res));
}

// Reset, identify and configure every chip: 4-byte addresses, quad mode
// with the one-time bits kept.
int setup_flashes(ku_handle *ku)
{
    ku_csrw(ku, csr::spiflash_select, 0);
    for (int chip = 0; chip < spi::chip_count; ++chip)
        virtex_flashw(ku, chip, spi::RESET, 0, nullptr);

    bool known = true;
    // A single chip with another ID fails the whole set, before any chip's configuration or
    // sectors are changed.
    for (int chip = 0; chip < spi::chip_count; ++chip) {
        uint32_t id = 0;
        virtex_flashr(ku, chip, spi::RDID, 0, reinterpret_cast<unsigned char *>(&id));
        known = known && id == spi::spansion_id;
    }
    if (!known)
        return KU_ERROR_UNKNOWNFLASH;

    for (int chip = 0; chip < spi::chip_count; ++chip) {
        int res = virtex_flash_we(ku, chip);
        if (res != KU_OK) {
            print_we_failure(ku, chip, res);
            return res;
        }
        unsigned int bank = spi::bank_4byte;
        virtex_flashw(ku, chip, spi::BRWR, 0, &bank);
        res = virtex_wait_status(ku, chip);
        if (res != KU_OK)
            return res;
    }
    for (int chip = 0; chip < spi::chip_count; ++chip) {
        // Read before the write below, which replaces the whole configuration: only the one-time
        // bits are carried over, quad mode is set, and the other bits become 0.
        uint32_t config = 0;
        virtex_flashr(ku, chip, spi::RDCR, 0, reinterpret_cast<unsigned char *>(&config));
        int res = virtex_flash_we(ku, chip);
        if (res != KU_OK) {
            print_we_failure(ku, chip, res);
            return res;
        }
        // Drops error flags left by an earlier failed erase or program; otherwise a wait that runs
        // out could report them as a new failure.
        virtex_flashw(ku, chip, spi::CLSR, 0, nullptr);
        unsigned int registers = (config & spi::cr1_otp) | spi::cr1_quad;
        virtex_flashw(ku, chip, spi::WRR, 0, &registers);
        res = virtex_wait_status(ku, chip);
        if (res != KU_OK)
            return res;
    }
    return KU_OK;
}

// One block of the image as the flash set sees it, with its read-back words.
struct Block {
    // image already points at this block, while image_offset is the block's place in the whole
    // image and serves only progress and messages, as image_size does. chip_address is the same in
    // every chip. flash is borrowed from the caller, needs room for words() entries and holds
    // whatever read() fetched last.
    bs_handle *pbs;
    ku_handle *ku;
    const unsigned char *image; /* the block's first byte */
    unsigned size;
    unsigned image_offset;
    uint32_t chip_address;
    unsigned image_size;
    uint32_t *flash;

    // What the flash needs before it holds the block.
    enum class Difference {
        none,
        program,
        erase_and_program
    };

    // Rounds up, so a block of 5 bytes counts as 2 words.
    unsigned words() const { return (size + 3) / 4; }
    // The words of the window that starts at byte at: a full window, or what is left of the block.
    // at must be below size, as the subtraction is unsigned.
    unsigned chunk_words(unsigned at) const { return std::min(spi::window_words, (size - at + 3) / 4); }
    // word_be is given the block's size because the last word may start inside the image and end
    // past it: with 5 bytes, word 1 starts at byte 4.
    uint32_t image_word(unsigned word) const { return word_be(image, size, 4 * size_t{word}); }

    // Fetches the block window by window from all chips together. The chips share each window, so
    // the chip address moves on by only an eighth of the image bytes read.
    int read()
    {
        for (unsigned at = 0; at < size; at += spi::window_bytes) {
            bs_progress(pbs, phase, size_t{image_offset} + at, image_size);
            int res = spi::read_window(ku, spi::all_chips, chip_address + at / chip_share, &flash[at / 4],
                                       chunk_words(at));
            if (res != KU_OK)
                return res;
        }
        return KU_OK;
    }

    // Judges the words of the last read(), so that must have succeeded first. Programming can only
    // clear bits: held 0xFF and wanted 0x0F needs a program, held 0xF0 and wanted 0x0F gives
    // wanted & ~held = 0x0F and needs an erase.
    Difference compare() const
    {
        Difference difference = Difference::none;
        const unsigned count = words();
        for (unsigned word = 0; word < count; ++word) {
            const uint32_t wanted = image_word(word), held = flash[word];
            // A bit that must go from 0 to 1 needs an erase.
            if (wanted & ~held)
                return Difference::erase_and_program;
            // No early return here, since a later word may still call for an erase.
            if (wanted != held)
                difference = Difference::program;
        }
        return difference;
    }

    // One chip after another: enable, erase, wait until it is done. The whole sector goes even
    // when the image's last block is shorter, so what lay behind the image in that sector is lost.
    int erase()
    {
        for (int chip = 0; chip < spi::chip_count; ++chip) {
            int res = virtex_flash_we(ku, chip);
            if (res == KU_OK) {
                virtex_flashw(ku, chip, spi::SE4, (int)chip_address, nullptr);
                res = virtex_wait_status(ku, chip);
            }
            if (res != KU_OK) {
                std::printf("virtex_program_sector: "
                            "virtex_flashw(KESTREL_SPIFLASH_ERASE_SECTOR,%08x) = %d/%s\n",
                            image_offset, res, ku_errorstring(ku, res));
                return res;
            }
        }
        return KU_OK;
    }

    // Each window is loaded once, every chip is write-enabled, and a single command then programs
    // all chips in parallel. Windows that already match are written again too, because an erase
    // may have emptied them.
    int program()
    {
        for (unsigned at = 0; at < size; at += spi::window_bytes) {
            ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
            const unsigned count = chunk_words(at);
            for (unsigned word = 0; word < count; ++word)
                ku_csrw(ku, csr::spiflash_window + 4 * word, image_word(at / 4 + word));
            // Checked before any chip is enabled, so a window that did not load completely is not
            // programmed.
            int res = (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
            if (res != KU_OK)
                return res;

            for (int chip = 0; chip < spi::chip_count && res == KU_OK; ++chip)
                res = virtex_flash_we(ku, chip);
            if (res == KU_OK) {
                virtex_flashw(ku, spi::all_chips, spi::QPP4, (int)(chip_address + at / chip_share), nullptr);
                // The command went to all chips at once, but each has its own status register, so
                // each is waited for before the next window is loaded.
                for (int chip = 0; chip < spi::chip_count && res == KU_OK; ++chip)
                    res = virtex_wait_status(ku, chip);
            }
            if (res != KU_OK) {
                std::printf("virtex_program_sector: "
                            "virtex_flashw(KESTREL_SPIFLASH_PAGE_PROGRAM) = %d/%s\n",
                            res, ku_errorstring(ku, res));
                return res;
            }
        }
        return KU_OK;
    }
};

} // namespace

// Read the block; when it differs, erase it if a bit must be set, program
// it, and read it back to verify.
extern "C" int virtex_program_sector(bs_handle *pbs, int targetoffset, unsigned char *pflash, int offset,
                                     unsigned int size, unsigned int totalsize)
{
    // Whole words, so the last one of an image that ends inside a word fits.
    std::unique_ptr<uint32_t[]> flash(new (std::nothrow) uint32_t[(size + 3) / 4]);
    if (!flash)
        return KU_ERROR_MALLOC;
    // targetoffset is an address inside each chip, offset a byte position in the image; the caller
    // keeps them a factor of chip_share apart.
    Block block{.pbs = pbs,
                .ku = pbs->ku,
                .image = pflash + offset,
                .size = size,
                .image_offset = (unsigned)offset,
                .chip_address = (uint32_t)targetoffset,
                .image_size = totalsize,
                .flash = flash.get()};

    int res = block.read();
    if (res != KU_OK)
        return res;
    // A block that already matches costs one read and no erase or program.
    const Block::Difference difference = block.compare();
    if (difference == Block::Difference::none)
        return KU_OK;

    if (difference == Block::Difference::erase_and_program) {
        res = block.erase();
        if (res != KU_OK)
            return res;
    }
    res = block.program();
    if (res != KU_OK)
        return res;

    // Overwrites the words of the first read, so the comparison below sees the new contents. A
    // mismatch of either kind fails, including one that programming alone could mend.
    res = block.read();
    if (res != KU_OK)
        return res;
    return block.compare() == Block::Difference::none ? KU_OK : KU_ERROR_FLASH_VERIFY;
}

extern "C" int virtex7_program_interleaved(bs_handle *pbs, unsigned int version, char *description,
                                           unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    std::printf("  virtex7 %d.%d.%d.%d\t%d\t'%s'\n\n", KU_VERSION_MAJOR(version), KU_VERSION_MINOR(version),
                KU_VERSION_PATCH(version), KU_VERSION_FIX(version), (int)buffersize, description);

    // From here on offsets and sizes refer to image, not to the caller's buffer. An empty image
    // passes the check below: the chips are set up and no block is written.
    const Image image = align_on_sync(buffer, buffersize);
    // Past the flashes' capacity the chip addresses would wrap onto the
    // start of the image.
    if ((image.size && !image.data) || image.size > image_capacity) {
        std::printf("virtex_program: image of %u bytes does not fit the flash %d/%s\n", image.size,
                    KU_ERROR_BUFFERSIZE, ku_errorstring(ku, KU_ERROR_BUFFERSIZE));
        std::printf("\n");
        return KU_ERROR_BUFFERSIZE;
    }

    int res = setup_flashes(ku);
    if (res != KU_OK) {
        std::printf("\n");
        return res;
    }

    bs_progress(pbs, phase, 0, image.size);
    for (unsigned offset = 0; offset < image.size; offset += block_bytes) {
        bs_progress(pbs, phase, offset, image.size);
        // The last block takes what is left: 5 MiB go as 2, 2 and 1 MiB, to chip addresses 0,
        // 0x40000 and 0x80000.
        const unsigned size = std::min(block_bytes, image.size - offset);
        res =
            virtex_program_sector(pbs, (int)(offset / chip_share), image.data, (int)offset, size, image.size);
        // The first failing block ends the run. Blocks before it already hold the new image, so
        // another run with the same image finds them equal and passes over them.
        if (res != KU_OK) {
            std::printf("virtex_program: virtex_program_sector() failed %d/%s\n", res,
                        ku_errorstring(ku, res));
            std::printf("\n");
            return res;
        }
    }
    bs_progress_next(pbs, phase, image.size);
    std::printf("\n");
    return KU_OK;
}
