// The rows of zorctl check, in the order they are run and printed.
#include <array>

#include "check.h"

namespace zorctl::check {
namespace {

// The order carries meaning. "security" stands before "content key" so that it reports the key the
// board already held; the other way round, a run with --keys would have it find the throw-away key
// 15. The array takes its length from the rows, so a new row needs no count changed, and it
// appears in the text table, the JSON list and the totals by itself. The two strings are printed
// as they stand in the Service and Tried columns, whose widths follow the longest entry, so one
// long description widens the whole table.
constexpr std::array table{
    Check{"status", "ku_status: video, VTR, memory and version replies", board_status},
    Check{"hardware verify", "ku_hwverify: each value the self-check reports", hardware_verify},
    Check{"raster", "ku_raster_status: every entry; the mode's raster among them", raster_table},
    Check{"monitor info", "ku_monitorinfo: block 0 begins as an EDID", monitor_info},
    Check{"timecode", "ku_timecode_feedback over two frames: it advances", timecode_feedback},
    Check{"real-time clock", "ku_realtimeclock: a valid date and time", realtime_clock},
    Check{"options", "ku_option_set of the audio channels, read back, put back", option_get_set},
    Check{"stored options", "ku_option_load, ku_option_save of the same value", stored_options},
    Check{"options file", "ku_option_file_write (not as root), ku_option_file_read in a temporary HOME",
          options_file},
    Check{"option menu", "ku_option_menu: every entry", option_menu},
    Check{"video mode", "ku_videomode by name, read back, put back", video_mode},
    Check{"sync", "ku_sync, ku_sync_output with their values, read back", sync_settings},
    Check{"output", "another operation mode, read back, put back", output_mode},
    Check{"memory points", "in and out points and go to, read back, put back", memory_points},
    Check{"channel resources", "ku_channel_resources: read, set as read, read again", channel_resources},
    Check{"peripheral", "ku_periph_get: 16 bytes of peripheral 0", peripheral},
    Check{"look-up table", "ku_lut", lookup_table},
    Check{"frame timing", "ku_vsyncwait, ku_currenttime64, ku_memory_frameinfoex", frame_timing},
    Check{"DMA", "a pattern to the last frame and back, its bytes put back", dma_round_trip},
    Check{"capture", "ku_captureex: the picture has the mode's size", capture},
    Check{"jacks", "list, options, matrix and memory setup read", jacks},
    Check{"security", "ku_random twice, ku_publickey, ku_kdmkey_readback", security},
    Check{"content key", "ku_kdmkey_load of a throw-away key, read back", content_key},
    Check{"deck status", "the deck's state and timecode read", deck_status},
    Check{"deck transport", "device type, stop, cue and edit", deck_transport},
    Check{"slave display list", "ku_slaveinfo_displaylist", slave_display_list},
};

} // namespace

// The span refers to the table itself, which has static storage, so it and pointers to its rows
// stay valid for the whole run. The check verb relies on this when it keeps a pointer to each row
// beside its result.
std::span<const Check> checks() { return table; }

} // namespace zorctl::check
