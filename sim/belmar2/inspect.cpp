/*
 * Reports what the FPGA flashes, CPLD rows and switch EEPROM hold now, using the shared stream and
 * EEPROM walkers on the mapped bytes. The flashes and EEPROM are stored inverted, the CPLD rows
 * are not.
 */
#include "inspect.h"

#include "config_stream.h"
#include "eeprom_image.h"

namespace zorsim::belmar2 {

FpgaContents inspect_fpga(const Belmar2Board &board)
{
    StreamResult r =
        walk_stream([&board](uint64_t o) { return board.image_byte(o); }, flash_file_size, sync_search_limit);
    return {r.loaded, r.version, r.sync_offset};
}

CpldContents inspect_cpld(Belmar2Board &board, unsigned cpld)
{
    const uint8_t *rows = board.context().cpld[cpld];
    CpldContents c;
    c.done = board.context().nv->cpld[cpld].done != 0;
    c.version = uint32_t{rows[0]} << 24 | uint32_t{rows[1]} << 16 | uint32_t{rows[2]} << 8 | rows[3];
    for (uint32_t i = 0; i < cpld_file_size; i++) {
        // The last nonzero byte decides, so blank rows before it count as used.
        if (rows[i] != 0)
            c.rows_used = i / xo2::row_bytes + 1;
    }
    return c;
}

EepromContents inspect_eeprom(Belmar2Board &board)
{
    EepromContents e;
    const uint8_t *inverted = board.context().eeprom;
    int entries = walk_eeprom(inverted, [&e](uint32_t reg, uint32_t value) {
        // The low two address bits are ignored, and a later matching entry replaces an earlier
        // one.
        if ((reg & ~3u) == plx::version_register) {
            e.has_version = true;
            e.version = value;
        }
    });
    e.signature = entries >= 0;
    e.entries = entries > 0 ? static_cast<uint32_t>(entries) : 0;
    // This is the header's own count, read even without a signature; a count of 14 holds only two
    // whole 6-byte entries.
    e.count = static_cast<uint8_t>(~inverted[2]) | uint32_t{static_cast<uint8_t>(~inverted[3])} << 8;
    return e;
}

} // namespace zorsim::belmar2
