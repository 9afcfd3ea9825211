/*
 * Answers the configuration port from the volatile record and leaves other offsets to the plain
 * register array. A load raises control bit 0 to reset the walker, lowers it again, then writes
 * data words, whose outcome shows in status and readback.
 */
#include "fpga_port.h"

#include "config_stream.h"

namespace zorsim::belmar2 {

namespace {
// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
uint8_t reverse_bits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}
} // namespace

uint32_t FpgaPort::read(uint32_t offset)
{
    const FpgaPortState &f = ctx_.vs->fpga;
    switch (offset) {
    case fpga_cfg_control:
        return f.control;
    case fpga_cfg_status:
        return f.walker.state == stream_loaded ? 1 : 0;
    case fpga_cfg_mode:
        return f.mode;
    case fpga_cfg_enable:
        return f.enable;
    case fpga_cfg_readback:
        return f.walker.axss;
    default:
        return ctx_.csr[offset / 4];
    }
}

void FpgaPort::write(uint32_t offset, uint32_t value)
{
    FpgaPortState &f = ctx_.vs->fpga;
    switch (offset) {
    case fpga_cfg_control:
        // Only a change from 0 to 1 restarts; writing 1 again does not.
        if ((value & 1) != 0 && (f.control & 1) == 0)
            stream_reset(f.walker);
        f.control = value;
        return;
    case fpga_cfg_mode:
        f.mode = value;
        return;
    case fpga_cfg_enable:
        f.enable = value;
        return;
    case fpga_cfg_data:
        // Otherwise the word is dropped silently. An accepted 0x5599AA66 reaches the walker as the
        // sync word AA995566.
        if (f.mode != fpga_cfg_mode_direct || f.enable != 1 || (f.control & 1) != 0)
            return;
        for (int shift = 24; shift >= 0; shift -= 8)
            stream_feed_byte(f.walker, reverse_bits(static_cast<uint8_t>(value >> shift)));
        return;
    case fpga_cfg_status:
    case fpga_cfg_readback:
        return;
    default:
        ctx_.csr[offset / 4] = value;
        return;
    }
}

} // namespace zorsim::belmar2
