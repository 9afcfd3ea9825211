// Sync output word: type (bits 0-7), output flags (bits 12-15) and level
// in tenths of a volt (bits 16-23, 0 when not given), both ways.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"

namespace {

// A sync output word packs a type, output flags and a level, and the two entry points convert it
// to text and back. Writing looks up each field by itself and appends the parts to a local buffer
// in the order type, flag, level. Reading goes through the words from left to right with a running
// value: a type word starts it afresh, while flag and level words modify what is there, so the
// type has to come first.
constexpr uint32_t type_mask = 0xFF;
constexpr uint32_t flag_mask = 0xF000;
constexpr int level_shift = 16;
constexpr uint32_t level_mask = 0xFF;

constexpr zor::named types[] = {
    {0, "off"},     {1, "bilevel"},    {2, "trilevel"},   {3, "hvttl hfvf"}, {4, "userdef"},
    {6, "default"}, {7, "hvttl hrvf"}, {8, "hvttl hfvr"}, {9, "hvttl hrvr"}, {10, "automatic"},
};

// Words that set the type; "hvttl" takes its polarity from the next word.
constexpr zor::named type_words[] = {
    {6, "default"}, {0, "off"}, {1, "bilevel"}, {2, "trilevel"}, {4, "user"}, {10, "auto"}, {10, "automatic"},
};
constexpr std::string_view hvttl_word = "hvttl";
constexpr std::string_view hvttl_default = "hvttl hfvf";

// One flag alone is shown; the words OR their flag in.
constexpr zor::named flags[] = {{0x1000, "main"}, {0x2000, "module"}, {0x4000, "green"}};
// Kept apart from the flags table because the values there must be unique for writing.
constexpr zor::named flag_aliases[] = {{0x4000, "ongreen"}};

static_assert(zor::values_unique(types) && zor::names_unique(types) && zor::values_unique(flags));

// "mode=255(ffffffff) module 25.5v".
constexpr std::size_t longest_syncout_text = 31;

// The hvttl type of a polarity word, or nothing.
constexpr std::optional<int> hvttl_type(std::string_view polarity)
{
    for (const zor::named &t : types) {
        std::string_view name = t.name;
        // The exact length keeps partial words out: "vf" also ends "hvttl hfvf", but would need a
        // name of 8 characters, not 10.
        if (name.size() == hvttl_word.size() + 1 + polarity.size() && name.starts_with(hvttl_word) &&
            name[hvttl_word.size()] == ' ' && name.ends_with(polarity))
            return t.value;
    }
    return std::nullopt;
}
static_assert(hvttl_type("hrvf") == 7 && hvttl_type("hfvr") == 8 && hvttl_type("hrvr") == 9 &&
              hvttl_type(hvttl_default.substr(hvttl_word.size() + 1)) == 3 && !hvttl_type(""));

// A level word: volts as a decimal fraction, truncated to tenths.  The
// field holds 8 bits, so anything above 25.5 V is refused.
constexpr std::optional<uint32_t> level_tenths(std::string_view word)
{
    uint32_t tenths = 0;
    std::size_t i = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        // Digits are added already scaled to tenths: "25" goes from 20 to 20 * 10 + 50 = 250.
        tenths = tenths * 10 + static_cast<uint32_t>(word[i] - '0') * 10;
        // Leaving as soon as the limit is passed also keeps a long run of digits from overflowing.
        if (tenths > level_mask)
            return std::nullopt;
    }
    // One decimal is read and whatever follows is ignored, so "4.7v", the form that is written,
    // gives 47.
    if (i + 1 < word.size() && word[i] == '.' && word[i + 1] >= '0' && word[i + 1] <= '9')
        tenths += static_cast<uint32_t>(word[i + 1] - '0');
    // The decimal can still push the sum over the limit: "25.6" gives 256.
    if (tenths > level_mask)
        return std::nullopt;
    return tenths;
}
static_assert(level_tenths("4.7") == 47 && level_tenths("0.15") == 1 && level_tenths("25.5") == 255 &&
              !level_tenths("25.6") && !level_tenths("409.5") && level_tenths("3") == 30);

// All bits are set, so OR-ing a flag into it changes nothing.
constexpr int no_value = -1;

} // namespace

extern "C" char *ku_support_syncout2string(int syncout, char *buffer, int buffersize)
{
    const uint32_t word = static_cast<uint32_t>(syncout);
    const int type = static_cast<int>(word & type_mask);
    // Sized for the longest case: 18 characters of unnamed mode, 7 of " module" and 6 of " 25.5v",
    // plus the terminator. As nothing is cut off, n stays the true length and the remaining size
    // stays positive.
    std::array<char, longest_syncout_text + 1> out;
    int n = 0;
    if (const char *name = zor::name_of(types, type, nullptr))
        n = std::snprintf(out.data(), out.size(), "%s", name);
    else
        n = std::snprintf(out.data(), out.size(), "mode=%d(%08x)", type, word);
    // The whole flag field is looked up at once, so two flags together, such as 0x3000, match no
    // row and none is shown.
    if (const char *flag = zor::name_of(flags, static_cast<int>(word & flag_mask), nullptr))
        n += std::snprintf(out.data() + n, out.size() - static_cast<std::size_t>(n), " %s", flag);
    // 0x2F1001 has level 0x2F, or 47, and comes out as "bilevel main 4.7v".
    if (const uint32_t level = (word >> level_shift) & level_mask; level != 0)
        std::snprintf(out.data() + n, out.size() - static_cast<std::size_t>(n), " %u.%uv", level / 10,
                      level % 10);
    return zor::copy_text(out.data(), buffer, buffersize);
}

extern "C" int ku_support_string2syncout(int argc, char *const *argv)
{
    if (argc <= 0 || argv == nullptr)
        return no_value;
    int value = no_value;
    for (int i = 0; i < argc; ++i) {
        std::optional<std::string_view> word = zor::text_arg(argv[i]);
        if (!word)
            return no_value;
        if (std::optional<int> type = zor::value_of(type_words, *word)) {
            // Replaces the whole value, so flags and a level given before a later type word are
            // lost.
            value = *type;
        } else if (*word == hvttl_word) {
            std::optional<int> polar;
            // The next word is only tried as a polarity. If it is not one, the default type 3 is
            // used and the loop handles that word on its next turn.
            if (i + 1 < argc && argv[i + 1] != nullptr)
                polar = hvttl_type(argv[i + 1]);
            value = polar ? *polar : *hvttl_type(hvttl_default.substr(hvttl_word.size() + 1));
            if (polar)
                ++i;
        } else if (std::optional<int> flag = zor::value_of(flags, *word)) {
            value |= *flag; // leaves no_value as it is
        } else if (std::optional<int> alias = zor::value_of(flag_aliases, *word)) {
            value |= *alias;
        } else if (!word->empty() && (*word)[0] >= '0' && (*word)[0] <= '9') {
            std::optional<uint32_t> tenths = level_tenths(*word);
            // A level needs a type before it to belong to.
            if (!tenths || value == no_value)
                return no_value;
            // The old level is cleared first so that a second one replaces it rather than mixing
            // bits. "bilevel" then "4.7" gives 1 | 47 << 16, which is 0x2F0001.
            value = static_cast<int>((static_cast<uint32_t>(value) & ~(level_mask << level_shift)) |
                                     (*tenths << level_shift));
        } else {
            return no_value;
        }
    }
    // Still no_value when the words held flags but no type.
    return value;
}
