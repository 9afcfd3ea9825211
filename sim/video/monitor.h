// Monitor information the board reads from the displays at its outputs:
// 256 bytes each, an EDID base block and one extension block, with valid
// checksums.
#pragma once

#include <array>
#include <cstdint>

namespace zorsim::video {

using MonitorBlock = std::array<uint8_t, 256>;

// Selector 0 and 1: the monitors at the two outputs; nothing for others.
const MonitorBlock *monitor_block(uint32_t map);

} // namespace zorsim::video
