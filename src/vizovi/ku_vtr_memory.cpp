// Frames played from frame memory and recorded into it, at once, at a tick
// or in step with a deck.  Play operations start the deck before they set
// the points, record operations after.
#include <cstdint>

#include "ku_fixed.h"
#include "ku_internal.h"
#include "ku_vtr.h"

namespace {

constexpr uint32_t open_ended = 0xFFFFFFFF;
constexpr int play = 0;
constexpr int record = 1;

// The output shows black while the deck cues for a play, the input while it
// cues for a record.
int cue_deck(ku_handle *ku, int direction, int tc, int nframes)
{
    const int res = direction == play ? ku_black(ku) : ku_live(ku);
    if (res != KU_OK)
        return res;
    return ox_vtrpreroll(ku, tc, nframes);
}

// The end frame as the board takes it: the 32-bit word of start + nframes.
uint32_t end_frame(int start, int nframes)
{
    return static_cast<uint32_t>(start) + static_cast<uint32_t>(nframes);
}

int send_frame(ku_handle *ku, uint32_t command, int frame)
{
    return ox_memory_command(ku, command, static_cast<uint32_t>(frame));
}

// Both points of a ku_memory_play() or ku_memory_record(), each unless -1.
int send_points(ku_handle *ku, int inpoint, int outpoint)
{
    if (inpoint != -1)
        if (int res = send_frame(ku, KU_MEMORY_INPOINT, inpoint); res != KU_OK)
            return res;
    if (outpoint != -1)
        return send_frame(ku, KU_MEMORY_OUTPOINT, outpoint);
    return KU_OK;
}

// What ku_memory_play() and ku_memory_record() refuse before any request.
int check_memory_call(ku_handle *ku, int inpoint, int outpoint, double speed, int tc, int32_t &fixed)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (!ku_to_fixed16(speed, ku_fixed_rounding::toward_zero, fixed))
        return KU_ERROR_PARAMETER;
    // A deck pre-rolls for outpoint - inpoint frames: both must be frames.
    if (tc != 0 && (inpoint < 0 || outpoint < 0))
        return KU_ERROR_PARAMETER;
    return KU_OK;
}

int send_speed(ku_handle *ku, int32_t fixed)
{
    return ox_memory_command(ku, KU_MEMORY_SPEED, static_cast<uint32_t>(fixed));
}

} // namespace

extern "C" int ku_display(ku_handle *ku, char *memp, int /*memsize*/, int /*xsize*/, int /*ysize*/, int start,
                          int nframes, int tc)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (memp != nullptr)
        return KU_ERROR_PARAMETER;
    const bool deck = tc != 0;
    uint64_t when = 0;
    if (deck) {
        if (nframes < 0)
            return KU_ERROR_PARAMETER;
        if (int res = cue_deck(ku, play, tc, nframes); res != KU_OK)
            return res;
        if (int res = ox_vtrstart(ku, play, &when); res != KU_OK)
            return res;
    }
    int res = send_frame(ku, KU_MEMORY_INPOINT, start);
    if (res == KU_OK)
        res =
            ox_memory_command(ku, KU_MEMORY_OUTPOINT, nframes == -1 ? open_ended : end_frame(start, nframes));
    if (res == KU_OK)
        res = ox_memory_command(ku, KU_MEMORY_PLAY_AT, when);
    if (res != KU_OK || !deck)
        return res;
    return ox_vtrwait(ku);
}

extern "C" int ku_record(ku_handle *ku, char *memp, int /*memsize*/, int *pxsize, int *pysize, int start,
                         int nframes, int tc)
{
    int res = ku_check_handle(ku);
    if (res == KU_ERROR_KUNULL)
        return res;
    oxlink_memoryinfo info;
    ku_record_init(&info);
    bool have_info = false;
    if (res == KU_OK) {
        res = ox_driver_call(ku, OXLINK_REQ_MEMORYINFO, &info);
        have_info = res == KU_OK;
    }
    const bool deck = tc != 0;
    // Nothing moves for a call that cannot record: the buffer and the
    // frame count are checked before the input is switched or the deck
    // pre-rolls.
    if (res == KU_OK && (memp != nullptr || (deck && nframes < 0)))
        res = KU_ERROR_PARAMETER;
    uint64_t when = 0;
    if (res == KU_OK && deck)
        res = cue_deck(ku, record, tc, nframes);
    if (res == KU_OK)
        res = send_frame(ku, KU_MEMORY_INPOINT, start);
    if (res == KU_OK)
        res = ox_memory_command(ku, KU_MEMORY_OUTPOINT, end_frame(start, nframes));
    if (res == KU_OK && deck)
        res = ox_vtrstart(ku, record, &when);
    if (res == KU_OK)
        res = ox_memory_command(ku, KU_MEMORY_RECORD_AT, when);
    if (res == KU_OK && deck)
        res = ox_vtrwait(ku);
    if (pxsize != nullptr)
        *pxsize = have_info ? static_cast<int>(info.xsize) : 0;
    if (pysize != nullptr)
        *pysize = have_info ? static_cast<int>(info.ysize) : 0;
    return res;
}

extern "C" int ku_memory_play(ku_handle *ku, int inpoint, int outpoint, double speed, int tc, int /*flags*/)
{
    int32_t fixed = 0;
    if (int res = check_memory_call(ku, inpoint, outpoint, speed, tc, fixed); res != KU_OK)
        return res;
    const bool deck = tc != 0;
    uint64_t when = 0;
    if (deck) {
        if (int res = cue_deck(ku, play, tc, outpoint - inpoint); res != KU_OK)
            return res;
        if (int res = ox_vtrstart(ku, play, &when); res != KU_OK)
            return res;
    }
    int res = send_points(ku, inpoint, outpoint);
    if (res == KU_OK)
        res = ox_memory_command(ku, KU_MEMORY_PLAY_AT, when);
    if (res == KU_OK)
        res = send_speed(ku, fixed);
    if (res != KU_OK || !deck)
        return res;
    return ox_vtrwait(ku);
}

extern "C" int ku_memory_record(ku_handle *ku, int inpoint, int outpoint, double speed, int tc, int /*flags*/)
{
    int32_t fixed = 0;
    if (int res = check_memory_call(ku, inpoint, outpoint, speed, tc, fixed); res != KU_OK)
        return res;
    const bool deck = tc != 0;
    if (deck)
        if (int res = cue_deck(ku, record, tc, outpoint - inpoint); res != KU_OK)
            return res;
    uint64_t when = 0;
    int res = send_points(ku, inpoint, outpoint);
    if (res == KU_OK && deck)
        res = ox_vtrstart(ku, record, &when);
    if (res == KU_OK)
        res = ox_memory_command(ku, KU_MEMORY_RECORD_AT, when);
    if (res == KU_OK)
        res = send_speed(ku, fixed);
    if (res != KU_OK || !deck)
        return res;
    return ox_vtrwait(ku);
}
