// Command frames to a MachXO2's configuration logic through the embedded
// function block registers of its configuration port.
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

namespace {

// Busy lasts from a fraction of a millisecond (a row, DONE) to seconds
// (the erase, at most 9.2 s on a MachXO2-7000).  The pause between status
// polls starts at a typical row's program time and doubles up to 10 ms, so
// a row costs one or two polls and an erase a few hundred.  The pauses
// add up to 30 s before the wait gives up: only a CPLD that will never
// finish runs out.
constexpr int first_pause_us = 200;
constexpr int longest_pause_us = 10000;
constexpr long long busy_limit_us = 30000000;

void frame_open(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned operands)
{
    ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
    ku_csrw(ku, addr + machxo2::cfgcr, machxo2::frame_open);
    ku_csrw(ku, addr + machxo2::cfgtxdr, (uint32_t)cmd & 0xFF);
    const uint32_t bytes[machxo2::operand_bytes] = {((uint32_t)offset >> 16) & 0xFF,
                                                    ((uint32_t)offset >> 8) & 0xFF, (uint32_t)offset & 0xFF};
    for (unsigned k = machxo2::operand_bytes - operands; k < machxo2::operand_bytes; ++k)
        ku_csrw(ku, addr + machxo2::cfgtxdr, bytes[k]);
}

int frame_close(ku_handle *ku, unsigned int addr)
{
    ku_csrw(ku, addr + machxo2::cfgcr, 0);
    return (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
}

} // namespace

extern "C" int machxo2_flashw(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned char *pdata,
                              int datasize)
{
    const machxo2::Command *c = machxo2::find(cmd);
    frame_open(ku, addr, cmd, offset, c ? c->operands : machxo2::operand_bytes);
    for (int k = 0; pdata && k < datasize; ++k)
        ku_csrw(ku, addr + machxo2::cfgtxdr, pdata[k]);
    return frame_close(ku, addr);
}

extern "C" int machxo2_flashr(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned char *pdata)
{
    const machxo2::Command *c = machxo2::find(cmd);
    if (!c || c->reply == 0)
        return KU_ERROR_PARAMETER;
    uint32_t words[machxo2::max_reply] = {};
    frame_open(ku, addr, cmd, offset, machxo2::operand_bytes);
    for (unsigned k = 0; k < c->reply; ++k)
        ku_csrq(ku, addr + machxo2::cfgrxdr, &words[k]);
    int res = frame_close(ku, addr);
    if (res == KU_OK)
        for (unsigned k = 0; k < c->reply; ++k)
            pdata[k] = (unsigned char)words[k];
    return res;
}

extern "C" int machxo2_wait_status(ku_handle *ku, unsigned int addr, unsigned char *status)
{
    long long paused_us = 0;
    int pause_us = first_pause_us;
    for (;;) {
        int res = machxo2_flashr(ku, addr, machxo2::LSC_READ_STATUS, 0, status);
        if (res != KU_OK) {
            std::printf("machxo2_wait() - machxo2_flashr(status) failed: '%s'\n", ku_geterrortext(res));
            return res;
        }
        if (!(status[2] & machxo2::status_busy))
            return KU_OK;
        if (paused_us >= busy_limit_us)
            return KU_ERROR_TIMEOUT;
        ku_usleep(ku, pause_us);
        paused_us += pause_us;
        pause_us = pause_us * 2 < longest_pause_us ? pause_us * 2 : longest_pause_us;
    }
}
