// The deck waits the display and record operations build on.  Each is
// bounded by KU_VTR_WAIT_LIMIT_US of sleeps: a deck that never gets there
// ends the wait with KU_ERROR_TIMEOUT instead of holding the caller.
#include <cstdio>

#include "ku_internal.h"
#include "ku_vtr.h"

namespace {

constexpr int moving_first = 15;
// Mode 19 is bit 4, which is set, so it moves; mode 20 is bit 5, which is clear, so it does not.
constexpr uint64_t moving_mask = 0x401E0003DFULL; // bit k: mode 15 + k moves

bool moving(uint32_t mode)
{
    // The range test must come first, as a shift by 64 or more is undefined. Modes outside 15 to
    // 78 count as not moving.
    return mode >= moving_first && mode < moving_first + 64 &&
           (moving_mask >> (mode - moving_first) & 1) != 0;
}

constexpr int wait_pause_us = 500000;
constexpr int wait_settle_us = 400000;
constexpr int preroll_pause_us = 200000;
constexpr int start_pause_us = 200000;
constexpr int start_near_pause_us = 100000;
constexpr int64_t start_reached = 30;
constexpr int64_t start_near = 100;

// Sleeps counted against the wait limit.
class Budget {
public:
    explicit Budget(ku_handle *ku) : ku_(ku) {}
    // The limit is tested before sleeping, so the total may pass it by part of the last pause.
    // Only requested sleep is counted, not time spent in driver calls.
    bool sleep(int usec)
    {
        if (slept_ >= KU_VTR_WAIT_LIMIT_US)
            return false;
        ku_usleep(ku_, usec);
        slept_ += usec;
        return true;
    }

private:
    ku_handle *ku_;
    long long slept_ = 0;
};

uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

void trace_timecode(ku_handle *ku, uint32_t timecode)
{
    // Timecodes are printed only for handles with vgui set.
    if (ku_internal(ku)->vgui == 0)
        return;
    char text[32];
    ku_tc2asc(ku, static_cast<int>(timecode), text, sizeof text);
    std::printf("VTRTC %s\n", text);
    std::fflush(stdout);
}

} // namespace

int ox_vtrpoll(ku_handle *ku, oxlink_masterinfo *info, bool trace)
{
    ku_record_init(info);
    const int res = ox_driver_call(ku, OXLINK_REQ_MASTERINFO, info);
    if (trace)
        trace_timecode(ku, info->vtr_timecode);
    return res;
}

// A deck error ends the wait but is not returned: the result is the driver status of the last
// poll, so KU_OK does not prove that the deck stopped without error.
int ox_vtrwait(ku_handle *ku)
{
    Budget budget(ku);
    oxlink_masterinfo info;
    int res;
    for (;;) {
        res = ox_vtrpoll(ku, &info, true);
        if (res != KU_OK || info.vtr_error != 0 || !moving(info.vtr_mode))
            break;
        if (!budget.sleep(wait_pause_us))
            return KU_ERROR_TIMEOUT;
    }
    // This pause is outside the budget and is taken on every exit except the timeout.
    ku_usleep(ku, wait_settle_us);
    return res;
}

int ox_vtrpreroll(ku_handle *ku, int inpoint, int nframes)
{
    // The in point and frame count are set before the preroll command that starts the move.
    if (int res = ku_vtrmaster(ku, KU_VTR_INPOINT, inpoint); res != KU_OK)
        return res;
    if (int res = ku_vtrmaster(ku, KU_VTR_NFRAMES, nframes); res != KU_OK)
        return res;
    if (int res = ku_vtrmaster(ku, KU_VTR_NFRAMES_PREROLL, nframes); res != KU_OK)
        return res;
    Budget budget(ku);
    oxlink_masterinfo info;
    while (budget.sleep(preroll_pause_us)) {
        if (int res = ox_vtrpoll(ku, &info, true); res != KU_OK)
            return res;
        // The error is tested first, so a deck reporting both an error and the cued mode fails.
        if (info.vtr_error != 0)
            return KU_ERROR_MASTER;
        if (info.vtr_mode == KU_VTR_MODE_CUED)
            return KU_OK;
    }
    return KU_ERROR_TIMEOUT;
}

// Returns a library status or the deck's own error code. *pwhen receives the edit tick when the
// start is reached or the deck reports an error; otherwise it is untouched.
int ox_vtrstart(ku_handle *ku, int record, uint64_t *pwhen)
{
    if (int res = ku_vtrmaster(ku, record ? KU_VTR_EDIT_RECORD : KU_VTR_PLAY, 0); res != KU_OK)
        return res;
    Budget budget(ku);
    if (!budget.sleep(start_pause_us))
        return KU_ERROR_TIMEOUT;
    oxlink_masterinfo info;
    for (;;) {
        if (int res = ku_vtrmaster(ku, KU_VTR_POLL, 0); res != KU_OK)
            return res;
        if (int res = ox_vtrpoll(ku, &info, false); res != KU_OK)
            return res;
        const uint64_t edit = join(info.vtr_edittick_high, info.vtr_edittick_low);
        const uint64_t now = join(info.vtr_timetick_high, info.vtr_timetick_low);
        // Signed: an edit tick already past counts as reached.
        const auto distance = static_cast<int64_t>(edit - now);
        // An edit tick of 0 means none is known yet. With edit 1000, a `now` of 970 is reached
        // (30), 910 is near (90) and 800 is far (200).
        if (edit != 0 && distance <= start_reached) {
            if (pwhen != nullptr)
                *pwhen = edit;
            return static_cast<int>(info.vtr_error);
        }
        bool slept;
        // Close to the start the pause drops from 500 ms to 100 ms and the trace is left out, so
        // the tick is sampled more often.
        if (edit != 0 && distance <= start_near) {
            slept = budget.sleep(start_near_pause_us);
        } else {
            trace_timecode(ku, info.vtr_timecode);
            slept = budget.sleep(wait_pause_us);
        }
        // Tested before the timeout, so a deck error from the last poll wins over
        // KU_ERROR_TIMEOUT.
        if (info.vtr_error != 0) {
            if (pwhen != nullptr)
                *pwhen = edit;
            return static_cast<int>(info.vtr_error);
        }
        if (!slept)
            return KU_ERROR_TIMEOUT;
    }
}
