/*
 * Pins how text such as "SMPTE274/24P/RGBA" becomes a mode word: a raster word or decimal number,
 * then rate and attribute tokens parted by slashes. Three tables drive most tests: whole texts,
 * attribute tokens with the bits they own, and raster words with the code they give alone. The
 * name function serves as a cross-check, since the names it gives are fed back to the parser and
 * the parser's codes are fed to it. A refusal is -1 throughout.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "vizovi.h"

namespace {

struct ParseCase {
    const char *text;
    // At offset 0 the text starts with a raster word or number. A positive offset starts at the
    // attributes with raster 0, so "SMPTE274/RGBA" gives 0x10025 from 0 but 0x10000 from 8. A
    // negative offset, or one past the end such as 7 in the six characters of "x/RGBA", is
    // refused.
    int offset;
    uint32_t mode;
};

// The parser's -1 seen as unsigned, because valid words may have bit 31 set too. A word of all
// ones therefore cannot be told from a refusal.
constexpr uint32_t refused = 0xFFFFFFFF;

// Attributes add up by field: 0x2B with RGBA (0x10000), 10B (0x2000000), FRAME (0x40000000),
// AUDIO8CH (0x600000), BOTTOM2TOP (0x80000000) and PLANAR (0x2000) is 0xC261202B, and a ninth
// token after these eight changes nothing, even an unknown one. Within one field the last token
// wins, so RGBA/BGRA leaves 0xC0000. A leading number wraps at 32 bits, which makes 4294967297 a
// 1, and it takes attributes but no rate. For SMPTE296 the clock token can pick the code: 24P is
// 0x3E at 30MHZ and 0x3F at 74MHZ.
constexpr ParseCase parse_cases[] = {
    {"SMPTE274/24P", 0, 0x2B},
    {"SMPTE274", 0, 0x25},
    {"SMPTE274/24", 0, refused},
    {"SMPTE274/RGBA", 0, 0x10025},
    {"SMPTE274/24P/RGBA/BGRA", 0, 0xC002B},
    {"SMPTE274/24P/12B/10B", 0, 0x200002B},
    {"SMPTE274/24P/RGBA/10B/FRAME/AUDIO8CH/BOTTOM2TOP/PLANAR", 0, 0xC261202B},
    {"SMPTE274/24P/RGBA/10B/FRAME/AUDIO8CH/BOTTOM2TOP/PLANAR/nonsense", 0, 0xC261202B},
    {"smpte274/24p", 0, refused},
    {"PAL/25i", 0, refused},
    {"43", 0, 0x2B},
    {"43/RGBA", 0, 0x1002B},
    {"12abc", 0, 12},
    {"007/24P", 0, refused},
    {"-5", 0, refused},
    {"4294967295", 0, refused},
    {"4294967296", 0, 0},
    {"4294967297/RGBA", 0, 0x10001},
    {"3221225471/FRAME", 0, refused}, // 0xBFFFFFFF becomes all ones
    {"x/RGBA", 1, 0x10000},
    {"x//RGBA", 1, 0x10000},
    {"x/", 1, 0},
    {"x", 1, 0},
    {"x/24P", 1, refused},
    {"x/RGBA", 7, refused},
    {"x/RGBA", -1, refused},
    {"SMPTE274/RGBA", 8, 0x10000},
    {"", 0, 0},
    {"/", 0, refused},
    {"/RGBA", 0, refused},
    {"SMPTE274//RGBA", 0, refused},
    {"SMPTE274/RGBA/", 0, 0x10025},
    {"VESA_1600x1200", 0, 0x60},
    {"NTSCHRC", 0, 0x0A},
    {"HD360", 0, 0x0A},
    {"HD360/24P", 0, refused},
    {"PAL10B", 0, 0x2000000},
    {"PAL10B/25I/8B", 0, 0},
    {"NTSCHR10B/29I", 0, 0x2000003},
    {"STREAMERSD/FRAME", 0, 0x40000063},
    {"SMPTE296/24P/30MHZ", 0, 0x3E},
    {"SMPTE296/24P/74MHZ", 0, 0x3F},
    {"SMPTE296/24P/89MHZ", 0, refused},
    {"SMPTE296/71P/74MHZ", 0, 0x32},
    {"SMPTE296/71P/89MHZ", 0, 0x34},
    {"SMPTE296/72P/74MHZ", 0, 0x31},
    {"SMPTE296/72P/89MHZ/RGB", 0, 0xB0033},
    {"SMPTE296/60P/74MHZ", 0, refused},
    {"SMPTE274/72P/74MHZ", 0, refused},
    {"SMPTE296/30MHZ", 0, refused},
    {"FILM2K_1080/59P", 0, 0x109E},
    {"FILM2K_2048x1080/59P", 0, 0x109E},
    {"SMPTE274/24P/16/32", 0, 0x2B},
    {"SMPTE274/24P/16", 0, 0x400002B},
    {"SMPTE274/24P/FRAME/FIELD", 0, 0x2B},
    {"SMPTE274/24P/8CH/NOAUDIO", 0, 0x2B},
    {"SMPTE274/24P/10BLALEV2/16", 0, 0x2D00002B},
    {"SMPTE274/24P/16/8B", 0, 0x400002B},
};

TEST(VideomodeParser, ReadsTheCasesOfItsRules)
{
    for (const ParseCase &c : parse_cases) {
        EXPECT_EQ(static_cast<uint32_t>(ku_support_string2videomode(c.text, c.offset)), c.mode)
            << c.text << " offset " << c.offset;
    }
}

TEST(VideomodeParser, RefusesANullText)
{
    // Both offsets are tried because only offset 0 expects a raster word first.
    EXPECT_EQ(ku_support_string2videomode(nullptr, 0), -1);
    EXPECT_EQ(ku_support_string2videomode(nullptr, 1), -1);
}

// Tokens hold 31 characters; the 32nd is dropped and the rest is the next token.
TEST(VideomodeParser, CutsLongTokensAfter31Characters)
{
    // 8 + 23 characters fill one token exactly; it is refused as a whole and not matched by its
    // known beginning.
    const std::string word31 = "SMPTE274" + std::string(23, 'x');
    EXPECT_EQ(ku_support_string2videomode(word31.c_str(), 0), -1);
    // A raster number of 31 digits; the 32nd ('7') is dropped, "RGBA" follows.
    const std::string number = std::string(30, '0') + "57RGBA";
    // The token kept is 30 zeros and the 5, so the raster is 5, and RGBA adds 0x10000.
    EXPECT_EQ(ku_support_string2videomode(number.c_str(), 0), 0x10005);
    const std::string number_slash = std::string(30, '0') + "5/RGBA";
    // Here the dropped 32nd character is the slash itself, so RGBA is still the next token.
    EXPECT_EQ(ku_support_string2videomode(number_slash.c_str(), 0), 0x10005);
    const std::string then_empty = std::string(30, '0') + "5//RGBA";
    // The first slash is dropped and the second is met at the start of the next token, which is
    // then empty and refused.
    EXPECT_EQ(ku_support_string2videomode(then_empty.c_str(), 0), -1);
}

struct TokenCase {
    const char *token;
    // The mask of the bits the token owns; value must lie inside it. The sample format mask
    // 0x3B000000 leaves out bit 26, which belongs to 16 and 32, and bit 30, which belongs to FRAME
    // and FIELD. That is why 10BLALEV2/16 can combine to 0x2D000000. A value of 0 means the token
    // only clears its field.
    uint32_t field;
    uint32_t value;
};

// Every attribute token with its field, as the mode word shows it.
constexpr TokenCase attribute_tokens[] = {
    {"8B", 0x3B000000, 0},
    {"10B", 0x3B000000, 0x02000000},
    {"10BRALE", 0x3B000000, 0x02000000},
    {"10BDPX", 0x3B000000, 0x03000000},
    {"10BLABE", 0x3B000000, 0x03000000},
    {"10BZOR", 0x3B000000, 0x01000000},
    {"10BLALE", 0x3B000000, 0x0B000000},
    {"10BRABE", 0x3B000000, 0x20000000},
    {"10BRALEV2", 0x3B000000, 0x23000000},
    {"10BLABEV2", 0x3B000000, 0x28000000},
    {"10BLALEV2", 0x3B000000, 0x29000000},
    {"10BRABEV2", 0x3B000000, 0x2A000000},
    {"12B", 0x3B000000, 0x08000000},
    {"12BDPX", 0x3B000000, 0x21000000},
    {"12BDPXLE", 0x3B000000, 0x2B000000},
    {"16BBE", 0x3B000000, 0x0A000000},
    {"16BLE", 0x3B000000, 0x09000000},
    {"16B", 0x3B000000, 0x09000000},
    {"YUV422", 0x1F0000, 0},
    {"YUV422_UYVY", 0x1F0000, 0},
    {"RGBA", 0x1F0000, 0x10000},
    {"LUMA", 0x1F0000, 0x20000},
    {"MONO", 0x1F0000, 0x20000},
    {"CHROMA", 0x1F0000, 0x30000},
    {"BGR", 0x1F0000, 0x40000},
    {"YUV422A", 0x1F0000, 0x50000},
    {"YUV444", 0x1F0000, 0x60000},
    {"YUV444A", 0x1F0000, 0x70000},
    {"YUV420", 0x1F0000, 0x80000},
    {"RGB", 0x1F0000, 0xB0000},
    {"BGRA", 0x1F0000, 0xC0000},
    {"YUV422_YUYV", 0x1F0000, 0xD0000},
    {"YUYV", 0x1F0000, 0xD0000},
    {"ARGB", 0x1F0000, 0xE0000},
    {"ABGR", 0x1F0000, 0xF0000},
    {"ALPHA", 0x1F0000, 0x100000},
    {"ALPHA_422A", 0x1F0000, 0x110000},
    {"ALPHA_444A", 0x1F0000, 0x120000},
    {"ALPHA_A444", 0x1F0000, 0x130000},
    {"BAYER_BGGR", 0x1F0000, 0x140000},
    {"XYZ", 0x1F0000, 0x150000},
    {"YCC", 0x1F0000, 0x160000},
    {"YCC422", 0x1F0000, 0x170000},
    {"YUV444_VYU", 0x1F0000, 0x180000},
    {"BAYER_GBRG", 0x1F0000, 0x1B0000},
    {"BAYER_GRBG", 0x1F0000, 0x1C0000},
    {"BAYER_RGGB", 0x1F0000, 0x1D0000},
    {"NOAUDIO", 0xE00000, 0},
    {"1CH", 0xE00000, 0x400000},
    {"AUDIO1CH", 0xE00000, 0x400000},
    {"2CH", 0xE00000, 0x800000},
    {"AUDIO2CH", 0xE00000, 0x800000},
    {"4CH", 0xE00000, 0xC00000},
    {"AUDIO4CH", 0xE00000, 0xC00000},
    {"6CH", 0xE00000, 0x200000},
    {"AUDIO6CH", 0xE00000, 0x200000},
    {"8CH", 0xE00000, 0x600000},
    {"AUDIO8CH", 0xE00000, 0x600000},
    {"16", 0x4000000, 0x4000000},
    {"32", 0x4000000, 0},
    {"FRAME", 0x40000000, 0x40000000},
    {"FIELD", 0x40000000, 0},
    {"PLANAR", 0x2000, 0x2000},
    {"BOTTOM2TOP", 0x80000000, 0x80000000},
};

// Each token replaces its own field and nothing else, from a word whose
// every other bit is set and from an empty one.
TEST(VideomodeParser, ReplacesTheFieldOfEveryAttributeToken)
{
    for (const TokenCase &t : attribute_tokens) {
        const uint32_t start = 0x7FFF202B; // every attribute bit but bit 31
        // The start word goes in as a decimal number, which sets all its bits at once. RGBA then
        // clears 0x1F0000 and sets 0x10000, giving 0x7FE1202B.
        const std::string full = std::to_string(start) + "/" + t.token;
        EXPECT_EQ(static_cast<uint32_t>(ku_support_string2videomode(full.c_str(), 0)),
                  (start & ~t.field) | t.value)
            << full;
        // From an empty word the result is the value alone, so tokens such as 8B must give 0 and
        // not a refusal.
        const std::string fresh = std::string("x/") + t.token;
        EXPECT_EQ(static_cast<uint32_t>(ku_support_string2videomode(fresh.c_str(), 1)), t.value) << t.token;
    }
}

TEST(VideomodeParser, MatchesTokensExactly)
{
    for (const TokenCase &t : attribute_tokens) {
        std::string lower = t.token;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // "16" and "32" have no letters and stay the same in lower case, so they would be accepted
        // here.
        if (lower != t.token) {
            EXPECT_EQ(ku_support_string2videomode(("x/" + lower).c_str(), 1), -1) << lower;
        }
        EXPECT_EQ(ku_support_string2videomode(("x/" + std::string(t.token) + " ").c_str(), 1), -1) << t.token;
    }
    EXPECT_EQ(ku_support_string2videomode("x/YUV2QT", 1), -1); // a colour name, not a token
}

// Names that begin with a parser word read back as their raster; the
// parser has no rate for these five.
const std::set<std::string> names_without_a_rate = {
    "SMPTE296/100P", "SMPTE296/120P", "SMPTE296/119P", "VESA_1600x1200/30I", "VESA_1600x1200/29I",
};

TEST(VideomodeParser, ReadsBackEveryNameWhoseRasterWordItKnows)
{
    int read_back = 0;
    for (int code = 0; code <= 0x1FFF; ++code) {
        const std::string name = ku_support_videomode2string(code);
        if (name == "?")
            continue;
        const int mode = ku_support_string2videomode(name.c_str(), 0);
        if (mode == code) {
            ++read_back;
            continue;
        }
        // A name that does not give its own code back must be refused; reading it as some other
        // raster is an error.
        EXPECT_EQ(mode, -1) << name;
        // The first word is tried alone to tell an unknown raster from an unknown rate. Names
        // starting with a digit are left out below, since a word like "1980x1152_25I" is read as
        // the number 1980, just as "12abc" is read as 12.
        const std::string word = name.substr(0, name.find('/'));
        if (ku_support_string2videomode(word.c_str(), 0) != -1 &&
            !std::isdigit(static_cast<unsigned char>(word[0]))) {
            EXPECT_TRUE(names_without_a_rate.contains(name)) << name;
        }
    }
    // The other five are those in names_without_a_rate, so a rate added to the parser changes both
    // this count and that set.
    EXPECT_EQ(read_back, 145); // of the 150 names that begin with a parser word
}

// Parser words and what their codes are named; the streamers have no name.
struct WordCase {
    const char *word;
    // The whole mode word the parser gives for the word alone, including its default rate:
    // SMPTE274 means 0x25, which is 29I. The words ending in 10B also carry 0x2000000, which the
    // name does not show. Words may share a code, as NTSCHRC and HD360 share 0x0A.
    uint32_t code;
    const char *name;
};

constexpr WordCase parser_words[] = {
    {"PAL", 0x00, "PAL"},
    {"PAL10B", 0x2000000, "PAL"},
    {"PALHR", 0x02, "PALHR"},
    {"PALHR10B", 0x2000002, "PALHR"},
    {"PAL608", 0x06, "PAL608"},
    {"PALFF", 0x04, "PALFF"},
    {"NTSC", 0x01, "NTSC"},
    {"NTSC10B", 0x2000001, "NTSC"},
    {"NTSCHR", 0x03, "NTSCHR"},
    {"NTSCHR10B", 0x2000003, "NTSCHR"},
    {"NTSCHRC", 0x0A, "HD360"},
    {"NTSCFF", 0x05, "NTSCFF"},
    {"EUREKA", 0x20, "EUREKA"},
    {"HD360", 0x0A, "HD360"},
    {"SMPTE240", 0x24, "SMPTE240/29I"},
    {"SMPTE274", 0x25, "SMPTE274/29I"},
    {"SMPTE274_2560", 0x3D, "SMPTE274_2560/24P"},
    {"SMPTE293", 0x0B, "SMPTE293/59P"},
    {"SMPTE295", 0x27, "SMPTE295/25I"},
    {"SMPTE296", 0x26, "SMPTE296/59P"},
    {"VESA_640x480", 0x5C, "VESA_640x480/72P"},
    {"VESA_800x600", 0x5D, "VESA_800x600/72P"},
    {"VESA_1024x768", 0x5E, "VESA_1024x768/72P"},
    {"VESASDI_1024x768", 0x0E, "VESASDI_1024x768/60P"},
    {"VESA_1280x1024", 0x5F, "VESA_1280x1024/72P"},
    {"VESA_1600x1200", 0x60, "VESA_1600x1200/72P"},
    {"FILM2K", 0x46, "FILM2K_2048x1536/24sF"},
    {"FILM2K_1080", 0x69, "FILM2K_2048x1080/24sF"},
    {"FILM2K_1556", 0x49, "FILM2K_2048x1556/24sF"},
    {"FILM2K_2048x1080", 0x69, "FILM2K_2048x1080/24sF"},
    {"FILM2K_2048x1536", 0x46, "FILM2K_2048x1536/24sF"},
    {"FILM2K_2048x1556", 0x49, "FILM2K_2048x1556/24sF"},
    {"SONY2K_2048x1556", 0x4B, "SONY2K_2048x1556/24sF"},
    {"FILM4K_3996x2160", 0x9B, "FILM4K_3996x2160/24P"},
    {"FILM4K_4096x1716", 0x9A, "FILM4K_4096x1716/24P"},
    {"FILM4K_4096x2160", 0x6F, "FILM4K_4096x2160/24P"},
    {"FILM4K_4096x2304", 0xB7, "FILM4K_4096x2304/24P"},
    {"FILM4K_4096x3112", 0x73, "FILM4K_4096x3112/24P"},
    {"QUADSDI_3840x2160", 0x8B, "QUADSDI_3840x2160/24P"},
    {"QUADSDI_4096x2160", 0x8C, "QUADSDI_4096x2160/24P"},
    {"STREAMER", 0x61, "?"},
    {"STREAMERDF", 0x62, "?"},
    {"STREAMERSD", 0x63, "?"},
    {"TEST", 0x0D, "TEST"},
};

TEST(VideomodeParser, Knows44RasterWords)
{
    // Ties the table to the count in the test's name; a new raster word needs both changed.
    static_assert(std::size(parser_words) == 44);
    for (const WordCase &w : parser_words) {
        const int mode = ku_support_string2videomode(w.word, 0);
        EXPECT_EQ(static_cast<uint32_t>(mode), w.code) << w.word;
        // The parser's own result is passed on, attribute bits included, so this also shows that
        // the two functions agree on the raster part.
        EXPECT_STREQ(ku_support_videomode2string(mode), w.name) << w.word;
    }
}

// Rate tokens of one raster word do not give another's codes.
TEST(VideomodeParser, TakesARateOnlyFromItsOwnList)
{
    EXPECT_EQ(ku_support_string2videomode("PALHR/24I", 0), -1);
    // 0x104B is the code of 24sF, 0x4B, with 0x1000 added for 23sF.
    EXPECT_EQ(ku_support_string2videomode("SONY2K_2048x1556/23sF", 0), 0x104B);
    EXPECT_EQ(ku_support_string2videomode("FILM4K_4096x3112/5sF", 0), 0x74);
    EXPECT_EQ(ku_support_string2videomode("FILM2K/48P", 0), 0x47);
    // The same token is accepted for 4096x2160 and refused for 3840x2160, so the lists of the two
    // QUADSDI words must stay apart.
    EXPECT_EQ(ku_support_string2videomode("QUADSDI_4096x2160/23sF", 0), 0x10B6);
    EXPECT_EQ(ku_support_string2videomode("QUADSDI_3840x2160/23sF", 0), -1);
}

} // namespace
