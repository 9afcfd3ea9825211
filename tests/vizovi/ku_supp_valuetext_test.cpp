/*
 * Checks the label, colour-format and error-text lookups against tables of inputs and expected
 * results. The label tests pass a null handle, so the text has to come from the code and value
 * alone. The tables mix listed inputs with unlisted ones, negative codes and values with extra
 * high bits, which pins down both the fallback result and how much of a value counts. The loops
 * use non-fatal expectations that print the failing input, so one wrong entry does not hide the
 * others.
 */
#include <gtest/gtest.h>

#include "vizovi.h"

namespace {

// One lookup and the text it must give. The code is an option number in the first table and a
// query number in the second; the two number ranges overlap, so 180 has unrelated texts in each.
struct LabelCase {
    int code;
    int value;
    const char *label;
};

// The bits that count differ by option. Option 23 reads 0x105 as 5, and 202 reads 0x305 as 5, but
// 205 finds nothing for 0x104 although 4 is listed. Option 220 ignores the top byte, so 0x7F020003
// gives the text of 0x20003, and 226 reads 0x10201 as 0x201.
constexpr LabelCase option_cases[] = {
    {23, 0, "YUV422"},
    {23, 5, "YUV444A"},
    {23, 0x105, "YUV444A"},
    {23, 6, "?"},
    {23, 10, "YUV422/STEREO"},
    {23, 18, "YUV422A/12"},
    {23, 19, "?"},
    {23, 0x7FFFFF11, "RGBA/8"},
    {31, 0, "sdi"},
    {31, 1, "analog"},
    {31, 2, "sdi2"},
    {31, 3, "dvi"},
    {31, 4, "sdi3"},
    {31, 0x105, "?"},
    {96, 0, "default"},
    {96, 1, "swapped"},
    {96, 2, "mirror"},
    {96, 3, "?"},
    {180, 0, "dvi8"},
    {180, 1, "dvi12"},
    {180, 2, "dvi16"},
    {180, 0x10, "dvi8 stereo"},
    {180, 0x11, "dvi12 stereo"},
    {180, 0x12, "dvi16 stereo"},
    {180, 3, "?"},
    {180, 0x13, "?"},
    {202, 0, "sdi"},
    {202, 1, "dvi"},
    {202, 2, "hdmi"},
    {202, 3, "dp"},
    {202, 4, "default"},
    {202, 5, "off"},
    {202, 0x305, "off"},
    {202, 6, "?"},
    {205, 0, "?"},
    {205, 1, "1.5GBit"},
    {205, 2, "3GBit/A"},
    {205, 3, "3GBit/B"},
    {205, 4, "SDTV"},
    {205, 0x104, "?"},
    {209, 0, "default"},
    {209, 1, "head"},
    {209, 2, "full"},
    {209, 3, "?"},
    {220, 0, "default"},
    {220, 0x10000, "3dsource"},
    {220, 0x10001, "3dsource leftright"},
    {220, 0x10002, "3dsource topbottom"},
    {220, 0x10003, "3dsource interlace"},
    {220, 0x20000, "3dstream"},
    {220, 0x20001, "3dstream framepacking"},
    {220, 0x20002, "3dstream leftright"},
    {220, 0x20003, "3dstream topbottom"},
    {220, 0x7F020003, "3dstream topbottom"},
    {220, 0x10004, "?"},
    {226, 0x000, "RGB 8B"},
    {226, 0x100, "YUV422 8B"},
    {226, 0x200, "YUV444 8B"},
    {226, 0x001, "RGB 10B"},
    {226, 0x101, "YUV422 10B"},
    {226, 0x201, "YUV444 10B"},
    {226, 0x002, "RGB 12B"},
    {226, 0x102, "YUV422 12B"},
    {226, 0x202, "YUV444 12B"},
    {226, 0x301, "?"},
    {226, 0x003, "?"},
    {226, 0x10201, "YUV444 10B"},
    {0, 0, "?"},
    {24, 0, "?"},
    {-1, 0, "?"},
};

TEST(OptionValueLabels, LabelEveryListedValue)
{
    for (const LabelCase &c : option_cases) {
        EXPECT_STREQ(ku_option_value2string(nullptr, c.code, c.value), c.label)
            << "option " << c.code << " value 0x" << std::hex << c.value;
    }
}

// Query 121 gives a fixed name whatever the value, here 12345, while 191 labels the value itself.
// It ignores the low byte, so 0x1FF reads as 0x100 and 0x3AB as 0x300, but 0x10100 must not be
// taken for 0x100.
constexpr LabelCase query_cases[] = {
    {1, 0, "Vizovi"},
    {2, 0, "Driver"},
    {13, 28, "Belmar2"},
    {13, 30, "Unknown card"},
    {14, 3, "dvi"},
    {14, 9, "?"},
    {48, 0x104, "RGBA"},
    {182, 12, "RGB/8"},
    {87, 0, "Temperature"},
    {90, 2, "mirror"},
    {121, 12345, "1.5V"},
    {122, 0, "2.5V"},
    {123, 0, "3.3V"},
    {124, 0, "5.0V"},
    {125, 0, "12.0V"},
    {141, 0, "Fanspeed"},
    {171, 0, "1.2V"},
    {172, 0, "1.8V"},
    {173, 0, "2.3V"},
    {180, 0, "1.0V"},
    {191, 0x00, "NOP"},
    {191, 0x1FF, "MONITORCONNECT"},
    {191, 0x200, "MONITORDISCONNECT"},
    {191, 0x3AB, "INPUTDETECT"},
    {191, 0x400, "?"},
    {191, 0x10100, "?"},
    {198, 0, "0.9V"},
    {199, 0, "2.0V"},
    {200, 0, "Dipswitch"},
    {201, 0, "?"},
    {201, 28, "?"},
    {0, 0, "?"},
    {3, 0, "?"},
    {126, 0, "?"},
    {-1, 0, "?"},
};

TEST(QueryValueLabels, LabelEveryListedQuery)
{
    for (const LabelCase &c : query_cases) {
        EXPECT_STREQ(ku_query_value2string(nullptr, c.code, c.value), c.label)
            << "query " << c.code << " value 0x" << std::hex << c.value;
    }
}

struct ColourFormatCase {
    int from;
    int to;
};

// Formats without a colour mode of their own, including -1 and 1000, fall back to 2.
constexpr ColourFormatCase format_to_colormode[] = {
    {0, 2},   {1, 4},   {2, 0},   {3, 2},   {4, 1},   {5, 5},   {6, 7},   {7, 8},   {8, 16},  {9, 9},
    {10, 2},  {11, 2},  {12, 2},  {13, 2},  {14, 2},  {15, 12}, {16, 13}, {17, 14}, {18, 15}, {19, 17},
    {20, 18}, {21, 27}, {22, 19}, {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 2},  {-1, 2},  {1000, 2},
};

// The fallback in this direction is 0, not 2.
constexpr ColourFormatCase colormode_to_format[] = {
    {0, 2},  {1, 4},  {2, 0},   {3, 0},   {4, 1},   {5, 5},   {6, 3},   {7, 6},   {8, 7},   {9, 9},
    {10, 0}, {11, 0}, {12, 15}, {13, 16}, {14, 17}, {15, 18}, {16, 8},  {17, 19}, {18, 20}, {19, 22},
    {20, 0}, {21, 0}, {22, 0},  {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 21}, {28, 0},  {-1, 0},
};

TEST(ColourFormats, MapEveryCodeBothWays)
{
    for (const ColourFormatCase &c : format_to_colormode)
        EXPECT_EQ(ox_format_to_colormode(c.from), c.to) << "format " << c.from;
    for (const ColourFormatCase &c : colormode_to_format)
        EXPECT_EQ(ox_colormode_to_format(c.from), c.to) << "colour mode " << c.from;
    // Colour mode 6 becomes format 3, and format 3 becomes colour mode 2, so the mappings are not
    // inverses and a round trip can change the mode.
    EXPECT_EQ(ox_format_to_colormode(ox_colormode_to_format(6)), 2);
}

TEST(VtrErrors, ReadAsTheErrorTexts)
{
    for (int code : {-1, 0, 1, 94, 97, 101, 102, 140, 253, 1000})
        EXPECT_STREQ(ku_vtrerror(nullptr, code), ku_geterrortext(code)) << code;
    // The loop only shows that both functions agree; this literal also fixes what one of the texts
    // says.
    EXPECT_STREQ(ku_vtrerror(nullptr, 102), "KU_ERROR_VTR_NOTCHANGE. Timecode did not change during edit.");
}

} // namespace
