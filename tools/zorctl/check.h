// zorctl check: every video service of one board tried in turn, each
// setting it touches read first and put back, one row of results each.
#pragma once

#include <span>
#include <string>

#include "vizovi.h"

namespace zorctl::check {

// How a service fared.  Only `refused` and `wrong` fail the check: a
// service the board does not claim is no fault of the board.
enum class Verdict {
    works,
    refused,
    not_supported,
    skipped,
    wrong
};

struct Result {
    Verdict verdict;
    std::string detail;
};

// What every check works on.
struct Context {
    ku_handle *ku;
    int card;
    bool keys; // a throw-away content key may be loaded
    bool deck; // the deck's tape may be moved
};

// One row of the table: the service, what is tried, the check itself.
struct Check {
    const char *service;
    const char *tried;
    Result (*run)(Context &c);
};

std::span<const Check> checks();

Result works(std::string detail = {});
Result wrong(std::string detail);
Result skipped(std::string why);
// A library call's failure: "not supported" when the board does not have
// the service, else refused with the library's error text.
Result failure(const char *call, int status);
const char *verdict_word(Verdict v);

// The checks, by service family.
// Board information (check_info.cpp).
Result board_status(Context &c);
Result hardware_verify(Context &c);
Result raster_table(Context &c);
Result monitor_info(Context &c);
Result timecode_feedback(Context &c);
Result realtime_clock(Context &c);
// Options and the commands that are options (check_options.cpp).
Result option_get_set(Context &c);
Result stored_options(Context &c);
Result options_file(Context &c);
Result option_menu(Context &c);
Result video_mode(Context &c);
Result sync_settings(Context &c);
// Video control (check_control.cpp).
Result output_mode(Context &c);
Result memory_points(Context &c);
Result channel_resources(Context &c);
Result peripheral(Context &c);
Result lookup_table(Context &c);
// Frame memory and timing (check_memory.cpp).
Result frame_timing(Context &c);
Result dma_round_trip(Context &c);
Result capture(Context &c);
// Jacks and the security module (check_jacks_keys.cpp).
Result jacks(Context &c);
Result security(Context &c);
Result content_key(Context &c);
// The deck and the slave side (check_vtr.cpp).
Result deck_status(Context &c);
Result deck_transport(Context &c);
Result slave_display_list(Context &c);

} // namespace zorctl::check
