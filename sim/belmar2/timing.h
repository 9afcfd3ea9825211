// How long the Belmar2's chips stay busy, in board time.  Each figure is a
// datasheet figure for the part the board carries: `typical` is the typical
// value, `slowest` the guaranteed maximum.  A chip shows WIP or Busy from
// the command until that much virtual time has passed (settings `timing`
// and `timing_factor` choose and scale the column).
#pragma once

#include <cstdint>
#include <iterator>

namespace zorsim::belmar2 {

enum class BusyKind : uint8_t {
    flash_page_program,   // 4QPP of a 512-byte page
    flash_sector_erase,   // 4SE of a 256 KiB sector
    flash_register_write, // WRR (non-volatile configuration register)
    cpld_erase,           // ISC_ERASE of the configuration flash
    cpld_row,             // LSC_PROG_INCR_NV of one 16-byte page
    cpld_done,            // ISC_PROGRAM_DONE
    eeprom_write,         // the switch's EEPROM controller: one word written
    eeprom_read,          // the same: one word read
};

struct BusyDuration {
    BusyKind kind;
    uint64_t typical_ns;
    uint64_t slowest_ns;
};

inline constexpr uint64_t us = 1000;
inline constexpr uint64_t ms = 1000 * us;

// clang-format off
inline constexpr BusyDuration busy_durations[] = {
    // S25FL256S: page programming time tPP for 512 bytes, typical and maximum.
    {BusyKind::flash_page_program,   340 * us,  750 * us},
    // S25FL256S: sector erase time tSE for a 256 KiB sector, typical and maximum.
    {BusyKind::flash_sector_erase,   520 * ms, 2600 * ms},
    // S25FL256S: write registers time tW (WRR), typical and maximum.
    {BusyKind::flash_register_write, 140 * ms,  500 * ms},
    // MachXO2-7000: erase time of the configuration flash, typical and maximum.
    {BusyKind::cpld_erase,          1900 * ms, 9200 * ms},
    // MachXO2: page (16-byte row) programming time, typical and maximum.
    {BusyKind::cpld_row,             200 * us,  400 * us},
    // MachXO2: programming the DONE bit is one page program.
    {BusyKind::cpld_done,            200 * us,  400 * us},
    // SPI serial EEPROM behind the switch: write cycle time tWC.  The
    // datasheets give only the maximum, so it stands for both columns.
    {BusyKind::eeprom_write,           5 * ms,    5 * ms},
    // The controller shifting a read frame (opcode, 16-bit address, 32 data
    // bits) at its 1 MHz EEPROM clock: 64 clocks.
    {BusyKind::eeprom_read,           64 * us,   64 * us},
};
// clang-format on

constexpr const BusyDuration &busy_duration(BusyKind kind)
{
    return busy_durations[static_cast<unsigned>(kind)];
}
static_assert(
    [] {
        for (unsigned i = 0; i < std::size(busy_durations); i++)
            if (static_cast<unsigned>(busy_durations[i].kind) != i ||
                busy_durations[i].typical_ns > busy_durations[i].slowest_ns)
                return false;
        return true;
    }(),
    "one row per kind, in order, typical at most the maximum");

} // namespace zorsim::belmar2
