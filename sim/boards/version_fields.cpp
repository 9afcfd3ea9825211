/*
 * Converts between board.conf text and packed 32-bit words. Each parser looks for its separator
 * first: without one the text goes to parse_u32 as a plain number, otherwise split checks the
 * parts and the parser shifts them into place. Text that does not fit gives nullopt.
 */
#include "boards/version_fields.h"

#include <array>
#include <cstdio>

#include "driver/settings.h"

namespace zorsim {

namespace {

// Splits text at sep into up to N decimal numbers, each within max.
template <size_t N>
std::optional<std::array<uint32_t, N>> split(std::string_view text, char sep, size_t min_parts,
                                             const std::array<uint32_t, N> &max)
{
    std::array<uint32_t, N> parts{};
    size_t count = 0;
    while (count < N) {
        size_t at = text.find(sep);
        auto n = parse_number(text.substr(0, at));
        // The upper limit belongs to the part's position, so a caller's max array must follow the
        // text order.
        if (!n || *n < 0 || static_cast<uint64_t>(*n) > max[count])
            return std::nullopt;
        parts[count++] = static_cast<uint32_t>(*n);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
        if (count == N)
            return std::nullopt; // more parts than the field has
    }
    // Parts not given stay 0 from the initialisation, so "2.6" yields 2, 6, 0, 0.
    if (count < min_parts)
        return std::nullopt;
    return parts;
}

// Puts each decimal digit in its own nibble, lowest first: 59 becomes 0x59.
uint32_t bcd(uint32_t value)
{
    uint32_t out = 0;
    for (int shift = 0; value != 0; shift += 4, value /= 10)
        out |= (value % 10) << shift;
    return out;
}

} // namespace

std::optional<uint32_t> parse_u32(std::string_view text)
{
    auto n = parse_number(text);
    if (!n || *n < INT32_MIN || *n > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(*n);
}

std::optional<uint32_t> parse_version_word(std::string_view text)
{
    if (text.find('.') == std::string_view::npos)
        return parse_u32(text);
    auto v = split<4>(text, '.', 2, {255, 255, 255, 255});
    if (!v)
        return std::nullopt;
    return (*v)[0] << 16 | (*v)[1] << 8 | (*v)[2] | (*v)[3] << 24;
}

std::string version_text(uint32_t word)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF,
                  (word >> 24) & 0xFF);
    return buf;
}

std::optional<uint32_t> parse_bcd_date(std::string_view text)
{
    // A leading minus marks a negative number, which must not be split as a date.
    if (text.find('-') == std::string_view::npos || text.starts_with('-'))
        return parse_u32(text);
    auto d = split<3>(text, '-', 3, {9999, 12, 31});
    if (!d)
        return std::nullopt;
    // "2016-09-06" gives 0x06092016.
    return bcd((*d)[2]) << 24 | bcd((*d)[1]) << 16 | bcd((*d)[0]);
}

std::optional<uint32_t> parse_bcd_time(std::string_view text)
{
    if (text.find(':') == std::string_view::npos)
        return parse_u32(text);
    auto t = split<3>(text, ':', 2, {23, 59, 59});
    if (!t)
        return std::nullopt;
    // The low byte stays 0: "08:32:09" gives 0x09320800.
    return bcd((*t)[2]) << 24 | bcd((*t)[1]) << 16 | bcd((*t)[0]) << 8;
}

} // namespace zorsim
