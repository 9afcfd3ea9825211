// Key=value settings of one simulated node, as read from its board.conf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorsim {

// Parses an unsigned number, all of the text without blanks or sign:
// decimal, or hexadecimal with 0x.
std::optional<uint64_t> parse_unsigned(std::string_view text);

// Parses an unsigned or signed number: decimal, or hexadecimal with 0x.
// Returns nothing when the text is not entirely a number that fits.
std::optional<int64_t> parse_number(std::string_view text);

// One line of a settings text (no newline): blank or a comment starting
// with '#', a key=value pair with blanks around key and value trimmed, or
// a line without '='.
struct SettingLine {
    enum class Kind {
        skip,
        pair,
        not_pair
    };
    Kind kind = Kind::skip;
    std::string_view key;
    std::string_view value;
};
SettingLine split_setting_line(std::string_view line);

class Settings {
public:
    Settings() = default;

    // Lines "key=value"; blank lines and lines starting with '#' are skipped,
    // blanks around keys and values are trimmed, a later key replaces an
    // earlier one.  A line without '=' makes the whole text invalid.
    static std::optional<Settings> parse(std::string_view text, std::string *error);

    void set(std::string_view key, std::string_view value);
    bool erase(std::string_view key);
    bool has(std::string_view key) const;
    std::optional<std::string_view> get(std::string_view key) const;
    std::string get_or(std::string_view key, std::string_view fallback) const;

    // Number of the key, or the fallback when the key is missing or not a number.
    int64_t number_or(std::string_view key, int64_t fallback) const;
    uint32_t u32_or(std::string_view key, uint32_t fallback) const;

    const std::vector<std::pair<std::string, std::string>> &entries() const { return entries_; }
    std::string text() const; // one "key=value" line per entry, in order

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace zorsim
