/*
 * Turns setting text into numbers and flags, handing back an empty string on success or a reason
 * that quotes the refused text, with the output written only on success.
 */
#include "boards/setting_values.h"

#include "driver/settings.h"

namespace zorsim {

std::string parse_count(std::string_view value, uint64_t min, uint64_t max, uint64_t &out)
{
    std::optional<uint64_t> n = parse_unsigned(value);
    if (!n)
        return "not a number: '" + std::string(value) + "'";
    if (*n < min || *n > max)
        return "not from " + std::to_string(min) + " to " + std::to_string(max) + ": '" + std::string(value) +
               "'";
    out = *n;
    return {};
}

std::string parse_count(std::string_view value, uint64_t min, uint64_t max, uint32_t &out)
{
    uint64_t n = 0;
    // Capping max at UINT32_MAX keeps the cast below from dropping bits, and a refusal then names
    // the capped limit.
    std::string err = parse_count(value, min, max < UINT32_MAX ? max : UINT32_MAX, n);
    if (err.empty())
        out = static_cast<uint32_t>(n);
    return err;
}

std::string parse_flag(std::string_view value, bool &out)
{
    static constexpr std::pair<std::string_view, bool> words[] = {
        {"1", true},  {"0", false},   {"yes", true},  {"no", false},
        {"on", true}, {"off", false}, {"true", true}, {"false", false}};
    for (const auto &[word, flag] : words) {
        // The match is exact and case-sensitive, so "On" is refused.
        if (value == word) {
            out = flag;
            return {};
        }
    }
    return "not 0 or 1: '" + std::string(value) + "'";
}

} // namespace zorsim
