// Edits and transport commands on the deck.
#include "ku_internal.h"
#include "ku_vtr.h"

namespace {

// The play command chosen by flags & 7.
constexpr int play_commands[8] = {
    KU_VTR_EDIT_PLAY, KU_VTR_PLAY,      KU_VTR_EDIT_PLAY_VAR, KU_VTR_EDIT_PLAY_ALT,
    KU_VTR_EDIT_PLAY, KU_VTR_EDIT_PLAY, KU_VTR_EDIT_PLAY,     KU_VTR_EDIT_PLAY,
};

} // namespace

// With init set, sends the in point and then the command; with or without it, polls the deck once.
// Both outputs are filled before the status is looked at. The poll's failure comes first, then the
// deck's own error, then KU_ERROR_NOTRUNNING when no edit is running.
extern "C" int ku_vtrcontrol64(ku_handle *ku, int binput, int init, int tc, int nframes, uint64_t *pwhen,
                               int *pvtrtc, int flags)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (init) {
        // The low three flag bits choose among play commands only, so a record that sets them is
        // refused before the deck gets anything.
        if (binput && (flags & 7) != 0)
            return KU_ERROR_PARAMETER;
        if (int res = ku_vtrmaster(ku, KU_VTR_INPOINT, tc); res != KU_OK)
            return res;
        const int command = binput ? KU_VTR_EDIT_RECORD : play_commands[flags & 7];
        if (int res = ku_vtrmaster(ku, command, nframes); res != KU_OK)
            return res;
    }
    oxlink_masterinfo info;
    const int res = ox_vtrpoll(ku, &info, false);
    if (pwhen != nullptr)
        *pwhen = uint64_t{info.vtr_devactiontick_high} << 32 | info.vtr_devactiontick_low;
    if (pvtrtc != nullptr)
        *pvtrtc = static_cast<int>(info.vtr_timecode);
    if (res != KU_OK)
        return res;
    if (info.vtr_error != 0)
        return static_cast<int>(info.vtr_error);
    return info.vtr_editing == 0 ? KU_ERROR_NOTRUNNING : KU_OK;
}

extern "C" int ku_vtrcontrol(ku_handle *ku, int binput, int init, int tc, int nframes, int *pwhen,
                             int *pvtrtc, int flags)
{
    // Seeded from the caller's value because a call that fails before the poll leaves it alone: -1
    // widens to all ones and is written back as -1.
    uint64_t when = pwhen != nullptr ? static_cast<uint64_t>(static_cast<int64_t>(*pwhen)) : 0;
    int res =
        ku_vtrcontrol64(ku, binput, init, tc, nframes, pwhen != nullptr ? &when : nullptr, pvtrtc, flags);
    if (pwhen != nullptr) {
        *pwhen = static_cast<int>(static_cast<uint32_t>(when));
        // Tick 0x100000005 stores 5 and reports the overflow; an earlier error is kept instead.
        if ((when >> 32) != 0 && res == KU_OK)
            res = KU_ERROR_32BITOVERFLOW;
    }
    return res;
}

extern "C" int ku_vtredit(ku_handle *ku, int tc, int nframes)
{
    return ku_vtrcontrol64(ku, 0, 1, tc, nframes, nullptr, nullptr, 0);
}
