// Timecode words to text and back.  The word holds BCD digits, printed as
// hexadecimal so that a valid word reads as decimal digits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"

namespace {

constexpr uint32_t drop_frame_bit = 1u << 6;
constexpr uint32_t field_marks = (1u << 15) | (1u << 31);

// "hh:mm:ss:ff*".
constexpr std::size_t timecode_text_size = 13;

constexpr std::string_view separators = ":.;+";
constexpr std::size_t groups = 4;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The eight digit characters hhmmssff of a text with separators: groups
// fill from the hours, at most two digits each, a single digit as 0d.
constexpr std::array<char, 8> group_digits(std::string_view text)
{
    std::array<char, 8> digits{'0', '0', '0', '0', '0', '0', '0', '0'};
    std::size_t group = 0;
    int taken = 0;
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (++group == groups)
                break;
            taken = 0;
        } else if (is_digit(c) && taken < 2) {
            digits[2 * group] = digits[2 * group + 1];
            digits[2 * group + 1] = c;
            ++taken;
        }
    }
    return digits;
}

// The magnitude of a signed decimal number at the start of `text`, after
// blanks; 0 when there is none.
constexpr uint32_t decimal_magnitude(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    uint32_t n = 0; // eight characters at most: no overflow
    for (; i < text.size() && is_digit(text[i]); ++i)
        n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    return n;
}

constexpr uint32_t bcd(uint32_t n)
{
    n %= 100;
    return ((n / 10) << 4) | (n % 10);
}

constexpr uint32_t timecode_of(std::string_view text)
{
    std::array<char, 8> digits{};
    std::string_view number;
    if (text.find_first_of(separators) != std::string_view::npos) {
        digits = group_digits(text);
        number = std::string_view(digits.data(), digits.size());
    } else {
        number = text.substr(0, 8);
    }
    const uint32_t n = decimal_magnitude(number);
    // Hours wrap modulo 100 like every other group.
    return (bcd(n / 1000000) << 24) | (bcd(n / 10000) << 16) | (bcd(n / 100) << 8) | bcd(n);
}

static_assert(timecode_of("1:2:3:4") == 0x01020304 && timecode_of("12345:6") == 0x12060000);
static_assert(timecode_of("1;2") == 0x01020000 && timecode_of("-1000000") == 0x01000000);
static_assert(timecode_of("123456789") == 0x12345678 && timecode_of("") == 0);

} // namespace

extern "C" int ku_tc2asc(ku_handle *, int timecode, char *str, int len)
{
    if (str == nullptr)
        return KU_ERROR_PARAMETER;
    const uint32_t tc = static_cast<uint32_t>(timecode);
    std::array<char, timecode_text_size> text;
    std::snprintf(text.data(), text.size(), "%02x:%02x:%02x%c%02x%s", (tc >> 24) & 0x3F, (tc >> 16) & 0x7F,
                  (tc >> 8) & 0x7F, (tc & drop_frame_bit) ? '.' : ':', tc & 0x3F,
                  (tc & field_marks) ? "*" : "");
    zor::copy_text(text.data(), str, len);
    return KU_OK;
}

extern "C" int ku_asc2tc(ku_handle *, const char *str, int *ptc)
{
    std::optional<std::string_view> text = zor::text_arg(str);
    if (!text)
        return KU_ERROR_PARAMETER;
    const uint32_t tc = timecode_of(*text);
    if (ptc != nullptr)
        *ptc = static_cast<int>(tc);
    return KU_OK;
}
