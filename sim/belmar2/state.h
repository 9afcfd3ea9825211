// Layout of the board's state files.  Both records are mapped shared from
// files in the board's directory, so that every change is on disk the
// moment it is made and a process that dies leaves exactly what was written.
//
// NvState holds what survives a power cycle besides the chips' arrays (the
// flashes' configuration registers, the CPLDs' DONE bits and feature rows).
// VolatileState holds what a power cycle clears: controller and chip
// registers, the data window, the PCIe switch's registers and the versions
// found at the last power-up.  Both are host-endian plain records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "register_map.h"

namespace zorsim::belmar2 {

inline constexpr uint32_t nv_magic = 0x5A4E5642;       // "BVNZ"
inline constexpr uint32_t volatile_magic = 0x5A535642; // "BVSZ"
inline constexpr uint32_t layout_version = 1;

enum CpldIndex : unsigned {
    cpld_main = 0,
    cpld_ral = 1,
    cpld_sdi3g = 2,
    cpld_count = 3
};

struct NvCpld {
    uint8_t done;
    uint8_t pad[3];
    uint32_t usercode;
    uint8_t feature[8];
};

struct NvState {
    uint32_t magic;
    uint32_t layout;
    uint8_t flash_cr[flash_chips];
    NvCpld cpld[cpld_count];
};

// Versions found at the last power-up; what the driver reports.
struct PowerUpVersions {
    uint32_t fpga;
    uint32_t cpld[cpld_count];
    uint32_t pcie;
    uint32_t fpga_loaded; // 1 when the FPGA found a loadable configuration
    uint32_t plx_loaded;  // 1 when the switch loaded its EEPROM
    uint32_t plx_entries; // register entries taken from the EEPROM
};

// A busy period: until a point of board time, then for a number of status
// reads (a fault, or the random extra read).
struct BusyState {
    uint32_t reads_left;
    uint32_t pad;
    uint64_t until_ns;
};

struct FlashChipState {
    uint8_t sr1;       // WEL, E_ERR, P_ERR (WIP comes from busy)
    uint8_t bar;       // bank address register
    uint8_t stuck;     // WIP stuck by a fault
    uint8_t wrr_value; // the value of the last WRR the chip took
    BusyState busy;
    uint32_t operations; // program, erase and WRR operations since power-up
    uint32_t address;    // the controller's address register for this chip
};

inline constexpr unsigned cpld_frame_max = 32;

struct CpldState {
    uint32_t cfgcr;
    uint32_t status;  // Fail and error code; Busy, DONE, enable are derived
    uint32_t address; // row address of the configuration flash
    BusyState busy;
    uint8_t enabled; // in configuration mode (ISC_ENABLE_X)
    uint8_t frame_open;
    uint8_t frame_len;
    uint8_t frame_overflow;
    uint8_t frame[cpld_frame_max];
    uint8_t reply_ready;
    uint8_t reply_rows; // reply is configuration rows starting at reply_row
    uint8_t pad[2];
    uint32_t reply_pos;
    uint32_t reply_len;
    uint32_t reply_row;
    uint8_t reply[16];
};

struct EepromControllerState {
    uint32_t control; // last command word written
    uint32_t buffer;  // data buffer register
    BusyState busy;
    uint8_t write_enabled;
    uint8_t pending; // a command completes when the busy period ends
    uint16_t pending_word;
    uint32_t pending_command;
    uint32_t pending_value; // the data buffer when the write command came
};

// 7-series configuration stream walker; shared by the power-up loader and
// the direct configuration port.
struct StreamWalker {
    uint32_t state;      // StreamState
    uint32_t sync_shift; // last four bytes seen while hunting the sync word
    uint32_t word;       // bytes of the current word
    uint32_t word_bytes;
    uint32_t reg;        // register of the last type-1 packet
    uint32_t words_left; // data words still expected by the current packet
    uint32_t axss;
    uint32_t axss_seen;
    uint64_t bytes; // bytes consumed since the sync word
    uint32_t crc;   // configuration CRC of the writes so far
    uint32_t pad;
};

struct FpgaPortState {
    uint32_t control;
    uint32_t mode;
    uint32_t enable;
    uint32_t status;
    StreamWalker walker;
};

struct VolatileState {
    uint32_t magic;
    uint32_t layout;
    uint32_t powered; // 0 after a power loss: the next open powers up
    uint32_t pad;
    uint64_t rng; // state of the seeded fault generator
    PowerUpVersions versions;
    FlashChipState flash[flash_chips];
    uint8_t window[flash_window_size];
    CpldState cpld[cpld_count];
    EepromControllerState eeprom;
    FpgaPortState fpga;
    uint32_t plx[plx::register_space / 4];
    // Counted since power-up, for whoever wants to know what a program
    // cost: driver requests of every kind, and register writes (board and
    // switch).  Last, so that state files of earlier builds read them as 0.
    uint64_t requests;
    uint64_t register_writes;
    // Board time (virtual unless the board is set to real time), kept over
    // power-ups, and its value when the last process began to use the board.
    uint64_t clock_ns;
    uint64_t run_start_ns;
    // 1 once the flash controller has had its reset write.
    uint32_t flash_controller_ready;
    uint32_t pad2;
};

// state.img: the record, then the plain board registers.
inline constexpr size_t volatile_region = size_t{128} * 1024;
inline constexpr size_t state_file_size = volatile_region + csr_space_size;
static_assert(sizeof(VolatileState) <= volatile_region, "volatile record fits its region");
static_assert(sizeof(NvState) == 64, "nv record");

// Chip array files.
inline constexpr uint64_t flash_file_size = flash_chip_size * flash_chips;
inline constexpr size_t cpld_file_size = size_t{xo2::config_rows} * xo2::row_bytes;

} // namespace zorsim::belmar2
