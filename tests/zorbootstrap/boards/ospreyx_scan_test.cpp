/*
 * Checks three scanners against tables of inputs and expected results: dotted version text, short
 * version text with one character per field, and a date with slashes inside an image. Both version
 * scanners return the same packed word, so they share ScanCase. Each date case is first turned by
 * image() into a heap buffer of exactly the stated size, so the scanner is tested on its bounds as
 * well as on its arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "builtin_images.h"
#include "ospreyx.h"

namespace {

struct ScanCase {
    const char *text;
    unsigned int word;
};

// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase; without it a failure would show the raw bytes of the struct.
void PrintTo(const ScanCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

} // namespace

class ScanVersion : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanVersion, PacksMajorMinorPatchFix)
{
    EXPECT_EQ(ospreyx_scan_version(GetParam().text), GetParam().word) << GetParam().text;
}

// Scanning keeps the fields read before the first one that is no number: "2.6.x.1" gives 2 and 6
// alone, and a leading 'v' leaves nothing. A fifth field is ignored. 300 is 0x12C, so as major it
// leaves 0x2C; as fix its upper bits fall off the top of the word.
INSTANTIATE_TEST_SUITE_P(Strings, ScanVersion,
                         testing::Values(ScanCase{"", 0u}, ScanCase{"abc", 0u}, ScanCase{"v2.6.22.1", 0u},
                                         ScanCase{".1.2", 0u}, ScanCase{"2.2.0.1", 0x01020200u},
                                         ScanCase{"2.6.22.1", 0x01020616u}, ScanCase{"1.4.3.1", 0x01010403u},
                                         ScanCase{"2.6", 0x00020600u}, ScanCase{"7", 0x00070000u},
                                         ScanCase{"2.6.x.1", 0x00020600u}, ScanCase{"1.2.3.4.5", 0x04010203u},
                                         // Major, minor and patch keep their low eight bits; fix is not cut.
                                         ScanCase{"300.1.1.1", 0x012C0101u},
                                         ScanCase{"1.2.3.300", 0x2C010203u},
                                         ScanCase{"-1.0.0.0", 0x00FF0000u},
                                         ScanCase{" 2.6.22.1", 0x01020616u}));

class ScanJedecVersion : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanJedecVersion, TakesOneCharacterPerField)
{
    EXPECT_EQ(jedec_scan_version(GetParam().text), GetParam().word) << GetParam().text;
}

// The characters fill major, minor, patch and fix in that order, so "1234" becomes 0x04010203 and
// "288" becomes 2.8.8 with fix 0. Five characters are one too many and give 0.
INSTANTIATE_TEST_SUITE_P(Strings, ScanJedecVersion,
                         testing::Values(ScanCase{"", 0u}, ScanCase{"12345", 0u}, ScanCase{"7", 0x00070000u},
                                         ScanCase{"1234", 0x04010203u}, ScanCase{"288", 0x00020808u},
                                         ScanCase{"129", 0x00010209u}, ScanCase{"30", 0x00030000u},
                                         // Not checked for digits: 'A' is 17, '/' wraps to 255.
                                         ScanCase{"A", 0x00110000u}, ScanCase{"/", 0x00FF0000u}));

namespace {

// An image of exactly `size` bytes on the heap, so that a read past its end
// is caught by the address sanitizer.
std::unique_ptr<unsigned char[]> image(size_t size, size_t at, const std::string &date)
{
    auto p = std::make_unique<unsigned char[]>(size);
    std::memset(p.get(), 'x', size);
    // Only the part of the date that fits is copied: with size 9 the last digit is cut off. An
    // offset equal to the size leaves pure filler, which has no slash that could pass for part of
    // a date.
    if (at < size)
        std::memcpy(p.get() + at, date.data(), std::min(date.size(), size - at));
    return p;
}

struct DateCase {
    const char *what;
    size_t size;
    size_t at;
    std::string date;
    int expect;
};

void PrintTo(const DateCase &c, std::ostream *os) { *os << c.what; }

} // namespace

class ScanDate : public testing::TestWithParam<DateCase> {};

TEST_P(ScanDate, FindsTheFirstDateWithinTheHeader)
{
    const DateCase &c = GetParam();
    auto p = image(c.size, c.at, c.date);
    EXPECT_EQ(ospreyx_scan_date(p.get(), c.size), c.expect) << c.what;
}

// A date may start at offsets 0 to 255, even where a later one would still fit. The eight digit
// places together weigh 11111111, so zero bytes, each counting 0 - 48, give -48 * 11111111 =
// -533333328. That case needs the explicit length 10, because a plain literal would end at its
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Images, ScanDate,
    testing::Values(DateCase{"at the start", 266, 0, "2016/09/05", 20160905},
                    DateCase{"inside the header", 1000, 61, "2016/09/05", 20160905},
                    DateCase{"at the last place it may start", 266, 255, "2016/09/05", 20160905},
                    DateCase{"one place too late", 1000, 256, "2016/09/05", 0},
                    DateCase{"no slashes three apart", 266, 10, "2016/09-05", 0},
                    DateCase{"none at all", 266, 266, "", 0},
                    DateCase{"the first of two", 300, 20, "1999/12/31 2016/09/05", 19991231},
                    DateCase{"not checked for digits", 266, 0, "0000/00/0:", 10},
                    DateCase{"bytes below the digits count negative", 266, 0,
                             std::string("\0\0\0\0/\0\0/\0\0", 10), -533333328},
                    // 207 * 11111111 is beyond int: taken modulo 2^32.
                    DateCase{"bytes far above the digits wrap around", 266, 0,
                             "\xFF\xFF\xFF\xFF/\xFF\xFF/\xFF\xFF", -1994967319},
                    DateCase{"exactly the date", 10, 0, "2016/09/05", 20160905},
                    DateCase{"image ends inside the date", 9, 0, "2016/09/05", 0},
                    DateCase{"image ends before the slashes", 6, 0, "2016/09/05", 0},
                    DateCase{"empty image", 0, 0, "", 0}));

// The rule looks at 266 bytes at most: a longer size given with a buffer of
// exactly that many bytes must not make it read further.
TEST(ScanDateWindow, ReadsNoFurtherThanTheHeaderWhateverTheSize)
{
    // Filler without a date keeps the scan from ending early at a match, so it runs through its
    // whole window.
    auto p = image(266, 0, "");
    EXPECT_EQ(ospreyx_scan_date(p.get(), 1u << 20), 0);
}

TEST(ScanDateBuiltIn, ReadsTheBuildDateOfTheFpgaImage)
{
    EXPECT_EQ(ospreyx_scan_date(fw_ic1_top_2_6_22_1_bit_start,
                                fw_image_size(fw_ic1_top_2_6_22_1_bit_start, fw_ic1_top_2_6_22_1_bit_end)),
              20160905);
}
