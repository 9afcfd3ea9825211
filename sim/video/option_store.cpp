/*
 * Keeps option values in a mapped file, as small tables of code and value searched from the front.
 * Options that steer the video state are read and written there instead, so get() and set() need
 * that state passed in. Stored and trace values have tables of their own and do not affect the
 * current ones. Timed sets wait in a separate queue until apply_due() takes the earliest one due,
 * frees its slot and passes it to set(). The option menu is a constant table, checked at compile
 * time.
 */
#include "video/option_store.h"

#include <array>
#include <cstring>

#include "video/kept_file.h"
#include "video/rasters.h"
#include "vizovi.h"

namespace zorsim::video {

namespace {

constexpr uint32_t options_magic = 0x5A54504F; // "OPTZ"
// open_kept() starts the file over when this number differs. Raise it with any change to
// OptionState that moves or redefines a field, or old bytes would be read as new fields.
constexpr uint32_t options_layout = 2;

// The option menu: menu 0 video, 1 audio, 2 sync; label 0 of each submenu
// is its title.
constexpr std::array menu = {
    MenuEntry{0, 0, 0, "Video", 0, 0},
    MenuEntry{0, 0, 1, "Video mode", option_videomode, raster_code_mask},
    MenuEntry{0, 1, 0, "Pulldown", 0, 0},
    MenuEntry{0, 1, 1, "Pulldown mode", 212, 0xFF},
    MenuEntry{0, 1, 2, "Pulldown phase", 213, 0x3},
    MenuEntry{0, 1, 3, "Pulldown cadence", 214, 0xFF},
    MenuEntry{1, 0, 0, "Audio", 0, 0},
    MenuEntry{1, 0, 1, "Audio channels", option_audio_channels, 0x1F},
    MenuEntry{1, 0, 2, "Audio sample bits", option_audio_bits, 0x30},
    MenuEntry{2, 0, 0, "Sync", 0, 0},
    MenuEntry{2, 0, 1, "Sync source", option_sync, 0xFFFF},
    MenuEntry{2, 0, 2, "Sync output", option_syncout, 0xFFFFFFFF},
};

// Labels travel in a 64-byte field with their terminator; (menu, submenu,
// label) is listed once.
static_assert([] {
    for (const MenuEntry &e : menu) {
        if (e.text.size() >= 64)
            return false;
        for (const MenuEntry &o : menu)
            if (&o != &e && o.menu == e.menu && o.submenu == e.submenu && o.label == e.label)
                return false;
    }
    return true;
}());

// put() takes slots from the front and none is ever given back, so the
// first free slot ends the search.
template <size_t N>
const OptionSlot *find(const OptionSlot (&slots)[N], uint32_t code)
{
    for (const OptionSlot &s : slots) {
        if (s.used == 0)
            break;
        if (s.code == code)
            return &s;
    }
    return nullptr;
}

// Puts code=value into its slot or a free one; false when all are taken.
template <size_t N>
bool put(OptionSlot (&slots)[N], uint32_t code, uint32_t value)
{
    // The search goes on past a remembered free slot until the code is found or the slots end, so
    // a code never gets two slots. A full table still takes new values for the codes it holds.
    OptionSlot *free_slot = nullptr;
    for (OptionSlot &s : slots) {
        if (s.used != 0 && s.code == code) {
            s.value = value;
            return true;
        }
        if (s.used == 0 && free_slot == nullptr)
            free_slot = &s;
    }
    if (free_slot == nullptr)
        return false;
    *free_slot = OptionSlot{code, value, 1};
    return true;
}

} // namespace

std::unique_ptr<OptionStore> OptionStore::open(const std::string &dir, std::string *error)
{
    std::unique_ptr<OptionStore> store(new OptionStore);
    if (!open_kept<OptionState>(store->file_, dir, "options.img", options_magic, options_layout, error))
        return nullptr;
    return store;
}

uint32_t OptionStore::get(uint32_t code, const VideoState &video) const
{
    switch (code) {
    case option_videomode:
        return video.mode;
    case option_sync:
        return video.sync;
    case option_syncout:
        return video.syncout;
    case option_audio_channels:
        return video.audio_channels;
    default:
        break;
    }
    // set() writes the four options above to the video state only, so their codes never have a
    // slot in this table.
    if (const OptionSlot *s = find(state().current, code))
        return s->value;
    // Audio sample bits read as 32 until set, since 0 is not a value set() accepts for them.
    return code == option_audio_bits ? 32 : 0;
}

int OptionStore::set(uint32_t code, uint32_t value, VideoState &video, uint64_t now_ns, uint64_t tick_now)
{
    switch (code) {
    case option_videomode:
        // Each check comes before the first write, so a refused value leaves the state as it was.
        if (raster_index(value) < 0)
            return KU_ERROR_VIDEOMODE;
        // Setting the mode already in effect must not move the time base. On a real change both
        // bases move together, and tick_now was counted by the caller before the new mode applies.
        if (value != video.mode) {
            // The frame count runs on from where the old mode left it.
            video.tick_base = tick_now;
            video.base_ns = now_ns;
            video.mode = value;
        }
        return KU_OK;
    case option_sync:
        video.sync = value;
        return KU_OK;
    case option_syncout:
        video.syncout = value;
        return KU_OK;
    case option_audio_channels:
        if (value > 16)
            return KU_ERROR_PARAMETER;
        video.audio_channels = value;
        return KU_OK;
    case option_audio_bits:
        if (value != 16 && value != 32)
            return KU_ERROR_PARAMETER;
        // The width has no field in the video state here, so once checked it goes into a slot like
        // any plain option.
        break;
    default:
        break;
    }
    return put(state().current, code, value) ? KU_OK : KU_ERROR_DRIVER_RESOURCES;
}

std::optional<uint32_t> OptionStore::stored(uint32_t code) const
{
    if (const OptionSlot *s = find(state().stored, code))
        return s->value;
    // Nothing, rather than 0, lets the caller tell a code never stored from one stored as 0.
    return std::nullopt;
}

int OptionStore::store(uint32_t code, uint32_t value)
{
    // Values are stored unchecked, even ones that set() would refuse for the same code.
    return put(state().stored, code, value) ? KU_OK : KU_ERROR_DRIVER_RESOURCES;
}

uint32_t OptionStore::trace(uint32_t code) const
{
    const OptionSlot *s = find(state().trace, code);
    return s != nullptr ? s->value : 0;
}

int OptionStore::set_trace(uint32_t code, uint32_t value)
{
    return put(state().trace, code, value) ? KU_OK : KU_ERROR_DRIVER_RESOURCES;
}

int OptionStore::set_at(uint32_t code, uint32_t value, uint64_t when)
{
    // Unlike the option slots, these are freed again, so a gap can be anywhere and slot order is
    // not tick order.
    for (TimedSet &t : state().timed) {
        if (t.used == 0) {
            t = TimedSet{when, code, value, 1, 0};
            // The count must change together with the used flag: apply_due() does not look at the
            // slots while it is 0.
            ++state().timed_queued;
            return KU_OK;
        }
    }
    return KU_ERROR_DRIVER_RESOURCES;
}

const TimedSet *OptionStore::earliest_due(uint64_t tick) const
{
    const TimedSet *due = nullptr;
    // With ticks 10, 8 and 8 in slots 0 to 2 and the clock at 9, slot 1 is chosen: 10 is not due,
    // and the strict comparison leaves equal ticks to the lower slot.
    for (const TimedSet &t : state().timed)
        if (t.used != 0 && t.when <= tick && (due == nullptr || t.when < due->when))
            due = &t;
    return due;
}

uint32_t OptionStore::timed_pending() const { return state().timed_queued; }

const MenuEntry *OptionStore::menu_entry(uint32_t m, uint32_t submenu, uint32_t label)
{
    for (const MenuEntry &e : menu)
        if (e.menu == m && e.submenu == submenu && e.label == label)
            return &e;
    return nullptr;
}

} // namespace zorsim::video
