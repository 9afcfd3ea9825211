// Sync mode word: source (bits 0-15), hvttl polarity (bits 16-19) and
// standard-definition sync (bit 20), both ways, and its short GUI name.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"

namespace {

// A sync mode is one 32-bit word, and both directions meet in the table of sources, keyed by the
// low 16 bits. Reading strips a standard-definition prefix, turns the remaining word into a source
// number, then lets that source's rule decide what the prefix and postfix may do. Writing goes
// from the number to the source's name and adds the prefix and polarity found in the upper bits.
constexpr uint32_t source_mask = 0xFFFF;
constexpr uint32_t sdtv_bit = 1u << 20;
constexpr int polarity_shift = 16;
constexpr uint32_t polarity_mask = 0xF;
constexpr int hvttl = 9;

// What a source does with the prefix and the postfix of its text.
enum class postfix_rule {
    // A prefix or a non-empty postfix makes the whole parse fail.
    refused,
    // The postfix is not looked at, but a prefix still sets bit 20.
    ignored,
    // The postfix must be one of the polarity words; a null one counts as polarity 0.
    polarity
};

struct source {
    int value;
    // Used for writing only; the words accepted when reading are in source_words, where several
    // can share a value.
    const char *name;
    postfix_rule rule;
};

constexpr source sources[] = {
    {0, "internal", postfix_rule::refused},       {1, "external", postfix_rule::ignored},
    {2, "genlock analog", postfix_rule::refused}, {3, "genlock digital", postfix_rule::refused},
    {4, "slave", postfix_rule::refused},          {5, "auto", postfix_rule::refused},
    {7, "bilevel", postfix_rule::ignored},        {8, "trilevel", postfix_rule::ignored},
    {hvttl, "hvttl", postfix_rule::polarity},     {10, "ltc", postfix_rule::ignored},
};

constexpr zor::named source_words[] = {
    {0, "int"},      {0, "internal"},  {1, "ext"},   {1, "external"}, {1, "device"},
    {2, "analog"},   {3, "digital"},   {4, "slave"}, {5, "auto"},     {7, "bilevel"},
    {8, "trilevel"}, {hvttl, "hvttl"}, {10, "ltc"},
};

constexpr zor::named polarities[] = {{0, "hfvf"}, {1, "hrvf"}, {2, "hfvr"}, {3, "hrvr"}};

// Any of them sets bit 20; the first is the one written.
constexpr std::string_view sd_prefixes[] = {"sdtv-", "ntsc-", "pal-"};

constexpr const source *find_source(int value)
{
    for (const source &s : sources) {
        if (s.value == value)
            return &s;
    }
    return nullptr;
}

constexpr bool every_word_has_a_source()
{
    for (const zor::named &w : source_words) {
        if (find_source(w.value) == nullptr)
            return false;
    }
    return true;
}
// parse_syncmode dereferences the result of find_source unchecked and relies on this: a word added
// without its source stops the build.
static_assert(every_word_has_a_source());
static_assert(zor::values_unique(polarities));

// "sdtv-genlock digital" and "mode=65535(ffffffff)".
constexpr std::size_t longest_syncmode_text = 20;

constexpr std::size_t longest_named_text()
{
    std::size_t n = 0;
    for (const source &s : sources) {
        std::size_t len = std::string_view(s.name).size();
        // Polarity adds a space and four letters, so hvttl reaches 10, still short of the 15 of
        // "genlock digital"; with the five of "sdtv-" that makes 20.
        if (s.value == hvttl)
            len += 1 + zor::longest_name(polarities);
        n = len > n ? len : n;
    }
    return sd_prefixes[0].size() + n;
}
static_assert(longest_named_text() == longest_syncmode_text);

int parse_syncmode(std::string_view name, std::optional<std::string_view> postfix)
{
    uint32_t sd = 0;
    for (std::string_view p : sd_prefixes) {
        if (name.starts_with(p)) {
            name.remove_prefix(p.size());
            sd = sdtv_bit;
            // One prefix at most is removed: "pal-ext" reads as "ext", but "sdtv-pal-ext" leaves
            // "pal-ext", which is no source word.
            break;
        }
    }
    std::optional<int> value = zor::value_of(source_words, name);
    if (!value)
        return -1;
    const source &s = *find_source(*value);
    uint32_t mode = static_cast<uint32_t>(s.value);
    switch (s.rule) {
    case postfix_rule::refused:
        if (sd != 0 || (postfix && !postfix->empty()))
            return -1;
        break;
    case postfix_rule::ignored:
        break;
    case postfix_rule::polarity: {
        // An empty postfix is not a polarity word and fails here, unlike a null one.
        std::optional<int> p = postfix ? zor::value_of(polarities, *postfix) : 0;
        if (!p)
            return -1;
        // "hvttl" with "hfvr" gives 9 | 2 << 16, which is 0x20009; with "ntsc-" in front it
        // becomes 0x120009.
        mode |= static_cast<uint32_t>(*p) << polarity_shift;
        break;
    }
    }
    return static_cast<int>(mode | sd);
}

} // namespace

extern "C" char *ku_support_syncmode2string(int syncmode, char *buffer, int buffersize)
{
    const uint32_t mode = static_cast<uint32_t>(syncmode);
    const int value = static_cast<int>(mode & source_mask);
    const source *s = find_source(value);
    if (s == nullptr) {
        std::array<char, longest_syncmode_text + 1> unnamed;
        // The number shown is the source part alone, the hex is the whole word: 0x100006 gives
        // "mode=6(00100006)".
        std::snprintf(unnamed.data(), unnamed.size(), "mode=%d(%08x)", value, mode);
        return zor::copy_text(unnamed.data(), buffer, buffersize);
    }
    zor::text t;
    if (mode & sdtv_bit)
        t.add(sd_prefixes[0]);
    t.add(s->name);
    if (s->value == hvttl) {
        const int p = static_cast<int>((mode >> polarity_shift) & polarity_mask);
        // Polarity values 4 to 15 have no name, and then "hvttl" is written without a postfix.
        if (const char *pn = zor::name_of(polarities, p, nullptr)) {
            t.add(" ");
            t.add(pn);
        }
    }
    return zor::copy_text(t.view(), buffer, buffersize);
}

extern "C" int ku_support_string2syncmode(const char *svname, const char *postfix)
{
    std::optional<std::string_view> name = zor::text_arg(svname);
    if (!name)
        return -1;
    return parse_syncmode(*name, zor::text_arg(postfix));
}

extern "C" const char *ku_support_syncmode2guistring(int mode)
{
    constexpr zor::named gui_names[] = {{0, "Freerun"}, {1, "Video In"}, {2, "Ref In"},
                                        {3, "Ref In"},  {7, "Ref In"},   {8, "Ref In"}};
    // Masking first lets words that differ only in polarity or bit 20 share a name. Sources
    // without a row, such as 4 or 9, give "unknown".
    return zor::name_of(gui_names, static_cast<int>(static_cast<uint32_t>(mode) & source_mask), "unknown");
}
