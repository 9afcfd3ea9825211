/*
 * Checks the firmware images linked into the program against a table of known sizes and
 * properties. The parameterized tests take one table row at a time: they compare the embedded
 * bytes with the expected size, then with a fresh in-process build, and finally hand them to the
 * structure check for their kind. Two plain tests cover the generator's own list and its
 * repeatability.
 */
#include <gtest/gtest.h>

#include <variant>

#include "../support/test_names.h"
#include "builtin_images.h"
#include "fwgen.h"
#include "image_checks.h"

namespace {

struct BuiltinCase {
    const char *file;
    const unsigned char *start;
    const unsigned char *end;
    size_t size;
    // The type held here selects the structure check, so a row needs no separate kind field.
    std::variant<BitExpect, JedExpect, PlxExpect> expect;
};

// The fuse rows pack into the converted sizes the CPLD programmer gets
// (expect_jedec checks 16 bytes per row).
static_assert(6929 * 16 == 110864 && 6869 * 16 == 109904);

const BuiltinCase builtin_cases[] = {
    {"ic1_top_2_6_22_1.bit", fw_ic1_top_2_6_22_1_bit_start, fw_ic1_top_2_6_22_1_bit_end, 28734918,
     BitExpect{0x01020616, 20160905}},
    {"ironwood_288.jed", fw_ironwood_288_jed_start, fw_ironwood_288_jed_end, 1471776,
     JedExpect{0x00020808, 332, 6929}},
    {"sdi3g_129.jed", fw_sdi3g_129_jed_start, fw_sdi3g_129_jed_end, 1467843,
     JedExpect{0x00010209, 256, 6869}},
    {"plx_1_4_3_1.bin", fw_plx_1_4_3_1_bin_start, fw_plx_1_4_3_1_bin_end, 1288, PlxExpect{0x01010403, 214}},
    {"plx_2_2_0_1.bin", fw_plx_2_2_0_1_bin_start, fw_plx_2_2_0_1_bin_end, 70, PlxExpect{0x01020200, 11}},
};

// GoogleTest finds this by argument type and prints the file name instead of the raw bytes of the
// row.
void PrintTo(const BuiltinCase &c, std::ostream *os) { *os << c.file; }

class BuiltinImage : public testing::TestWithParam<BuiltinCase> {
protected:
    Bytes embedded() const { return {GetParam().start, fw_image_size(GetParam().start, GetParam().end)}; }
};

TEST_P(BuiltinImage, IsEmbeddedWithItsExactSize) { EXPECT_EQ(embedded().size(), GetParam().size); }

TEST_P(BuiltinImage, EqualsWhatTheGeneratorMakesInProcess)
{
    std::vector<uint8_t> made = zorfwgen::make_builtin(GetParam().file);
    // Equal sizes must be settled first, since the comparison below reads as many embedded bytes
    // as were made.
    ASSERT_EQ(made.size(), embedded().size());
    EXPECT_TRUE(std::equal(made.begin(), made.end(), embedded().begin()))
        << "the build-time tool and the library disagree";
}

TEST_P(BuiltinImage, HasTheStructureItsChipExpects)
{
    std::visit(
        [this](const auto &want) {
            using T = std::decay_t<decltype(want)>;
            // The choice is made at compile time, so each branch is compiled only for its own
            // expectation type.
            if constexpr (std::is_same_v<T, BitExpect>)
                expect_bitstream(embedded(), want);
            else if constexpr (std::is_same_v<T, JedExpect>)
                expect_jedec(embedded(), want);
            else
                expect_plx(embedded(), want);
        },
        GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Five, BuiltinImage, testing::ValuesIn(builtin_cases),
                         [](const testing::TestParamInfo<BuiltinCase> &param) {
                             // Dots are not allowed in GoogleTest parameter names, so the raw file
                             // name cannot serve.
                             return zor::test_names::test_name(param.param.file);
                         });

TEST(BuiltinImages, AreListedByFileNameAndNoOthersExist)
{
    std::vector<std::string_view> files = zorfwgen::builtin_image_files();
    // A mismatch must stop the test here, or the loop could index past the table.
    ASSERT_EQ(files.size(), std::size(builtin_cases));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i], builtin_cases[i].file);
    // The name differs from a real one only in its last version number, so a near match must not
    // be accepted.
    EXPECT_TRUE(zorfwgen::make_builtin("ic1_top_2_6_22_2.bit").empty());
}

TEST(BuiltinImages, ComeOutTheSameOnEveryRun)
{
    std::vector<zorfwgen::BuiltinImage> first = zorfwgen::builtin_images();
    std::vector<zorfwgen::BuiltinImage> second = zorfwgen::builtin_images();
    ASSERT_EQ(first.size(), 5u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].file, second[i].file);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].file;
    }
}

} // namespace
