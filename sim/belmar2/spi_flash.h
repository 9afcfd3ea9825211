// The FPGA's configuration flash: eight S25FL256S-class SPI flashes behind
// the board's flash controller.
//
// Controller registers (board offsets):
//   0x160000 + 0x1000*c + 0x10*cmd  command register of chip c (0-7), or of
//                                   all chips (c = 8).  An access sends the
//                                   command; a read returns its answer (RDID,
//                                   RDSR1, RDCR; for c = 8 the OR of the eight
//                                   answers), a write passes its value (BRWR,
//                                   WRR).
//   0x160004 + 0x1000*c             address register of chip c; commands to
//                                   all chips use chip 0's.
//   0x16C000 - 0x16CFFF             data window: word w holds window bytes
//                                   4w..4w+3, most significant first.
//   0x1000C0                        reset register: until a write of 0 to
//                                   it since power-up the controller takes
//                                   no commands (reads of the command
//                                   registers give 0).
// Window byte i belongs to chip i % 8 at chip address A + i / 8, so a 4 KiB
// transfer moves 512 bytes (one page) per chip.
//
// The chips do what the datasheet says: a program or erase needs WEL, which
// it clears; programming only clears bits and wraps within its 512-byte
// page; 4SE erases a 256 KiB sector; the configuration register's bits 2-5
// are one-time programmable and its QUAD bit must be set for the quad
// program and read; while WIP is set a chip ignores everything but RDSR1
// and CLSR.
#pragma once

#include <cstdint>

#include "chip_context.h"

namespace zorsim::belmar2 {

class SpiFlashBank {
public:
    explicit SpiFlashBank(ChipContext &ctx) : ctx_(ctx) {}

    // Offsets inside the controller's range [0x160000, 0x170000).
    static bool owns(uint32_t offset) { return offset - flash_base < 0x10000; }
    uint32_t read(uint32_t offset);
    void write(uint32_t offset, uint32_t value);

    // The data window, kept apart because it carries the bulk of the traffic.
    static bool in_window(uint32_t offset) { return offset - flash_window < flash_window_size; }
    uint32_t read_window(uint32_t offset) const
    {
        const uint8_t *p = ctx_.vs->window + (offset - flash_window);
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    void write_window(uint32_t offset, uint32_t value)
    {
        uint8_t *p = ctx_.vs->window + (offset - flash_window);
        p[0] = static_cast<uint8_t>(value >> 24);
        p[1] = static_cast<uint8_t>(value >> 16);
        p[2] = static_cast<uint8_t>(value >> 8);
        p[3] = static_cast<uint8_t>(value);
    }

    // Byte of a chip's array (not inverted).
    uint8_t chip_byte(unsigned chip, uint32_t address) const
    {
        return static_cast<uint8_t>(~ctx_.flash[chip * flash_chip_size + (address & (flash_chip_size - 1))]);
    }

private:
    uint32_t command(unsigned chip, uint8_t cmd, uint32_t value);
    uint32_t chip_command(unsigned chip, uint8_t cmd, uint32_t value, uint32_t address);
    bool busy(unsigned chip) const;
    bool quad(unsigned chip) const;
    uint8_t read_status(unsigned chip);
    bool begin_operation(unsigned chip, bool &failed);
    void erase_sector(unsigned chip, uint32_t address);
    void program_page(unsigned chip, uint32_t address);
    void read_into_window(unsigned chip, uint32_t address);

    ChipContext &ctx_;
};

} // namespace zorsim::belmar2
