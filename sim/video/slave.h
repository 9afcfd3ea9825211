// The edit controller that runs a slave board, as board.conf scripts it:
// slave_script=TICK:HEX[,TICK:HEX...] names each command, in the raw
// command's hex form (three digits of code, then data bytes), and the board
// tick it arrives at.  vdcp_clip names the clip being played; the faults
// vdcp_cliplength and vdcp_entrycount make the driver claim more than its
// records hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/settings.h"

namespace zorsim::video {

struct SlaveCommand {
    uint64_t tick = 0;
    uint32_t command = 0;
    std::vector<uint8_t> data; // at most 16 bytes
};

// The script's commands in order of arrival; nothing for a bad script.
std::optional<std::vector<SlaveCommand>> slave_script(const Settings &conf);
// How many of the script's commands have arrived by `tick`.
uint32_t arrived_by(const std::vector<SlaveCommand> &script, uint64_t tick);
std::string check_slave_settings(const Settings &conf);
bool is_slave_key(std::string_view key);

std::string vdcp_clip(const Settings &conf);
// The fault values, nothing when not set.
std::optional<uint32_t> vdcp_claimed_cliplength(const Settings &conf);
std::optional<uint32_t> vdcp_claimed_entrycount(const Settings &conf);

} // namespace zorsim::video
