// A Lattice MachXO2 CPLD seen through its configuration port (the embedded
// function block's WISHBONE registers, one byte per 32-bit access):
//   base + 0x1C0  CFGCR    bit 7 opens a command frame, clearing it closes
//   base + 0x1C4  CFGTXDR  command byte, operand bytes, data bytes
//   base + 0x1CC  CFGRXDR  reply bytes of a read command
// A write command runs when its frame closes; a read command prepares its
// reply at the first CFGRXDR read.  Erase, program, address and DONE
// commands need configuration mode (ISC_ENABLE_X): outside it they set
// Fail and do nothing.  While Busy, only the status reads are taken.
// ISC_ENABLE_X takes only its operand 08 00 00; a row read needs the flag
// 0x10 in the first operand byte of LSC_READ_INCR_NV.  The configuration
// flash has the rows of the device its IDCODE names (9,212 of 16 bytes on
// a MachXO2-7000, 5,758 on a -4000); ISC_ERASE and LSC_INIT_ADDRESS set
// the row address to 0.  It erases to zeros and programming only sets
// bits.
#pragma once

#include <cstdint>

#include "chip_context.h"

namespace zorsim::belmar2 {

class MachXO2 {
public:
    MachXO2(ChipContext &ctx, unsigned index) : ctx_(ctx), index_(index) {}

    // `reg` is the offset inside the port (0 to 0x1FF).
    uint32_t read(uint32_t reg, uint32_t offset);
    void write(uint32_t reg, uint32_t offset, uint32_t value);

    // The status register as LSC_READ_STATUS returns it, without counting
    // as a poll.
    uint32_t peek_status() const;

private:
    CpldState &state() const { return ctx_.vs->cpld[index_]; }
    const CpldFaults &faults() const { return ctx_.settings.cpld[index_]; }
    uint8_t *rows() const { return ctx_.cpld[index_]; }
    bool busy() const;
    uint32_t poll_status();
    void prepare_reply();
    uint8_t reply_byte();
    void execute();
    bool run(uint8_t cmd, uint32_t operand, const uint8_t *data, unsigned datasize);

    ChipContext &ctx_;
    unsigned index_;
};

} // namespace zorsim::belmar2
