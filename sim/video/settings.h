// board.conf keys of the video side (sim/README.md lists them).  Keys that
// are present are applied to the kept state at every open of the node;
// absent keys leave the state as the board left it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/settings.h"
#include "video/state.h"

namespace zorsim::video {

// Whether a board that carries video only on request (the minimal kind)
// should: "video" is on.  A bad value is reported by check_settings().
bool enabled(const Settings &conf);

// Applies every video key of conf to state; `frames_now` is the tick of the
// current mode at this moment, kept when the mode changes so the count
// runs on.  Returns the reason of the first bad value (state unchanged),
// empty on success.
std::string apply_settings(const Settings &conf, VideoState &state, uint64_t now_ns, uint64_t frames_now);

// The reason why conf holds a bad video value, empty when it holds none.
std::string check_settings(const Settings &conf);

// Whether key is one of the video side's keys.
bool is_key(std::string_view key);

// The reason why key=value is a bad video setting, empty when it is good.
std::string check_setting(std::string_view key, std::string_view value);

// Whether the driver keeps stored option values: "option_store" on (the
// default); off answers load and save KU_ERROR_NOTIMPLEMENTED.
bool option_store_on(const Settings &conf);

// The status that "fail_option" (CODE:STATUS,...) gives option `code`,
// nothing when it names no such code.
std::optional<int> failed_option(const Settings &conf, uint32_t code);

// A fresh state: the defaults of the board's first power-up.
VideoState default_state(int64_t rtc_offset_ns);

// The board's own clock for a board kind that keeps no time: request_ns
// and realtime as the Belmar2 reads them.
struct ClockSettings {
    uint64_t request_ns = 1100;
    bool realtime = false;
};
ClockSettings clock_settings(const Settings &conf);

} // namespace zorsim::video
