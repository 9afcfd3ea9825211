// Command frames to a MachXO2's configuration logic through the embedded
// function block registers of its configuration port.
#include <chrono>
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

namespace {

// Erasing the configuration flash is the slowest command the CPLD runs;
// for the largest MachXO2 parts the datasheet gives it in seconds, well
// below 10 s.  Polling for 30 s therefore only ends on a CPLD that will
// never finish.
constexpr auto busy_limit = std::chrono::seconds(30);

void frame_open(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned operands)
{
    ox_debug_call(ku, OXLINK_DEBUG_BATCH_BEGIN, 0, 0, nullptr);
    ku_csrw(ku, addr + machxo2::cfgcr, machxo2::frame_open);
    ku_csrw(ku, addr + machxo2::cfgtxdr, (uint32_t)cmd & 0xFF);
    const uint32_t bytes[3] = {((uint32_t)offset >> 16) & 0xFF, ((uint32_t)offset >> 8) & 0xFF,
                               (uint32_t)offset & 0xFF};
    for (unsigned k = 3 - operands; k < 3; ++k)
        ku_csrw(ku, addr + machxo2::cfgtxdr, bytes[k]);
}

int frame_close(ku_handle *ku, unsigned int addr)
{
    ku_csrw(ku, addr + machxo2::cfgcr, 0);
    return (int)ox_debug_call(ku, OXLINK_DEBUG_BATCH_END, 0, 0, nullptr);
}

} // namespace

extern "C" int machxo2_flashw(ku_handle *ku, unsigned int addr, int cmd, int offset,
                              unsigned char *pdata, int datasize)
{
    const machxo2::Command *c = machxo2::find(cmd);
    frame_open(ku, addr, cmd, offset, c ? c->operands : 3);
    for (int k = 0; pdata && k < datasize; ++k)
        ku_csrw(ku, addr + machxo2::cfgtxdr, pdata[k]);
    return frame_close(ku, addr);
}

extern "C" int machxo2_flashr(ku_handle *ku, unsigned int addr, int cmd, int offset,
                              unsigned char *pdata)
{
    const machxo2::Command *c = machxo2::find(cmd);
    if (!c || c->reply == 0)
        return KU_ERROR_PARAMETER;
    uint32_t words[machxo2::max_reply] = {};
    frame_open(ku, addr, cmd, offset, 3);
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
    const auto deadline = std::chrono::steady_clock::now() + busy_limit;
    for (;;) {
        int res = machxo2_flashr(ku, addr, machxo2::LSC_READ_STATUS, 0, status);
        if (res != KU_OK) {
            std::printf("machxo2_wait() - machxo2_flashr(status) failed: '%s'\n",
                        ku_geterrortext(res));
            return res;
        }
        if (!(status[2] & machxo2::status_busy))
            return KU_OK;
        if (std::chrono::steady_clock::now() >= deadline)
            return KU_ERROR_TIMEOUT;
    }
}
