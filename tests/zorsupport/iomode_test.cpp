/*
 * Checks the conversion between an I/O mode word and its text in both directions. Tables fix what
 * the parser accepts and what the writer produces, and the last test feeds written texts back to
 * the parser and expects the same word. The format number sits in the low byte and the flags above
 * it, so expected values are built by OR-ing the two.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vizovi.h"

namespace {

struct ParseCase {
    const char *text;
    int offset;
    int iomode;
};

// A depth word changes the format instead of setting a flag: "RGB" is 1, but "RGB/12" is 9. It has
// to follow the format directly, so "RGB/HEAD/12" fails. An offset equal to the length reads as
// empty text and gives 0, while one past it, or a negative one, gives -1.
constexpr ParseCase parse_cases[] = {
    {"RGBA/12", 0, 6},
    {"RGB/8", 0, 12},
    {"RGBA/8", 0, 17},
    {"YUV/12", 0, 7},
    {"YUV422A/12", 0, 18},
    {"XYZ/12", 0, 13},
    {"YCC/12", 0, 16},
    {"YUV444/12", 0, 8},
    {"YUV444/8", 0, -1},
    {"YUV444A/12", 0, -1},
    {"YUV422_12/12", 0, -1},
    {"YUV422/HEAD/FULL", 0, 0x30000},
    {"YUV422//HEAD", 0, -1},
    {"yuv422", 0, -1},
    {"", 0, 0},
    {"RGB/12/HEAD/601/CLIP/2SI", 0, 9 | 0x10000 | 0x40000 | 0x1000000 | 0x100},
    {"RGB/HEAD/12", 0, -1},
    {"YCC422/274/FULL", 0, 14 | 0x80000 | 0x20000},
    {"YUV422STEREO/", 0, 10},
    {"RGBA_SHIFT2/2SI/2SI", 0, 6 | 0x100},
    {"xHEAD", 1, 0x10000},
    {"x12", 1, 7},
    {"x8", 1, -1},
    {"x/HEAD", 1, -1},
    {"x", 1, 0},
    {"x", 2, -1},
    {"x", -1, -1},
    {"YUV422/HEAD/FULL/601/274/CLIP/2SI/HEAD", 0, 0x10F0100},
    {"YUV422/HEAD/FULL/601/274/CLIP/2SI/HEAD/junk", 0, 0x10F0100},
};

TEST(IomodeParser, ReadsTheCasesOfItsRules)
{
    for (const ParseCase &c : parse_cases)
        EXPECT_EQ(ku_support_string2iomode(c.text, c.offset), c.iomode) << c.text << " offset " << c.offset;
    // Null is an error, unlike empty text, which gives 0.
    EXPECT_EQ(ku_support_string2iomode(nullptr, 0), -1);
}

struct FormatCase {
    const char *word;
    int format;
};

constexpr FormatCase format_words[] = {
    {"YUV", 0},       {"YUV422", 0},      {"YUV444", 2},    {"RGB", 1},     {"RGBA", 4},
    {"YUV422A", 3},   {"XYZ", 11},        {"YCC", 15},      {"YUV444A", 5}, {"YUV422STEREO", 10},
    {"YUV422_12", 7}, {"YUV422A_12", 18}, {"YUV444_12", 8}, {"RGB_12", 9},  {"RGB_8", 12},
    {"RGBA_8", 17},   {"RGBA_SHIFT2", 6}, {"YCC422", 14},   {"XYZ_12", 13}, {"YCC_12", 16},
};

TEST(IomodeParser, KnowsEveryFormatWord)
{
    for (const FormatCase &f : format_words) {
        EXPECT_EQ(ku_support_string2iomode(f.word, 0), f.format) << f.word;
        EXPECT_EQ(ku_support_string2iomode((std::string(f.word) + "/CLIP").c_str(), 0), f.format | 0x1000000)
            << f.word;
    }
}

struct NameCase {
    int iomode;
    const char *text;
};

// HEAD and FULL share one field, and so do 601 and 274. With both bits of a field set, as in
// 0x30000 or 0xC0000, no word is written for it.
constexpr NameCase name_cases[] = {
    {0, "YUV422"},
    {6, "RGBA_SHIFT2"},
    {10, "YUV422STEREO"},
    {18, "YUV422A/12"},
    {19, "unknown"},
    {0xFF, "unknown"},
    {0x30000, "YUV422"},
    {0xC0000, "YUV422"},
    {7 | 0x10000 | 0x40000 | 0x1000000 | 0x100, "YUV422/12/HEAD/601/CLIP/2SI"},
    {10 | 0x20000 | 0x80000 | 0x1000000 | 0x100, "YUV422STEREO/FULL/274/CLIP/2SI"},
    {0x300 | 1, "RGB/2SI"},
    {0x7E000000 | 12, "RGB/8"},
};

TEST(IomodeNames, WriteFormatThenFlagWords)
{
    for (const NameCase &c : name_cases) {
        // Exactly the longest text, 30 characters, and its terminator. The size 0 passed below
        // sets no bound.
        std::array<char, 31> text;
        EXPECT_EQ(ku_support_iomode2string(c.iomode, text.data(), 0), text.data());
        EXPECT_STREQ(text.data(), c.text) << std::hex << c.iomode;
    }
    EXPECT_STREQ(ku_support_iomode2string_mode(7), "YUV422/12");
    // 0x10011 is format 17 with the HEAD flag, which this variant leaves out.
    EXPECT_STREQ(ku_support_iomode2string_mode(0x10011), "RGBA/8");
    EXPECT_STREQ(ku_support_iomode2string_mode(19), "unknown");
}

// Every format with every combination of flag fields that have words.
TEST(IomodeNames, ReadBackAsTheSameWord)
{
    for (int format = 0; format <= 18; ++format) {
        // The value 3 is left out of both fields because it has no word and could not be read
        // back.
        for (int range = 0; range < 3; ++range) {
            for (int matrix = 0; matrix < 3; ++matrix) {
                for (int flags : {0, 0x100, 0x1000000, 0x1000100}) {
                    const int iomode = format | range << 16 | matrix << 18 | flags;
                    std::array<char, 31> text;
                    ku_support_iomode2string(iomode, text.data(), static_cast<int>(text.size()));
                    EXPECT_EQ(ku_support_string2iomode(text.data(), 0), iomode) << text.data();
                }
            }
        }
    }
}

} // namespace
