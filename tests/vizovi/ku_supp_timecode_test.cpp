/*
 * Checks the conversion between 32-bit timecode words and their text in both directions, without a
 * board: each call passes a null handle. A word holds hours, minutes, seconds and frames in one
 * byte each, from the top down, with a decimal digit in each half byte; some spare bits show as
 * marks in the text. Tables drive the writing and the reading separately, and a last test sends
 * words through both and expects them back unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "vizovi.h"

namespace {

struct TextCase {
    uint32_t timecode;
    const char *text;
};

// Bit 6 turns the last separator into a dot, and bit 15 or bit 31 adds the star; bits 7, 23 and 30
// leave no trace. In 0x2359D969, 0xD9 is 59 seconds plus bit 15 and 0x69 is 29 frames plus bit 6.
// Digits are not checked: 0x1A is written as "1a".
constexpr TextCase text_cases[] = {
    {0x10203040, "10:20:30.00"},  {0x01000211, "01:00:02:11"},
    {0x81000211, "01:00:02:11*"}, {0x00000000, "00:00:00:00"},
    {0x00008000, "00:00:00:00*"}, {0x40800080, "00:00:00:00"}, // bits 7, 23 and 30
    {0x23595929, "23:59:59:29"},  {0x23595969, "23:59:59.29"},
    {0x2359D969, "23:59:59.29*"}, {0xFFFFFFFF, "3f:7f:7f.3f*"},
    {0x0000001A, "00:00:00:1a"},
};

TEST(Timecode, WritesTheTextOfAWord)
{
    for (const TextCase &c : text_cases) {
        // Eleven characters, a possible star and the terminator.
        std::array<char, 13> text;
        text.fill('#');
        EXPECT_EQ(ku_tc2asc(nullptr, static_cast<int>(c.timecode), text.data(), 0), KU_OK);
        EXPECT_STREQ(text.data(), c.text) << std::hex << c.timecode;
    }
}

// A positive length bounds the text; 0 or less means the 13 bytes it needs.
TEST(Timecode, KeepsTheTextWithinAPositiveLength)
{
    const std::string full = "01:00:02:11*";
    for (int len : {1, 2, 6, 12, 13, 64}) {
        std::array<char, 32> text;
        text.fill('#');
        EXPECT_EQ(ku_tc2asc(nullptr, static_cast<int>(0x81000211), text.data(), len), KU_OK);
        // The terminator counts towards the length: 6 keeps "01:00", 1 leaves an empty text, and
        // 13 or more keeps all 12 characters.
        const std::size_t kept = std::min(full.size(), static_cast<std::size_t>(len) - 1);
        EXPECT_EQ(std::string(text.data()), full.substr(0, kept)) << len;
        // The byte after the terminator must still hold the fill, so nothing is written beyond the
        // end of the text.
        EXPECT_EQ(text[kept + 1], '#') << len;
    }
    std::array<char, 32> text;
    text.fill('#');
    EXPECT_EQ(ku_tc2asc(nullptr, static_cast<int>(0x81000211), text.data(), -5), KU_OK);
    EXPECT_EQ(std::string(text.data()), full);
    EXPECT_EQ(text[13], '#');
    EXPECT_EQ(ku_tc2asc(nullptr, 0, nullptr, 13), KU_ERROR_PARAMETER);
}

struct ReadCase {
    const char *text;
    uint32_t timecode;
};

// With separators, groups fill from the hours down and keep their first two digits, so "12345:6"
// is 12 and 06; a fifth group is ignored. Without them, up to eight digits are read as one
// right-aligned number: "1000" is 0x00001000. Letters are passed over in "a1b:c2d", but in a text
// without separators they end the number, so "4x2" gives 4 and "x42" gives 0.
constexpr ReadCase read_cases[] = {
    {"1:2:3:4", 0x01020304},
    {"10:00:00:00", 0x10000000},
    {"10000000", 0x10000000},
    {"1000", 0x00001000},
    {"1:2:3:4:5", 0x01020304},
    {"12345:6", 0x12060000},
    {"", 0},
    {"-1000000", 0x01000000},
    {"123456789", 0x12345678},
    {"99:99:99:99", 0x99999999},
    {"1;2", 0x01020000},
    {"1.2+3", 0x01020300},
    {"::::7", 0},
    {":::7", 0x00000007},
    {"a1b:c2d", 0x01020000},
    {"  42", 0x00000042},
    {"+42", 0x00420000}, // "+" separates groups; it is no sign here
    {"-42", 0x00000042},
    {"4x2", 0x00000004},
    {"x42", 0},
    {"23:59:59.29", 0x23595929},
    {"99999999", 0x99999999},
    {"12:345678", 0x12340000},
};

TEST(Timecode, ReadsTextWithAndWithoutSeparators)
{
    for (const ReadCase &c : read_cases) {
        // Filled beforehand, so texts that yield 0, such as the empty one, must really store it.
        int tc = 0x5A5A5A5A;
        EXPECT_EQ(ku_asc2tc(nullptr, c.text, &tc), KU_OK);
        EXPECT_EQ(static_cast<uint32_t>(tc), c.timecode) << c.text;
    }
}

TEST(Timecode, ReadsWithoutAPlaceToStore)
{
    EXPECT_EQ(ku_asc2tc(nullptr, "01:02:03:04", nullptr), KU_OK);
    int tc = 7;
    EXPECT_EQ(ku_asc2tc(nullptr, nullptr, &tc), KU_ERROR_PARAMETER);
    EXPECT_EQ(tc, 7);
}

// Valid words without marks read back from their text.
TEST(Timecode, ReadsBackWhatItWrites)
{
    // These words leave the mark bits 6, 15 and 31 and the ignored bits 7, 23 and 30 clear; a word
    // with one of them set would not survive the trip, since the text reads back as digits only.
    for (uint32_t hours : {0x00u, 0x09u, 0x10u, 0x23u, 0x39u}) {
        for (uint32_t rest : {0x000000u, 0x595929u, 0x301504u, 0x000100u}) {
            const uint32_t tc = hours << 24 | rest;
            std::array<char, 13> text;
            ku_tc2asc(nullptr, static_cast<int>(tc), text.data(), static_cast<int>(text.size()));
            int back = 0;
            ku_asc2tc(nullptr, text.data(), &back);
            EXPECT_EQ(static_cast<uint32_t>(back), tc) << text.data();
        }
    }
}

} // namespace
