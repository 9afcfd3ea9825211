// Readable forms of the version-listing and query fields in board.conf:
// "2.6.22.1" for a version word, "2016-09-06" for a BCD date, "08:32" or
// "08:32:09" for a BCD time.  Plain numbers are taken as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorsim {

// A decimal or 0x number that fits 32 bits (negative ones wrap).
std::optional<uint32_t> parse_u32(std::string_view text);

// major.minor.patch.fix as a version word (major bits 16-23, minor 8-15,
// patch 0-7, fix 24-31); missing parts are 0.
std::optional<uint32_t> parse_version_word(std::string_view text);

// A version word as major.minor.patch.fix, as the listings show it.
std::string version_text(uint32_t word);

// YYYY-MM-DD as day bits 24-31, month 16-23, year 0-15, all BCD.
std::optional<uint32_t> parse_bcd_date(std::string_view text);

// hh:mm[:ss] as hours bits 8-15, minutes 16-23, seconds 24-31, all BCD.
std::optional<uint32_t> parse_bcd_time(std::string_view text);

} // namespace zorsim
