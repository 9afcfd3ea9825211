// Text to I/O mode word: a format word, optionally followed by "12" or "8"
// where the format has such a variant, then flag words, all separated by
// '/' and cut into tokens as the video mode parser does.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vizovi.h"
#include "zor_iomode.h"
#include "zor_text.h"

namespace {

constexpr int none = -1;

struct format_word {
    const char *word;
    int alone;
    int with12; // format when followed by "12", or none
    int with8;  // format when followed by "8", or none
};

constexpr format_word format_words[] = {
    {"YUV", 0, 7, none},
    {"YUV422", 0, 7, none},
    {"YUV444", 2, 8, none},
    {"RGB", 1, 9, 12},
    {"RGBA", 4, 6, 17},
    {"YUV422A", 3, 18, none},
    {"XYZ", 11, 13, none},
    {"YCC", 15, 16, none},
    {"YUV444A", 5, none, none},
    {"YUV422STEREO", 10, none, none},
    {"YUV422_12", 7, none, none},
    {"YUV422A_12", 18, none, none},
    {"YUV444_12", 8, none, none},
    {"RGB_12", 9, none, none},
    {"RGB_8", 12, none, none},
    {"RGBA_8", 17, none, none},
    {"RGBA_SHIFT2", 6, none, none},
    {"YCC422", 14, none, none},
    {"XYZ_12", 13, none, none},
    {"YCC_12", 16, none, none},
};

constexpr std::string_view default_format = "YUV422";

constexpr const format_word *find_format(std::string_view word)
{
    for (const format_word &f : format_words) {
        if (word == f.word)
            return &f;
    }
    return nullptr;
}

constexpr int parse_iomode(std::string_view text, std::size_t offset)
{
    if (offset > text.size())
        return -1;
    // With an offset the format word stays the default and the text holds
    // only what follows it.
    std::string_view format = default_format;
    zor::tokens t;
    std::size_t next = 0;
    if (offset == 0) {
        t = zor::split_tokens(text, zor::token_limit);
        if (t.count > 0)
            format = t.token[next++];
    } else {
        t = zor::split_tokens(text.substr(offset), zor::token_limit - 1);
    }
    const format_word *f = find_format(format);
    if (f == nullptr)
        return -1;
    int iomode = f->alone;
    if (next < t.count) {
        if (t.token[next] == "12" && f->with12 != none) {
            iomode = f->with12;
            ++next;
        } else if (t.token[next] == "8" && f->with8 != none) {
            iomode = f->with8;
            ++next;
        }
    }
    for (; next < t.count; ++next) {
        bool known = false;
        for (const zor::iomode_flag &flag : zor::iomode_flags) {
            if (t.token[next] == flag.word) {
                iomode |= static_cast<int>(flag.value);
                known = true;
                break;
            }
        }
        if (!known)
            return -1;
    }
    return iomode;
}

// Every format name reads back as its format.
constexpr bool format_names_read_back()
{
    for (const zor::named &n : zor::iomode_formats) {
        if (parse_iomode(n.name, 0) != n.value)
            return false;
    }
    return true;
}

static_assert(format_names_read_back());
static_assert(parse_iomode("RGBA/12", 0) == 6 && parse_iomode("YUV444A/12", 0) == -1);
static_assert(parse_iomode("xHEAD", 1) == 0x10000 && parse_iomode("x/HEAD", 1) == -1);

} // namespace

extern "C" int ku_support_string2iomode(const char *string, int offset)
{
    std::optional<std::string_view> text = zor::text_arg(string);
    if (!text || offset < 0)
        return -1;
    return parse_iomode(*text, static_cast<std::size_t>(offset));
}
