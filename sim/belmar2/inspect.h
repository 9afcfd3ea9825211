// What the virtual chips hold now, read without touching the board's
// registers: what the next power-up would find.
#pragma once

#include <cstdint>

#include "belmar2_board.h"

namespace zorsim::belmar2 {

struct FpgaContents {
    bool loadable = false;    // a stream the FPGA can load
    uint32_t version = 0;     // its AXSS word
    uint64_t sync_offset = 0; // image offset of its sync word
};

struct CpldContents {
    bool done = false;
    uint32_t version = 0;   // bytes 0-3 of row 0, most significant first
    uint32_t rows_used = 0; // rows up to the last one that is not blank
};

struct EepromContents {
    bool signature = false;
    uint32_t count = 0; // byte count of the header
    uint32_t entries = 0;
    bool has_version = false; // an entry for register 0x0FC
    uint32_t version = 0;
};

FpgaContents inspect_fpga(const Belmar2Board &board);
CpldContents inspect_cpld(Belmar2Board &board, unsigned cpld);
EepromContents inspect_eeprom(Belmar2Board &board);

} // namespace zorsim::belmar2
