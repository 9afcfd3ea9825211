// zorctl name KIND VALUE-OR-TEXT: a value's name, or a name's value,
// through the library's value-name calls.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// One kind: its word on the command line, what it is called in messages, its name of a value (empty when
// the value has none) and its value of a name (nothing when unknown).
struct Kind {
    const char *key;
    const char *what;
    std::string (*name_of)(int32_t);
    std::optional<int32_t> (*value_of)(const std::string &);
};

std::optional<int32_t> known(int value) { return value == -1 ? std::nullopt : std::optional<int32_t>(value); }

// The texts of unknown values the builders write in place of a name.
bool unnamed(const std::string &text)
{
    return text.starts_with("?") || text.starts_with("unknown") || text.starts_with("mode=");
}

std::string or_empty(const std::string &text) { return unnamed(text) ? std::string() : text; }

std::optional<int32_t> syncout_value(const std::string &text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char *> argv;
    argv.reserve(words.size());
    for (std::string &w : words)
        argv.push_back(w.data());
    return known(ku_support_string2syncout(static_cast<int>(argv.size()), argv.data()));
}

std::optional<int32_t> sync_value(const std::string &text)
{
    // "hvttl hrvr": the source, then its polarity.
    std::size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return known(ku_support_string2syncmode(text.c_str(), nullptr));
    return known(ku_support_string2syncmode(text.substr(0, blank).c_str(), text.substr(blank + 1).c_str()));
}

constexpr Kind kinds[] = {
    {"videomode", "video mode",
     [](int32_t v) {
         return std::string(ku_support_videomode2string(v)) == "?" ? std::string() : mode_text(v);
     },
     [](const std::string &t) { return known(ku_support_string2videomode(t.c_str(), 0)); }},
    {"iomode", "I/O mode", [](int32_t v) { return or_empty(iomode_text(v)); },
     [](const std::string &t) { return known(ku_support_string2iomode(t.c_str(), 0)); }},
    {"sync", "sync mode", [](int32_t v) { return or_empty(sync_text(v)); }, sync_value},
    {"syncout", "sync output",
     [](int32_t v) {
         char text[40] = {};
         return or_empty(ku_support_syncout2string(v, text, sizeof text));
     },
     syncout_value},
    {"tc", "timecode", [](int32_t v) { return timecode_text(v); },
     [](const std::string &t) -> std::optional<int32_t> {
         int word = 0;
         if (!is_timecode_text(t))
             return std::nullopt;
         ku_asc2tc(nullptr, t.c_str(), &word);
         return word;
     }},
};

// A number as the tools take words: decimal, or hexadecimal after 0x; up to
// 32 bits.
std::optional<int32_t> number(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

int name(const Output &o, const std::string &kind, const std::string &text)
{
    const Kind *k = nullptr;
    for (const Kind &candidate : kinds)
        if (kind == candidate.key)
            k = &candidate;
    // The command line admits only the kinds of the table.
    if (k == nullptr)
        return failed;
    std::optional<int32_t> value = number(text);
    if (std::strcmp(k->key, "tc") == 0 && is_timecode_text(text))
        value.reset();
    const bool to_name = value.has_value();
    std::string name = to_name ? k->name_of(*value) : text;
    if (!to_name)
        value = k->value_of(text);
    if (!value || name.empty()) {
        std::fprintf(o.err, "zorctl: unknown %s: '%s'\n", k->what, text.c_str());
        return failed;
    }
    if (o.json)
        zor::json::print(o.out, {{"kind", k->key}, {"value", *value}, {"name", zor::json::text(name)}});
    else if (to_name)
        std::fprintf(o.out, "%s\n", name.c_str());
    else
        std::fprintf(o.out, "0x%08x\n", static_cast<unsigned>(*value));
    return done;
}

} // namespace zorctl
