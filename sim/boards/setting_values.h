// What the board kinds' settings tables share: the documented key, the
// parsers of numbers, on/off flags and named values with one wording for
// a refused value, and the all-or-nothing application of board.conf pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorsim {

// One documented key of a board's table.
struct SettingInfo {
    std::string_view name;  // "flash<N>." / "cpld_<name>." keys show their scope
    std::string_view value; // the form of the value
    std::string_view doc;
};

// Each parser returns an empty string, or the reason the value was refused
// ("not ...: 'value'"); `out` changes only when the value is taken.

// A decimal or 0x number from min to max.
std::string parse_count(std::string_view value, uint64_t min, uint64_t max, uint64_t &out);
std::string parse_count(std::string_view value, uint64_t min, uint64_t max, uint32_t &out);

// 1, yes, on, true or 0, no, off, false.
std::string parse_flag(std::string_view value, bool &out);

// A value named by its index in `names`; `expected` lists them for the reason.
template <typename E, std::size_t N>
std::string parse_name(std::string_view value, const std::array<std::string_view, N> &names,
                       std::string_view expected, E &out)
{
    for (std::size_t i = 0; i < N; i++) {
        if (value == names[i]) {
            out = static_cast<E>(i);
            return {};
        }
    }
    return "not " + std::string(expected) + ": '" + std::string(value) + "'";
}

// The documented keys of a table whose rows carry an `info`.
template <typename Entry, std::size_t N>
constexpr std::array<SettingInfo, N> infos_of(const Entry (&entries)[N])
{
    std::array<SettingInfo, N> infos{};
    for (std::size_t i = 0; i < N; i++)
        infos[i] = entries[i].info;
    return infos;
}

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// Sets the pairs whose keys belong to the board, passing the others (the
// driver core's) over.  Returns an empty string or the first reason;
// `settings` changes only when every pair was taken.
template <typename S, typename IsBoardKey, typename Set>
std::string apply_board_settings(const SettingPairs &pairs, S &settings, IsBoardKey is_board_key, Set set)
{
    S result = settings;
    for (const auto &[key, value] : pairs) {
        if (!is_board_key(key))
            continue;
        std::string err = set(result, key, value);
        if (!err.empty())
            return err;
    }
    settings = result;
    return {};
}

} // namespace zorsim
