// Commands to the eight SPI configuration flashes through the board's
// flash controller, and the waits on their status register.
#include <cstring>

#include "kestrel.h"

using namespace kestrel;

namespace {

// WREN sets WEL as soon as the command ends, so 100 status reads 10 ms
// apart (about a second) only run out on a chip that ignores it.
constexpr int we_polls = 100;
// The slowest operation we start is the erase of a 256 KiB sector, at most
// 2.6 s on an S25FL256S (WRR takes at most 2 s); 1000 reads 10 ms apart
// wait about 10 s.
constexpr int busy_polls = 1000;
constexpr int poll_pause_us = 10000;

uint32_t read_status(ku_handle *ku, int chip) { return ku_csrr(ku, spi::command_register(chip, spi::RDSR1)); }

// A wait that ran out: the chip's own error bits tell a failed erase or
// program from one that never finished.
int timeout_code(uint32_t status) { return (status & spi::sr1_errors) ? KU_ERROR_PROGRAM : KU_ERROR_TIMEOUT; }

} // namespace

int kestrel::spi::read_window(ku_handle *ku, int chip, uint32_t offset, uint32_t *words, unsigned count)
{
    ku_csrw(ku, address_register(chip), offset);
    // Reading the command register starts the quad read into the window.
    ku_csrr(ku, command_register(chip, QIOR4));
    ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
    for (unsigned w = 0; w < count; ++w)
        ku_csrq(ku, csr::spiflash_window + 4 * w, &words[w]);
    return (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
}

extern "C" int virtex_flashw(ku_handle *ku, int chip, int cmd, int offset, unsigned int *pdata)
{
    const spi::Command *c = spi::find(cmd);
    if (!c || chip < 0 || chip > spi::all_chips)
        return KU_ERROR_PARAMETER;
    uint32_t value = 0;
    switch (c->kind) {
    case spi::write_plain:
        break;
    case spi::write_value:
        value = pdata ? *pdata : 0;
        break;
    case spi::write_address:
        ku_csrw(ku, spi::address_register(chip), (uint32_t)offset);
        break;
    case spi::write_data:
        if (pdata) {
            ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
            for (unsigned w = 0; w < spi::window_words; ++w)
                ku_csrw(ku, csr::spiflash_window + 4 * w, pdata[w]);
            int res = (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
            if (res != KU_OK)
                return res;
        }
        ku_csrw(ku, spi::address_register(chip), (uint32_t)offset);
        break;
    case spi::read_register:
    case spi::read_data:
        return KU_ERROR_PARAMETER;
    }
    return ku_csrw(ku, spi::command_register(chip, cmd), value);
}

extern "C" int virtex_flashr(ku_handle *ku, int chip, int cmd, int offset, unsigned char *pdata)
{
    const spi::Command *c = spi::find(cmd);
    if (!c || !pdata || chip < 0 || chip > spi::all_chips)
        return KU_ERROR_PARAMETER;
    if (c->kind == spi::read_register) {
        uint32_t value = 0;
        int res = ku_csrr_direct(ku, spi::command_register(chip, cmd), &value);
        std::memcpy(pdata, &value, sizeof value);
        return res;
    }
    if (c->kind == spi::read_data) {
        uint32_t words[spi::window_words] = {};
        int res = spi::read_window(ku, chip, (uint32_t)offset, words, spi::window_words);
        std::memcpy(pdata, words, sizeof words);
        return res;
    }
    return KU_ERROR_PARAMETER;
}

extern "C" int virtex_flash_we(ku_handle *ku, int chip)
{
    ku_csrw(ku, spi::command_register(chip, spi::WREN), 0);
    uint32_t status = 0;
    for (int i = 0; i < we_polls; ++i) {
        status = read_status(ku, chip);
        // A chip still busy with an earlier command would drop the enable.
        if (status & spi::sr1_wip)
            return KU_ERROR_PROGRAM;
        if (status & spi::sr1_wel)
            return KU_OK;
        if (i + 1 < we_polls)
            ku_usleep(ku, poll_pause_us);
    }
    return timeout_code(status);
}

extern "C" int virtex_wait_status(ku_handle *ku, int chip)
{
    uint32_t status = 0;
    for (int i = 0; i < busy_polls; ++i) {
        status = read_status(ku, chip);
        if (!(status & spi::sr1_wip))
            return KU_OK;
        if (i + 1 < busy_polls)
            ku_usleep(ku, poll_pause_us);
    }
    return timeout_code(status);
}
