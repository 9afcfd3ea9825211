// Frame timing: vertical-sync waits and the board's clock.
#include <cstdint>
#include <iterator>

#include "ku_internal.h"

namespace {

// operation → tick command: 0 the output's frame, 1 the input's, 2 a
// field, 3 no wait.
constexpr uint32_t tick_commands[] = {6, 5, 7, 0};

// The info record as far as the 32-bit form reaches: opentick_high is its
// last word.
constexpr int32_t info_32bit_size = 72;

uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

} // namespace

extern "C" int ku_vsyncwait(ku_handle *ku, int operation, ku_vsyncwait_info *pinfo)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // The operation indexes the table directly, so both ends are checked first; 4 and -1 are
    // refused.
    if (operation < 0 || operation >= static_cast<int>(std::size(tick_commands)))
        return KU_ERROR_PARAMETER;
    oxlink_tick r;
    ku_record_init(&r);
    r.command = tick_commands[operation];
    int res = ox_driver_call(ku, OXLINK_REQ_TICK, &r);
    // Without an info record the call serves purely as a wait, and no 32-bit overflow is reported.
    if (pinfo == nullptr)
        return res;
    // The number of values stored below, not counting this one. They are copied even if the driver
    // call failed, so the caller has to look at the returned status before using them.
    pinfo->elements = 12;
    pinfo->tick = static_cast<int32_t>(r.tick_low);
    pinfo->recordtick = static_cast<int32_t>(r.recordtick_low);
    pinfo->displaytick = static_cast<int32_t>(r.displaytick_low);
    pinfo->recordaddr = static_cast<int32_t>(r.recordaddr_low);
    pinfo->recordaddr_high = static_cast<int32_t>(r.recordaddr_high);
    pinfo->displayaddr = static_cast<int32_t>(r.displayaddr_low);
    pinfo->displayaddr_high = static_cast<int32_t>(r.displayaddr_high);
    pinfo->recordframe = static_cast<int32_t>(r.recordframe);
    pinfo->displayframe = static_cast<int32_t>(r.displayframe);
    pinfo->openprogram = static_cast<int32_t>(r.openprogram);
    pinfo->opentick = static_cast<int32_t>(r.opentick_low);
    pinfo->closetick = static_cast<int32_t>(r.closetick_low);
    // The caller must set size before the call, since it decides whether the high words may be
    // written. A size of 72 or less gets the low words alone.
    if (pinfo->size > info_32bit_size) {
        pinfo->elements = 17;
        pinfo->tick_high = static_cast<int32_t>(r.tick_high);
        pinfo->recordtick_high = static_cast<int32_t>(r.recordtick_high);
        pinfo->displaytick_high = static_cast<int32_t>(r.displaytick_high);
        pinfo->opentick_high = static_cast<int32_t>(r.opentick_high);
        pinfo->closetick_high = static_cast<int32_t>(r.closetick_high);
    } else if (res == KU_OK) {
        // Looked at only after a successful call, so a driver error is not replaced by the
        // overflow code. The high address words are left out because the short form already
        // delivers them.
        const uint32_t highs[] = {r.tick_high, r.recordtick_high, r.displaytick_high, r.opentick_high,
                                  r.closetick_high};
        for (uint32_t high : highs)
            if (high != 0)
                res = KU_ERROR_32BITOVERFLOW;
    }
    return res;
}

extern "C" int ku_currenttime64(ku_handle *ku, int type, uint64_t *ptick, uint64_t *pclock)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_clock r;
    ku_record_init(&r);
    // The type goes to the driver as it is, with no range check here.
    r.command = static_cast<uint32_t>(type);
    const int res = ox_driver_call(ku, OXLINK_REQ_CLOCK, &r);
    // Both values are stored even when the call failed; ku_currenttime avoids passing these on by
    // returning early.
    if (ptick != nullptr)
        *ptick = join(r.tick_high, r.tick_low);
    if (pclock != nullptr)
        *pclock = join(r.clock_high, r.clock_low);
    return res;
}

extern "C" int ku_currenttime(ku_handle *ku, int type, int *ptick, uint32_t *pclockhigh, uint32_t *pclocklow)
{
    uint64_t tick = 0;
    uint64_t clock = 0;
    if (int res = ku_currenttime64(ku, type, &tick, &clock); res != KU_OK)
        return res;
    if (ptick != nullptr)
        *ptick = static_cast<int>(static_cast<uint32_t>(tick));
    // The clock is written only if both halves have a place to go; with one pointer null, neither
    // is touched.
    if (pclockhigh != nullptr && pclocklow != nullptr) {
        *pclockhigh = static_cast<uint32_t>(clock >> 32);
        *pclocklow = static_cast<uint32_t>(clock);
    }
    // Only the tick can overflow, as the clock is returned in two words. A tick of 0x100000005 is
    // stored as 5 together with the error.
    return (tick >> 32) != 0 ? KU_ERROR_32BITOVERFLOW : KU_OK;
}
