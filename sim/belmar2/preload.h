// Puts firmware into the virtual chips directly, exactly as the board's
// programmers leave it, and compares the chips with images.  Used by the
// zorsim tool and the tests; the board reports the new contents after its
// next power cycle.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "belmar2_board.h"

namespace zorsim::belmar2 {

// The FPGA image as the flash programmer writes it: the leading bytes
// before the sync word dropped down to a multiple of 4 (image unchanged
// without a sync word).
std::span<const uint8_t> align_fpga_image(std::span<const uint8_t> bitfile);

// The configuration rows of a JEDEC fuse file: the first fuse field (from
// the line "L0000000" or "L000000" to the "*"), packed most significant
// bit first, 16 bytes per row.  False when the file has no complete field.
bool jedec_rows(std::span<const uint8_t> jedec, std::vector<uint8_t> &rows);

// FPGA flashes: erases the sectors the aligned image covers and programs
// it, interleaved over the eight chips; sets each chip's QUAD bit as the
// programmer's register write does.  Returns an empty string or the reason.
std::string preload_fpga(Belmar2Board &board, std::span<const uint8_t> bitfile);
// CPLD: erases, programs the rows and sets DONE.
std::string preload_cpld(Belmar2Board &board, unsigned cpld, std::span<const uint8_t> rows);
// Switch EEPROM: writes the image bytes from byte 0.
std::string preload_eeprom(Belmar2Board &board, std::span<const uint8_t> image);

// Blanks: every flash erased; a CPLD erased without DONE; the EEPROM blank.
void blank_fpga(Belmar2Board &board);
void blank_cpld(Belmar2Board &board, unsigned cpld);
void blank_eeprom(Belmar2Board &board);

// Whether a chip holds an image as its programmer would have left it.
bool fpga_holds(const Belmar2Board &board, std::span<const uint8_t> bitfile);
bool cpld_holds(Belmar2Board &board, unsigned cpld, std::span<const uint8_t> rows);
bool eeprom_holds(Belmar2Board &board, std::span<const uint8_t> image);

} // namespace zorsim::belmar2
