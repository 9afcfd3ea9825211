// Options: request 71 (get, set, load, save, trace values), timed sets
// (101) and the option menu (81).  Faults from board.conf: option_store
// off answers load and save KU_ERROR_NOTIMPLEMENTED, as a driver that keeps
// no stored values does; fail_option makes chosen option codes fail.
#include <algorithm>
#include <cstring>

#include "boards/board.h"
#include "driver/records.h"
#include "video/option_store.h"
#include "video/records.h"
#include "video/settings.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// A menu id packs menu, submenu and label: 0x000102 asks for menu 0, submenu 1, label 2, the
// pulldown phase. The menu part is not masked, so stray high bits match no entry.
constexpr uint32_t menu_shift = 16;
constexpr uint32_t submenu_shift = 8;

} // namespace

int Video::option(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_option>(record.data(), [&](oxlink_option &r) {
        // The chosen failures are answered before the command is looked at, so they hit gets,
        // sets, loads and saves alike, and the value goes back as 0.
        if (auto status = failed_option(board.settings(), r.option)) {
            r.value = 0;
            return *status;
        }
        if (r.command >= OXLINK_OPTION_SLAVE_GET && r.command <= OXLINK_OPTION_MASTER_SET)
            return vtr_option(r, board);
        const bool keeps_stored = option_store_on(board.settings());
        switch (r.command) {
        case OXLINK_OPTION_GET:
            r.value = options_->get(r.option, state());
            return static_cast<int>(KU_OK);
        case OXLINK_OPTION_SET:
            return options_->set(r.option, r.value, kept(), now_ns(), tick());
        case OXLINK_OPTION_LOAD: {
            if (!keeps_stored)
                return static_cast<int>(KU_ERROR_NOTIMPLEMENTED);
            // A load only reports the stored value; it does not make it the current one.
            auto value = options_->stored(r.option);
            if (!value)
                return static_cast<int>(KU_ERROR_NODATA);
            r.value = *value;
            return static_cast<int>(KU_OK);
        }
        case OXLINK_OPTION_SAVE:
            // What is saved is the value in the record, which need not be the current one.
            return keeps_stored ? options_->store(r.option, r.value)
                                : static_cast<int>(KU_ERROR_NOTIMPLEMENTED);
        case OXLINK_OPTION_TRACE_GET:
            r.value = options_->trace(r.option);
            return static_cast<int>(KU_OK);
        case OXLINK_OPTION_TRACE_SET:
            return options_->set_trace(r.option, r.value);
        default:
            return static_cast<int>(KU_ERROR_PARAMETER);
        }
    });
}

int Video::option_at(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_option_at>(record.data(), [&](oxlink_option_at &r) {
        // Tested when the set arrives, because apply_due() later calls set() directly and does not
        // look at the failures again.
        if (auto status = failed_option(board.settings(), r.option))
            return *status;
        // Widening before the shift keeps the high half: high 1 and low 5 give tick 4294967301.
        const uint64_t when = uint64_t{r.when_high} << 32 | r.when_low;
        // A tick already reached takes effect at once.
        if (when <= tick())
            return options_->set(r.option, r.value, kept(), now_ns(), tick());
        // The value itself is checked only when its tick comes, so KU_OK here means queued, not
        // honoured.
        return options_->set_at(r.option, r.value, when);
    });
}

int Video::menu(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_menu>(record.data(), [&](oxlink_menu &r) {
        const MenuEntry *e =
            OptionStore::menu_entry(r.id >> menu_shift, r.id >> submenu_shift & 0xFF, r.id & 0xFF);
        // Cleared before the entry is tested, so an id without one goes back with an empty label
        // and zeros. The zeros also end the label copied below.
        std::memset(r.label, 0, sizeof r.label);
        r.value = 0;
        r.mask = 0;
        if (e == nullptr)
            return static_cast<int>(KU_ERROR_NODATA);
        std::memcpy(r.label, e->text.data(), std::min(e->text.size(), sizeof r.label - 1));
        if (e->option != 0) {
            // The value goes out whole with the mask beside it; it is not masked here.
            r.value = options_->get(e->option, state());
            r.mask = e->mask;
        }
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
