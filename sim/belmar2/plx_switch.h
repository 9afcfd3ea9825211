// The PLX PCIe switch: its register space, with register 8 holding the
// class code and the revision, and its serial EEPROM controller:
//   0x260  control: word address bits 0-12, command bits 13-15, busy bit 18
//   0x264  data buffer
// Commands: 0xC000 write enable, 0x4000|addr write the buffer to the word,
// 0x6000|addr read the word into the buffer.  A write without a write
// enable before it is refused, as a serial EEPROM refuses it; a write
// takes the data buffer as it is when the command comes; a command takes
// effect when its busy period ends; a command written while busy is
// ignored.  EEPROM words are little-endian.
#pragma once

#include <cstdint>

#include "chip_context.h"

namespace zorsim::belmar2 {

class PlxSwitch {
public:
    explicit PlxSwitch(ChipContext &ctx) : ctx_(ctx) {}

    static bool valid_offset(uint32_t offset) { return offset < plx::register_space && (offset & 3) == 0; }
    uint32_t read(uint32_t offset);
    void write(uint32_t offset, uint32_t value);

    uint32_t class_revision() const
    {
        return plx::class_code_bridge | (ctx_.settings.plx_revision.value & 0xFF);
    }

    // EEPROM word k (bytes 4k..4k+3, little-endian).
    uint32_t eeprom_word(uint32_t word) const;
    void set_eeprom_word(uint32_t word, uint32_t value);

private:
    bool busy() const;
    void complete();

    ChipContext &ctx_;
};

} // namespace zorsim::belmar2
