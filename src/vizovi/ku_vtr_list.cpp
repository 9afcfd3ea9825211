// The slave mode and the display list the board keeps while it runs as a
// slave, extended past what the board holds from its last entry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "ku_internal.h"

namespace {

struct SlaveMode {
    int mode;
    uint32_t command;
};
// Mode 4 sends command 2 and mode 5 command 3; a mode without a row here is refused by ku_slave().
constexpr SlaveMode slave_modes[] = {{0, 0}, {4, 2}, {5, 3}};

constexpr uint32_t list_version = 3;
// Speeds count 65536 as one frame per entry. The limit itself still extrapolates, 0x18000 does
// not.
constexpr int32_t extrapolation_limit = 0x17FFF; // 1.5 times normal speed
constexpr int32_t no_audio_preset = 0xFFFF;

uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

// Where an entry shows: frames in the high bits, the fraction in the low 16.
int64_t position(const oxlink_slavelist_entry &e)
{
    // Frame 10 with fieldpos 0x8000 gives 688128. Bits of fieldpos above the low 16 do not count.
    return int64_t{e.frame} * 65536 + static_cast<int64_t>(e.fieldpos & 0xFFFF);
}

// The caller's arrays, borrowed for one call; each needs room for the *pcount entries asked for.
struct Lists {
    int *frame, *field, *speed, *preset, *apreset;
    uint64_t *clipid; // may be null
};

void put(const Lists &out, int k, const oxlink_slavelist_entry &e)
{
    out.frame[k] = e.frame;
    out.field[k] = static_cast<int>(e.fieldpos);
    out.speed[k] = e.speed;
    out.preset[k] = e.preset;
    out.apreset[k] = e.apreset;
    if (out.clipid != nullptr)
        out.clipid[k] = join(e.clipid_high, e.clipid_low);
}

} // namespace

extern "C" int ku_slave(ku_handle *ku, int mode)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    const auto *known = std::ranges::find(slave_modes, mode, &SlaveMode::mode);
    if (known == std::end(slave_modes))
        return KU_ERROR_PARAMETER;
    oxlink_slave rec;
    ku_record_init(&rec);
    rec.command = known->command;
    return ox_driver_call(ku, OXLINK_REQ_SLAVE, &rec);
}

// Copies the entries the board holds, then continues from the last one copied until the caller's
// count is reached. A failed request does not return early: the outputs are still filled from the
// record and its status comes back at the end.
extern "C" int ku_slaveinfo_displaylist(ku_handle *ku, uint64_t *ptick, uint64_t *pclock, int *pframelist,
                                        int *pfieldlist, int *pspeedlist, int *ppresetlist,
                                        uint64_t *pclipidlist, int *pcount, int *ptimecode, int *puserbytes,
                                        char *pinfobits, int *paudiopresetlist)
{
    if (pframelist == nullptr || pfieldlist == nullptr || pspeedlist == nullptr || ppresetlist == nullptr ||
        paudiopresetlist == nullptr || pcount == nullptr || *pcount < 0)
        return KU_ERROR_PROGRAM;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_slaveinfolistv3 rec;
    ku_record_init(&rec);
    rec.version = list_version;
    rec.count = KU_SLAVE_LIST_ENTRIES;
    const int res = ox_driver_call(ku, OXLINK_REQ_SLAVEINFOLIST, &rec);
    if (ptick != nullptr)
        *ptick = join(rec.tick_high, rec.tick_low);
    if (pclock != nullptr)
        *pclock = join(rec.clock_high, rec.clock_low);

    // The record holds 64 entries whatever count the driver claims.
    const Lists out{pframelist, pfieldlist, pspeedlist, ppresetlist, paudiopresetlist, pclipidlist};
    // Compared unsigned, so a huge count is cut to the array size instead of turning negative.
    const int held = static_cast<int>(std::min<uint32_t>(rec.count, KU_SLAVE_LIST_ENTRIES));
    const int n = std::min(*pcount, held);
    for (int k = 0; k < n; ++k)
        put(out, k, rec.list[k]);

    // With nothing copied, this entry stands in: speed 0 keeps every filled entry at frame 0 with
    // no audio preset.
    oxlink_slavelist_entry last{};
    last.apreset = no_audio_preset;
    if (n > 0)
        last = rec.list[n - 1];
    // Too fast to extend in either direction: the count shrinks to the entries copied. Otherwise
    // it stays as asked, since the loop fills the rest.
    if (last.speed < -extrapolation_limit || last.speed > extrapolation_limit) {
        *pcount = n;
    } else {
        // In 64 bits: a long list at 1.5 times speed passes the 32-bit frame range.
        int64_t p = position(last) + last.speed;
        // From frame 10, fieldpos 0 and speed 0x8000, the first added entry is frame 10 with
        // fieldpos 0x8000, the next frame 11 with 0. Going backwards the shift rounds down, so
        // -32768 becomes frame -1 with fraction 0x8000.
        for (int k = n; k < *pcount; ++k, p += last.speed) {
            oxlink_slavelist_entry e = last;
            e.frame = static_cast<int32_t>(p >> 16);
            e.fieldpos = static_cast<uint32_t>(p & 0xFFFF);
            // Only the preset is cleared; the speed, audio preset and clip id carry on from the
            // last entry.
            e.preset = 0;
            put(out, k, e);
        }
    }
    if (ptimecode != nullptr)
        *ptimecode = static_cast<int>(rec.timecode);
    if (puserbytes != nullptr)
        *puserbytes = static_cast<int>(rec.userbytes);
    if (pinfobits != nullptr)
        std::memcpy(pinfobits, rec.infobits, sizeof rec.infobits);
    return res;
}
