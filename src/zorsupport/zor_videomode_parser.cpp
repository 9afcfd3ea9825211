// Text to video mode word: a raster word with an optional rate, or a raster
// number, followed by attribute tokens, all separated by '/'.  The parser
// has its own raster table; it does not cover the same rasters as the
// name table, and the checks below hold the two against each other.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"
#include "zor_videomode_fields.h"
#include "zor_videomode_names.h"

namespace {

// Each code is a complete raster code that replaces the raster word's own code and is never
// combined with it, so "PAL/50P" is 0x11.
struct rate {
    const char *token;
    uint32_t code;
};

// The code without a rate need not be the first one in the list: SMPTE274 alone gives 0x25, the
// code of its 29I, and VESA_640x480 alone gives 0x5C, the code of its 72P.
struct raster_word {
    const char *word;
    uint32_t code; // without a rate token
    std::span<const rate> rates;
};

// Rasters with a rate, one list per raster that several words share.
constexpr rate pal_rates[] = {{"24I", 0x0C}, {"25I", 0x00}, {"25P", 0x10}, {"50P", 0x11}, {"100P", 0x12}};
constexpr rate pal10b_rates[] = {{"25I", 0x2000000}};
constexpr rate palhr_rates[] = {{"25I", 0x02}};
constexpr rate palhr10b_rates[] = {{"25I", 0x2000002}};
constexpr rate pal608_rates[] = {{"25I", 0x06}};
constexpr rate palff_rates[] = {{"25I", 0x04}};
constexpr rate ntsc_rates[] = {{"29I", 0x01}, {"29P", 0x1013}, {"59P", 0x1014}, {"119P", 0x1015}};
constexpr rate ntsc10b_rates[] = {{"29I", 0x2000001}};
constexpr rate ntschr_rates[] = {{"29I", 0x03}};
constexpr rate ntschr10b_rates[] = {{"29I", 0x2000003}};
constexpr rate ntscff_rates[] = {{"29I", 0x05}};
constexpr rate eureka_rates[] = {{"25I", 0x20}};
constexpr rate smpte240_rates[] = {{"29I", 0x24}, {"30I", 0x21}};
constexpr rate smpte274_rates[] = {
    {"23I", 0x35}, {"23P", 0x2C}, {"23sF", 0x2A}, {"24I", 0x36}, {"24P", 0x2B}, {"24sF", 0x29},
    {"25I", 0x28}, {"25P", 0x2D}, {"25sF", 0x1D}, {"29I", 0x25}, {"29P", 0x2E}, {"29sF", 0x1E},
    {"30I", 0x22}, {"30P", 0x2F}, {"30sF", 0x1F}, {"47P", 0x37}, {"48P", 0x38}, {"50P", 0x6D},
    {"59P", 0x39}, {"60P", 0x3A}, {"71P", 0x3B},  {"72P", 0x3C},
};
// Here 23P is the 24P code plus 0x1000, while SMPTE274 gives the same two rates the separate codes
// 0x2C and 0x2B. A code can therefore not be worked out from a neighbouring rate and has to be
// listed.
constexpr rate smpte274_2560_rates[] = {{"23P", 0x103D}, {"24P", 0x3D}};
constexpr rate smpte293_rates[] = {{"59P", 0x0B}};
constexpr rate smpte295_rates[] = {{"25I", 0x27}};
constexpr rate smpte296_rates[] = {
    {"23P", 0x103F}, {"24P", 0x3F}, {"25P", 0x64}, {"29P", 0x1065}, {"30P", 0x65},
    {"50P", 0x66},   {"59P", 0x26}, {"60P", 0x23}, {"71P", 0x32},   {"72P", 0x31},
};
constexpr rate vesa640_rates[] = {{"59P", 0x1057}, {"60P", 0x57}, {"71P", 0x105C}, {"72P", 0x5C}};
constexpr rate vesa800_rates[] = {{"59P", 0x1058}, {"60P", 0x58}, {"71P", 0x105D}, {"72P", 0x5D}};
constexpr rate vesa1024_rates[] = {{"29I", 0x1054}, {"30I", 0x54},   {"59P", 0x1059},
                                   {"60P", 0x59},   {"71P", 0x105E}, {"72P", 0x5E}};
constexpr rate vesasdi1024_rates[] = {{"60P", 0x0E}};
constexpr rate vesa1280_rates[] = {{"29I", 0x1055}, {"30I", 0x55},   {"59P", 0x105A},
                                   {"60P", 0x5A},   {"71P", 0x105F}, {"72P", 0x5F}};
constexpr rate vesa1600_rates[] = {{"59P", 0x105B}, {"60P", 0x5B}, {"71P", 0x1060}, {"72P", 0x60}};
constexpr rate film2k_1536_rates[] = {{"24P", 0x45}, {"24sF", 0x46}, {"48P", 0x47}};
constexpr rate film2k_1080_rates[] = {
    {"23P", 0x106A}, {"23sF", 0x1069}, {"24P", 0x6A},    {"24sF", 0x69},  {"25P", 0x8D},
    {"25sF", 0x99},  {"29P", 0x109C},  {"29sF", 0x10C0}, {"30P", 0x9C},   {"30sF", 0xC0},
    {"47P", 0x1097}, {"48P", 0x97},    {"50P", 0x9D},    {"59P", 0x109E}, {"60P", 0x9E},
};
constexpr rate film2k_1556_rates[] = {
    {"14sF", 0x52}, {"15sF", 0x53},   {"19sF", 0x106B}, {"20sF", 0x6B}, {"24P", 0x48},
    {"24sF", 0x49}, {"29sF", 0x1067}, {"30sF", 0x67},   {"36sF", 0x68}, {"48P", 0x4A},
};
constexpr rate sony2k_1556_rates[] = {{"23sF", 0x104B}, {"24sF", 0x4B}, {"25sF", 0x4C}};
constexpr rate film4k_3996x2160_rates[] = {{"24P", 0x9B}};
constexpr rate film4k_4096x1716_rates[] = {{"24P", 0x9A}};
constexpr rate film4k_4096x2160_rates[] = {{"24P", 0x6F}, {"24sF", 0x6E}};
constexpr rate film4k_4096x2304_rates[] = {{"24P", 0xB7}, {"24sF", 0xB8}};
constexpr rate film4k_4096x3112_rates[] = {{"5sF", 0x74}, {"24P", 0x73}, {"24sF", 0x72}};
constexpr rate quadsdi_3840_rates[] = {
    {"23P", 0x108B}, {"24P", 0x8B}, {"25P", 0xB3}, {"29P", 0x10C3}, {"30P", 0xC3},
    {"47P", 0x10FB}, {"48P", 0xFB}, {"50P", 0xD9}, {"59P", 0x10DA}, {"60P", 0xDA},
};
constexpr rate quadsdi_4096_rates[] = {
    {"23P", 0x108C}, {"23sF", 0x10B6}, {"24P", 0x8C}, {"24sF", 0xB6}, {"25P", 0xB2},   {"29P", 0x10C4},
    {"30P", 0xC4},   {"47P", 0x10FC},  {"48P", 0xFC}, {"50P", 0xDB},  {"59P", 0x10DC}, {"60P", 0xDC},
};

// Several words may give one code and share one rate list, as FILM2K and FILM2K_2048x1536 do, but
// a word itself may appear only once, since find_raster stops at the first match.
constexpr raster_word raster_words[] = {
    {"PAL", 0x00, pal_rates},
    {"PAL10B", 0x2000000, pal10b_rates},
    {"PALHR", 0x02, palhr_rates},
    {"PALHR10B", 0x2000002, palhr10b_rates},
    {"PAL608", 0x06, pal608_rates},
    {"PALFF", 0x04, palff_rates},
    {"NTSC", 0x01, ntsc_rates},
    {"NTSC10B", 0x2000001, ntsc10b_rates},
    {"NTSCHR", 0x03, ntschr_rates},
    {"NTSCHR10B", 0x2000003, ntschr10b_rates},
    {"NTSCHRC", 0x0A, {}},
    {"NTSCFF", 0x05, ntscff_rates},
    {"EUREKA", 0x20, eureka_rates},
    {"HD360", 0x0A, {}},
    {"SMPTE240", 0x24, smpte240_rates},
    {"SMPTE274", 0x25, smpte274_rates},
    {"SMPTE274_2560", 0x3D, smpte274_2560_rates},
    {"SMPTE293", 0x0B, smpte293_rates},
    {"SMPTE295", 0x27, smpte295_rates},
    {"SMPTE296", 0x26, smpte296_rates},
    {"VESA_640x480", 0x5C, vesa640_rates},
    {"VESA_800x600", 0x5D, vesa800_rates},
    {"VESA_1024x768", 0x5E, vesa1024_rates},
    {"VESASDI_1024x768", 0x0E, vesasdi1024_rates},
    {"VESA_1280x1024", 0x5F, vesa1280_rates},
    {"VESA_1600x1200", 0x60, vesa1600_rates},
    {"FILM2K", 0x46, film2k_1536_rates},
    {"FILM2K_1080", 0x69, film2k_1080_rates},
    {"FILM2K_1556", 0x49, film2k_1556_rates},
    {"FILM2K_2048x1080", 0x69, film2k_1080_rates},
    {"FILM2K_2048x1536", 0x46, film2k_1536_rates},
    {"FILM2K_2048x1556", 0x49, film2k_1556_rates},
    {"SONY2K_2048x1556", 0x4B, sony2k_1556_rates},
    {"FILM4K_3996x2160", 0x9B, film4k_3996x2160_rates},
    {"FILM4K_4096x1716", 0x9A, film4k_4096x1716_rates},
    {"FILM4K_4096x2160", 0x6F, film4k_4096x2160_rates},
    {"FILM4K_4096x2304", 0xB7, film4k_4096x2304_rates},
    {"FILM4K_4096x3112", 0x73, film4k_4096x3112_rates},
    {"QUADSDI_3840x2160", 0x8B, quadsdi_3840_rates},
    {"QUADSDI_4096x2160", 0x8C, quadsdi_4096_rates},
    {"STREAMER", 0x61, {}},
    {"STREAMERDF", 0x62, {}},
    {"STREAMERSD", 0x63, {}},
    {"TEST", 0x0D, {}},
};

// Third tokens naming the pixel clock; "SMPTE296" only.
struct clock_word {
    const char *rate;
    const char *clock;
    uint32_t code;
};
constexpr const char *clocked_raster = "SMPTE296";
// The 74MHZ rows repeat the codes that smpte296_rates gives without a clock, for example 0x3F for
// 24P. They are still needed: without its row the clock token would not be used up by the raster
// part and would be tried as an attribute.
constexpr clock_word clock_words[] = {
    {"24P", "30MHZ", 0x3E}, {"24P", "74MHZ", 0x3F}, {"71P", "74MHZ", 0x32},
    {"71P", "89MHZ", 0x34}, {"72P", "74MHZ", 0x31}, {"72P", "89MHZ", 0x33},
};

// The result for text that cannot be parsed. No successful parse may return this value, so
// parse_raster and parse_mode both check for it.
constexpr uint32_t bad_mode = 0xFFFFFFFF;

// Compares the whole word and its case, so "pal" is not found. A null result makes parse_raster
// try the token as a number.
constexpr const raster_word *find_raster(std::string_view word)
{
    for (const raster_word &r : raster_words) {
        if (word == r.word)
            return &r;
    }
    return nullptr;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The raster part: its code and how many tokens it used, or nothing.
struct raster_part {
    uint32_t code;
    // Zero when PAL stands in for a missing first token. parse_mode starts reading attributes at
    // this index.
    std::size_t used;
};

constexpr std::optional<raster_part> parse_raster(const zor::tokens &t)
{
    const std::string_view first = t.count > 0 ? t.token[0] : std::string_view("PAL");
    if (const raster_word *r = find_raster(first)) {
        const std::string_view second = t.count > 1 ? t.token[1] : std::string_view();
        for (const rate &rt : r->rates) {
            if (second != rt.token)
                continue;
            // The clock changes the code only if this pair of rate and clock is listed:
            // "SMPTE296/72P" is 0x31 and "SMPTE296/72P/89MHZ" is 0x33. In "SMPTE296/60P/74MHZ" no
            // row fits, so two tokens are used and 74MHZ is left for the attributes.
            if (first == clocked_raster && t.count > 2) {
                for (const clock_word &c : clock_words) {
                    if (second == c.rate && t.token[2] == c.clock)
                        return raster_part{c.code, 3};
                }
            }
            return raster_part{rt.code, 2};
        }
        // A second token that is no rate of this raster is not an error here. "PAL/60P" gives 0x00
        // with one token used, and parse_mode then fails unless some attribute field accepts 60P.
        return raster_part{r->code, t.count > 0 ? 1u : 0u};
    }
    if (!first.empty() && is_digit(first[0])) {
        uint32_t n = 0; // keeps the low 32 bits of a longer number
        // Reads decimal digits and stops at the first other character: "37abc" is 37 and "0x20" is
        // 0. A number takes no rate, so the token after it is an attribute.
        for (std::size_t i = 0; i < first.size() && is_digit(first[i]); ++i)
            n = n * 10u + static_cast<uint32_t>(first[i] - '0');
        if (n == bad_mode)
            return std::nullopt;
        return raster_part{n, 1};
    }
    return std::nullopt;
}

constexpr bool apply_attribute(uint32_t &mode, std::string_view token)
{
    for (const zor::mode_field &f : zor::attribute_fields) {
        if (std::optional<uint32_t> value = zor::field_token(f, token)) {
            // Clearing the whole field first lets a token replace what an earlier one put there,
            // so of two tokens for one field the last wins. If no field knows the token, the mode
            // stays as it was.
            mode = (mode & ~f.mask) | *value;
            return true;
        }
    }
    return false;
}

// With offset 0 the text is a raster followed by attributes. With any other offset the rest of the
// text is attributes only, applied to a mode of 0.
constexpr uint32_t parse_mode(std::string_view text, std::size_t offset)
{
    // An offset equal to the size passes and leaves an empty rest. A greater one has to be stopped
    // here, because substr would throw.
    if (offset > text.size())
        return bad_mode;
    uint32_t mode = 0;
    zor::tokens t;
    std::size_t next = 0;
    if (offset == 0) {
        t = zor::split_tokens(text, zor::token_limit);
        std::optional<raster_part> raster = parse_raster(t);
        if (!raster)
            return bad_mode;
        mode = raster->code;
        next = raster->used;
    } else {
        std::string_view rest = text.substr(offset);
        // Lets the offset point at the separator or just behind it: in "PAL/RGBA", offsets 3 and 4
        // both leave "RGBA".
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        t = zor::split_tokens(rest, zor::token_limit - 1);
    }
    for (std::size_t i = next; i < t.count; ++i) {
        // Fails as soon as the word equals bad_mode, even if a later token would clear some of its
        // bits again.
        if (!apply_attribute(mode, t.token[i]) || mode == bad_mode)
            return bad_mode;
    }
    return mode;
}

// The claims about the two tables.
constexpr bool parser_words_unique()
{
    for (std::size_t i = 0; i < std::size(raster_words); ++i) {
        for (std::size_t j = i + 1; j < std::size(raster_words); ++j) {
            // One side has to be a string_view, since two plain pointers would compare addresses
            // and not text.
            if (std::string_view(raster_words[i].word) == raster_words[j].word)
                return false;
        }
    }
    return true;
}

// Every code a rate or clock word gives has a display name; of the codes
// without a rate, only the three streamer rasters have none.
constexpr bool rate_codes_named()
{
    for (const raster_word &r : raster_words) {
        for (const rate &rt : r.rates) {
            if (zor::raster_name_of(rt.code) == nullptr)
                return false;
        }
    }
    for (const clock_word &c : clock_words) {
        if (zor::raster_name_of(c.code) == nullptr)
            return false;
    }
    return true;
}

// Returns -1 at the first unnamed word that does not begin with STREAMER, so the assertion on 3
// fails for a wrong word as well as for a wrong count.
constexpr int unnamed_parser_words()
{
    int n = 0;
    for (const raster_word &r : raster_words) {
        if (zor::raster_name_of(r.code) == nullptr) {
            if (!std::string_view(r.word).starts_with("STREAMER"))
                return -1;
            ++n;
        }
    }
    return n;
}

// No token is spelled twice, and each field's values stay inside its mask.
constexpr bool attribute_tokens_unique()
{
    const auto &fields = zor::attribute_fields;
    for (std::size_t fa = 0; fa < fields.size(); ++fa) {
        for (std::size_t a = 0; a < fields[fa].words.size(); ++a) {
            // A bit outside the mask would stay set when a later token of the same field replaces
            // this one.
            if ((fields[fa].words[a].value & ~fields[fa].mask) != 0)
                return false;
            for (std::size_t fb = fa; fb < fields.size(); ++fb) {
                // Within one field the search starts behind word a, in later fields at 0, so each
                // pair is compared once and no word meets itself.
                for (std::size_t b = fb == fa ? a + 1 : 0; b < fields[fb].words.size(); ++b) {
                    if (std::string_view(fields[fa].words[a].text) == fields[fb].words[b].text)
                        return false;
                }
            }
        }
    }
    return true;
}

static_assert(std::size(raster_words) == 44, "the parser knows 44 raster words");
static_assert(parser_words_unique());
static_assert(rate_codes_named());
static_assert(unnamed_parser_words() == 3, "only STREAMER, STREAMERDF and STREAMERSD have no name");
static_assert(parse_mode("NTSCHRC", 0) == 0x0A && parse_mode("HD360", 0) == 0x0A &&
                  std::string_view(zor::raster_name_of(0x0A)) == "HD360",
              "NTSCHRC and HD360 both give 0x0A, named HD360");
static_assert(attribute_tokens_unique());
static_assert(parse_mode("SMPTE296/72P/89MHZ", 0) == 0x33);
// "SMPTE274/24P" alone is 0x2B, which is still the low byte here; the bits above it come from the
// attribute tokens.
static_assert(parse_mode("SMPTE274/24P/RGBA/10B/FRAME/AUDIO8CH/BOTTOM2TOP/PLANAR", 0) == 0xC261202B);

} // namespace

extern "C" int ku_support_string2videomode(const char *string, int offset)
{
    std::optional<std::string_view> text = zor::text_arg(string);
    if (!text || offset < 0)
        return -1;
    // bad_mode becomes -1, the same result as for a rejected argument. A valid mode can be
    // negative too, such as 0xC261202B, so a caller has to compare with -1 and not test for a
    // value below zero.
    return static_cast<int>(parse_mode(*text, static_cast<std::size_t>(offset)));
}
