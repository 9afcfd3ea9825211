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
constexpr unsigned block_bytes = 0x200000;
constexpr unsigned chip_share = spi::chip_count; /* image bytes per chip address */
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
    for (int c = 0; c < spi::chip_count; ++c)
        virtex_flashw(ku, c, spi::RESET, 0, nullptr);

    bool known = true;
    for (int c = 0; c < spi::chip_count; ++c) {
        uint32_t id = 0;
        virtex_flashr(ku, c, spi::RDID, 0, reinterpret_cast<unsigned char *>(&id));
        known = known && id == spi::spansion_id;
    }
    if (!known)
        return KU_ERROR_UNKNOWNFLASH;

    for (int c = 0; c < spi::chip_count; ++c) {
        int res = virtex_flash_we(ku, c);
        if (res != KU_OK) {
            print_we_failure(ku, c, res);
            return res;
        }
        unsigned int bank = spi::bank_4byte;
        virtex_flashw(ku, c, spi::BRWR, 0, &bank);
        res = virtex_wait_status(ku, c);
        if (res != KU_OK)
            return res;
    }
    for (int c = 0; c < spi::chip_count; ++c) {
        uint32_t config = 0;
        virtex_flashr(ku, c, spi::RDCR, 0, reinterpret_cast<unsigned char *>(&config));
        int res = virtex_flash_we(ku, c);
        if (res != KU_OK) {
            print_we_failure(ku, c, res);
            return res;
        }
        virtex_flashw(ku, c, spi::CLSR, 0, nullptr);
        unsigned int registers = (config & spi::cr1_otp) | spi::cr1_quad;
        virtex_flashw(ku, c, spi::WRR, 0, &registers);
        res = virtex_wait_status(ku, c);
        if (res != KU_OK)
            return res;
    }
    return KU_OK;
}

// One block of the image as the flash set sees it: n bytes at image offset
// o, chip address a, with its read-back words.
struct Block {
    bs_handle *pbs;
    ku_handle *ku;
    const unsigned char *image; /* the block's first byte */
    unsigned n;
    unsigned o;
    uint32_t a;
    unsigned total;
    uint32_t *flash;
    bool bupdate = false;
    bool bclear = false;

    unsigned words() const { return (n + 3) / 4; }
    unsigned chunk_words(unsigned j) const { return std::min(spi::window_words, (n - j + 3) / 4); }
    uint32_t image_word(unsigned w) const { return word_be(image, n, 4 * size_t{w}); }

    int read()
    {
        for (unsigned j = 0; j < n; j += spi::window_bytes) {
            bs_progress(pbs, phase, size_t{o} + j, total);
            int res = spi::read_window(ku, spi::all_chips, a + j / chip_share, &flash[j / 4],
                                       chunk_words(j));
            if (res != KU_OK)
                return res;
        }
        return KU_OK;
    }

    void compare()
    {
        bupdate = bclear = false;
        const unsigned count = words();
        for (unsigned w = 0; w < count; ++w) {
            const uint32_t m = image_word(w), f = flash[w];
            if (m != f)
                bupdate = true;
            // A bit that must go from 0 to 1 needs an erase.
            if (m & ~f) {
                bclear = true;
                break;
            }
        }
    }

    int erase()
    {
        for (int c = 0; c < spi::chip_count; ++c) {
            int res = virtex_flash_we(ku, c);
            if (res == KU_OK) {
                virtex_flashw(ku, c, spi::SE4, (int)a, nullptr);
                res = virtex_wait_status(ku, c);
            }
            if (res != KU_OK) {
                std::printf("virtex_program_sector: "
                            "virtex_flashw(KESTREL_SPIFLASH_ERASE_SECTOR,%08x) = %d/%s\n",
                            o, res, ku_errorstring(ku, res));
                return res;
            }
        }
        return KU_OK;
    }

    int program()
    {
        for (unsigned j = 0; j < n; j += spi::window_bytes) {
            ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
            const unsigned count = chunk_words(j);
            for (unsigned w = 0; w < count; ++w)
                ku_csrw(ku, csr::spiflash_window + 4 * w, image_word(j / 4 + w));
            int res = (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
            if (res != KU_OK)
                return res;

            for (int c = 0; c < spi::chip_count && res == KU_OK; ++c)
                res = virtex_flash_we(ku, c);
            if (res == KU_OK) {
                virtex_flashw(ku, spi::all_chips, spi::QPP4, (int)(a + j / chip_share), nullptr);
                for (int c = 0; c < spi::chip_count && res == KU_OK; ++c)
                    res = virtex_wait_status(ku, c);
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

extern "C" int virtex_program_sector(bs_handle *pbs, int targetoffset, unsigned char *pflash,
                                     int offset, unsigned int size, unsigned int totalsize)
{
    // Whole words, so the last one of an image that ends inside a word fits.
    std::unique_ptr<uint32_t[]> flash(new (std::nothrow) uint32_t[(size + 3) / 4]);
    if (!flash)
        return KU_ERROR_MALLOC;
    Block block{pbs,  pbs->ku,   pflash + offset, size, (unsigned)offset, (uint32_t)targetoffset,
                totalsize, flash.get()};

    enum { done = 0, first_read = 1, compare = 2, program = 3, reread = 4, verify = 5 };
    int state = first_read;
    int res = KU_OK;
    while (state != done && res == KU_OK) {
        switch (state) {
        case first_read:
        case reread:
            res = block.read();
            state = state == first_read ? compare : verify;
            break;
        case compare:
            block.compare();
            state = block.bupdate || block.bclear ? program : done;
            break;
        case program:
            if (block.bclear)
                res = block.erase();
            if (res == KU_OK)
                res = block.program();
            state = reread;
            break;
        case verify:
            block.compare();
            if (block.bupdate || block.bclear)
                res = KU_ERROR_FLASH_VERIFY;
            state = done;
            break;
        default:
            res = KU_ERROR_PROGRAM;
            break;
        }
    }
    return res;
}

extern "C" int virtex7_program_interleaved(bs_handle *pbs, unsigned int version, char *description,
                                           unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    std::printf("  virtex7 %d.%d.%d.%d\t%d\t'%s'\n\n", KU_VERSION_MAJOR(version),
                KU_VERSION_MINOR(version), KU_VERSION_PATCH(version), KU_VERSION_FIX(version),
                (int)buffersize, description);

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
    for (unsigned o = 0; o < image.size; o += block_bytes) {
        bs_progress(pbs, phase, o, image.size);
        const unsigned n = std::min(block_bytes, image.size - o);
        res = virtex_program_sector(pbs, (int)(o / chip_share), image.data, (int)o, n, image.size);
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
