#include "fpga_port.h"

#include "config_stream.h"

namespace zorsim::belmar2 {

namespace {
uint8_t reverse_bits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}
} // namespace

uint32_t FpgaPort::read(uint32_t offset) {
    const FpgaPortState &f = ctx_.vs->fpga;
    switch (offset) {
    case kFpgaCfgControl:
        return f.control;
    case kFpgaCfgStatus:
        return f.walker.state == kStreamLoaded ? 1 : 0;
    case kFpgaCfgMode:
        return f.mode;
    case kFpgaCfgEnable:
        return f.enable;
    case kFpgaCfgReadback:
        return f.walker.axss;
    default:
        return ctx_.csr[offset / 4];
    }
}

void FpgaPort::write(uint32_t offset, uint32_t value) {
    FpgaPortState &f = ctx_.vs->fpga;
    switch (offset) {
    case kFpgaCfgControl:
        if ((value & 1) != 0 && (f.control & 1) == 0)
            stream_reset(f.walker);
        f.control = value;
        return;
    case kFpgaCfgMode:
        f.mode = value;
        return;
    case kFpgaCfgEnable:
        f.enable = value;
        return;
    case kFpgaCfgData:
        if (f.mode != kFpgaCfgModeDirect || f.enable != 1 || (f.control & 1) != 0)
            return;
        for (int shift = 24; shift >= 0; shift -= 8)
            stream_feed_byte(f.walker, reverse_bits(static_cast<uint8_t>(value >> shift)));
        return;
    case kFpgaCfgStatus:
    case kFpgaCfgReadback:
        return;
    default:
        ctx_.csr[offset / 4] = value;
        return;
    }
}

} // namespace zorsim::belmar2
