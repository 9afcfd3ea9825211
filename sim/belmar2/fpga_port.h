// The FPGA's direct configuration port.  With mode 6 and the port enabled,
// each word written to the data register carries four stream bytes, most
// significant first, each with its bit order reversed (the bus sends bit 0
// first).  The status register reads 1 once the stream has been loaded
// (sync word found, packets walked to DESYNC), 0 otherwise; writing 1 to
// the control register restarts the configuration.  A direct load changes
// the running FPGA only: the versions the board reports stay those of the
// last power-up.
#pragma once

#include <cstdint>

#include "chip_context.h"

namespace zorsim::belmar2 {

class FpgaPort {
public:
    explicit FpgaPort(ChipContext &ctx) : ctx_(ctx) {}

    static bool owns(uint32_t offset) { return offset - fpga_cfg_control < 0x20; }
    uint32_t read(uint32_t offset);
    void write(uint32_t offset, uint32_t value);

private:
    ChipContext &ctx_;
};

} // namespace zorsim::belmar2
