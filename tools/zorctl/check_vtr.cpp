// zorctl check: the deck's state, its transport and an edit (only when
// asked: they move the tape), and the slave display list.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "check.h"

namespace zorctl::check {
namespace {

// A fifth of a second, so the cue loop asks for the deck's state about five times a second.
constexpr int cue_poll_us = 200000;
constexpr const char *edit_inpoint = "00:01:00:00";
constexpr int edit_frames = 10;
constexpr int list_entries = 8;

// Clears the record on each call, so a poll cannot see values from the one before. Size and magic
// are filled in after the clearing, which would otherwise erase them.
int master_state(ku_handle *ku, oxlink_masterinfo &m)
{
    std::memset(&m, 0, sizeof m);
    m.base.cmd_size = sizeof m;
    m.base.cmd_magic = OXLINK_IDLE_MAGIC;
    return ox_driver_call(ku, OXLINK_REQ_MASTERINFO, &m);
}

// Raw deck commands: the device type, then stop.
std::optional<Result> transport(ku_handle *ku)
{
    for (const char *command : {"011", "200"}) {
        // ku_vtrmaster_raw takes a writable buffer, which a string literal is not, so the command
        // is copied first.
        std::string text = command;
        char reply[64] = {};
        if (int res = ku_vtrmaster_raw(ku, text.data(), reply); res != KU_OK)
            return failure("ku_vtrmaster_raw", res);
        if (reply[0] == '\0')
            return wrong(std::string("no reply to ") + command);
    }
    return std::nullopt;
}

// Cues the deck to the pre-roll point of the in point and starts a play
// edit there.
std::optional<Result> edit(ku_handle *ku)
{
    int tc = 0;
    if (int res = ku_asc2tc(ku, edit_inpoint, &tc); res != KU_OK)
        return failure("ku_asc2tc", res);
    // The in point goes first and the pre-roll last, because the cue is worked out from the in
    // point. The 10 frames serve as both the edit's length and its pre-roll.
    for (auto [opcode, value] : {std::pair{KU_VTR_INPOINT, tc}, std::pair{KU_VTR_NFRAMES, edit_frames},
                                 std::pair{KU_VTR_NFRAMES_PREROLL, edit_frames}})
        if (int res = ku_vtrmaster(ku, opcode, value); res != KU_OK)
            return failure("ku_vtrmaster", res);
    oxlink_masterinfo m{};
    bool cued = false;
    // Sleeps before each query, giving the deck time to react to the cue. Only the sleeps are
    // counted, not the time the calls take: a limit of 1000000 would mean five rounds. A deck
    // error ends the wait at once instead of running into the timeout.
    for (long long waited = 0; !cued && waited < KU_VTR_WAIT_LIMIT_US; waited += cue_poll_us) {
        ku_usleep(ku, cue_poll_us);
        if (int res = master_state(ku, m); res != KU_OK)
            return failure("the deck's state", res);
        if (m.vtr_error != 0)
            return failure("the deck's cue", static_cast<int>(m.vtr_error));
        cued = m.vtr_mode == KU_VTR_MODE_CUED;
    }
    if (!cued)
        return failure("the deck's cue", KU_ERROR_TIMEOUT);
    uint64_t when = 0;
    int deck_tc = 0;
    // Not running yet is the deck rolling up to the edit.
    if (int res = ku_vtrcontrol64(ku, 0, 1, tc, edit_frames, &when, &deck_tc, 0);
        res != KU_OK && res != KU_ERROR_NOTRUNNING)
        return failure("ku_vtrcontrol64", res);
    return std::nullopt;
}

} // namespace

Result deck_status(Context &c)
{
    // Asks for the deck's state in two ways, by a request straight to the driver and then through
    // the library. Only the statuses are judged, not the values.
    oxlink_masterinfo m{};
    if (int res = master_state(c.ku, m); res != KU_OK)
        return failure("the deck's state", res);
    int tc = 0, userbytes = 0;
    char infobits[16] = {};
    uint64_t tick = 0, clock = 0;
    if (int res = ku_vtrmaster_info(c.ku, &tc, &userbytes, infobits, &tick, &clock); res != KU_OK)
        return failure("ku_vtrmaster_info", res);
    return works();
}

Result deck_transport(Context &c)
{
    if (!c.deck)
        return skipped("the tape is moved only with --deck");
    // The in point and length are settings; the tape's place is not.
    std::array<std::pair<int, int>, 2> kept{{{KU_VTR_INPOINT, 0}, {KU_VTR_NFRAMES, 0}}};
    // Both settings are read into kept before any command is sent, so a failure here returns with
    // the deck untouched. The reference matters: a copy would leave the zeros in kept to be
    // written back later.
    for (auto &[opcode, value] : kept) {
        int high = 0;
        if (int res = ku_vtrmaster_get(c.ku, opcode, &value, &high); res != KU_OK)
            return failure("ku_vtrmaster_get", res);
    }
    std::optional<Result> result = transport(c.ku);
    // The edit is tried only after the deck has answered the raw commands; a deck that stays
    // silent is not asked to cue.
    if (!result)
        result = edit(c.ku);
    // Runs whether or not the edit worked, and goes on to the second setting if the first cannot
    // be written. A failure here is reported only when nothing went wrong earlier.
    for (auto [opcode, value] : kept)
        if (int res = ku_vtrmaster(c.ku, opcode, value); res != KU_OK && !result)
            result = failure("ku_vtrmaster", res);
    return result.value_or(works());
}

Result slave_display_list(Context &c)
{
    std::array<int, list_entries> frame{}, field{}, speed{}, preset{}, apreset{};
    std::array<uint64_t, list_entries> clipid{};
    uint64_t tick = 0, clock = 0;
    // Tells the call on the way in that each array has room for 8 entries, and holds the number
    // reported on the way out.
    int count = list_entries, timecode = 0, userbytes = 0;
    if (int res = ku_slaveinfo_displaylist(c.ku, &tick, &clock, frame.data(), field.data(), speed.data(),
                                           preset.data(), clipid.data(), &count, &timecode, &userbytes,
                                           nullptr, apreset.data());
        res != KU_OK)
        return failure("ku_slaveinfo_displaylist", res);
    // An empty list is accepted. A count above 8 claims more entries than the arrays can hold, so
    // it is wrong even though the call succeeded.
    if (count < 0 || count > list_entries)
        return wrong(std::to_string(count) + " entries for a list of " + std::to_string(list_entries));
    return works(std::to_string(count) + " entries");
}

} // namespace zorctl::check
