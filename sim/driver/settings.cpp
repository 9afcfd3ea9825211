/*
 * Turns key=value text into an ordered list of entries and reads them back as text or numbers.
 * Settings::parse cuts the text into lines, split_setting_line classifies each one, and set stores
 * the pairs. Values stay text until asked for; number_or and u32_or convert them on each call
 * through parse_number.
 */
#include "driver/settings.h"

#include <charconv>

namespace zorsim {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<uint64_t> parse_unsigned(std::string_view text)
{
    int base = 10;
    // A bare "0x" is too short for this branch; it is read as decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end test
    // and a value beyond 64 bits by ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int64_t> parse_number(std::string_view text)
{
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        // Only one sign is removed. A second sign or a blank after it fails in parse_unsigned;
        // "-0x10" gives -16.
        text.remove_prefix(1);
    }
    auto parsed = parse_unsigned(text);
    if (!parsed)
        return std::nullopt;
    uint64_t value = *parsed;
    // With this bound the negation below cannot overflow; it also means that INT64_MIN itself is
    // refused.
    if (value > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

SettingLine split_setting_line(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() == '#')
        return {};
    // The first '=' separates, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {SettingLine::Kind::not_pair, {}, {}};
    return {SettingLine::Kind::pair, trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

std::optional<Settings> Settings::parse(std::string_view text, std::string *error)
{
    Settings settings;
    int line_number = 0;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        SettingLine line = split_setting_line(text.substr(0, eol));
        // The last line may lack a newline: substr then took all the remaining text above, and the
        // empty view ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++line_number;
        if (line.kind == SettingLine::Kind::skip)
            continue;
        if (line.kind == SettingLine::Kind::not_pair || line.key.empty()) {
            if (error)
                *error = "line " + std::to_string(line_number) + " is not key=value";
            return std::nullopt;
        }
        settings.set(line.key, line.value);
    }
    return settings;
}

void Settings::set(std::string_view key, std::string_view value)
{
    // Replacing in place keeps keys unique and leaves a repeated key at its first position in
    // text().
    for (auto &[k, v] : entries_) {
        if (k == key) {
            v = value;
            return;
        }
    }
    entries_.emplace_back(std::string(key), std::string(value));
}

bool Settings::erase(std::string_view key)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

bool Settings::has(std::string_view key) const { return get(key).has_value(); }

// The view points into the stored entry, so it must not be used after that entry is changed or
// erased.
std::optional<std::string_view> Settings::get(std::string_view key) const
{
    for (const auto &[k, v] : entries_)
        if (k == key)
            return std::string_view(v);
    return std::nullopt;
}

std::string Settings::get_or(std::string_view key, std::string_view fallback) const
{
    return std::string(get(key).value_or(fallback));
}

int64_t Settings::number_or(std::string_view key, int64_t fallback) const
{
    auto value = get(key);
    if (!value)
        return fallback;
    return parse_number(*value).value_or(fallback);
}

uint32_t Settings::u32_or(std::string_view key, uint32_t fallback) const
{
    // The conversion keeps the low 32 bits: a setting of -1 gives 4294967295.
    return static_cast<uint32_t>(number_or(key, fallback));
}

std::string Settings::text() const
{
    std::string out;
    for (const auto &[k, v] : entries_)
        out += k + "=" + v + "\n";
    return out;
}

} // namespace zorsim
