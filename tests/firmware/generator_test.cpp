/*
 * Tests the firmware generator on descriptions other than the built-in ones. Tables of valid
 * descriptions are built, passed to the structure checks and built again to show that the bytes
 * repeat; invalid ones must give both a reason and an empty image. The version parsers are tested
 * directly. A last group runs the command-line tool through the shell and compares the file it
 * writes with the library's result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../support/read_file.h"
#include "fwgen.h"
#include "image_checks.h"

namespace {

// Images of other versions and sizes, as tests and virtual boards with
// older firmware ask for them.
struct BitCase {
    // The size is that of the whole image in bytes, header included.
    zorfwgen::BitstreamDesc desc;
    unsigned date;
};
// Each size leaves a remainder of 2 when divided by 4, which the structure check needs for whole
// words after the sync word. The last one is the built-in size plus seven frames of 101 four-byte
// words.
const BitCase bit_cases[] = {
    {{0x06020500, 1000002, "2015/03/02", "09:00:00"}, 20150302},
    {{0x01020616, 4098, "2016/09/05", "14:05:31"}, 20160905},
    {{0xFFFFFFFF, 28734918 + 4 * 101 * 7, "1999/12/31", "23:59:59"}, 19991231},
};

TEST(GeneratedBitstream, HasTheStructureOfTheBuiltinOneAtAnyVersionAndSize)
{
    for (const BitCase &c : bit_cases) {
        // The failing expectation usually sits in the shared check, so the trace is what tells
        // which case it came from.
        SCOPED_TRACE(c.desc.size);
        std::vector<uint8_t> image = zorfwgen::make_bitstream(c.desc);
        ASSERT_EQ(image.size(), c.desc.size);
        expect_bitstream(image, {c.desc.version, c.date});
        EXPECT_TRUE(image == zorfwgen::make_bitstream(c.desc)) << "same description, same bytes";
    }
}

struct JedCase {
    zorfwgen::JedecDesc desc;
    uint32_t version;
};
// The first three digits fill the lower three bytes from the left and a fourth goes to the top
// byte: "1234" is 0x04010203. Missing digits stay zero, so "9" is 0x00090000. A size of 0 leaves
// the length to the generator.
const JedCase jed_cases[] = {
    {{"287", 332, 6929, 0, "ironwood"}, 0x00020807},
    {{"287", 256, 100, 0, "sdi3g"}, 0x00020807},
    {{"1234", 332, 10, 20000, "ironwood"}, 0x04010203},
    {{"9", 256, 1, 0, "x"}, 0x00090000},
};

TEST(GeneratedJedec, HasTheStructureOfTheBuiltinOnesAtAnyVersionAndRowCount)
{
    for (const JedCase &c : jed_cases) {
        SCOPED_TRACE(c.desc.version + " " + std::to_string(c.desc.rows));
        std::vector<uint8_t> image = zorfwgen::make_jedec(c.desc);
        ASSERT_FALSE(image.empty());
        // With size 0 there is no requested length to compare.
        if (c.desc.size != 0) {
            EXPECT_EQ(image.size(), c.desc.size);
        }
        expect_jedec(image, {c.version, c.desc.package, c.desc.rows});
        EXPECT_TRUE(image == zorfwgen::make_jedec(c.desc));
    }
}

TEST(GeneratedJedec, ReachesEveryRequestedSizeExactly)
{
    zorfwgen::JedecDesc desc{"288", 332, 20, 0, "ironwood"};
    // The size is still 0 here, so this is the length the generator picks by itself, and the range
    // below is measured from it.
    size_t natural = zorfwgen::make_jedec(desc).size();
    // One user-flash row is 130 bytes; every remainder must be padded.
    for (size_t size = natural - 16 * 130 + 137; size < natural - 16 * 130 + 137 + 262; ++size) {
        // The 262 consecutive sizes span two rows of 130 bytes and two bytes more, so every
        // remainder of a row occurs at least twice.
        desc.size = size;
        ASSERT_EQ(zorfwgen::make_jedec(desc).size(), size);
    }
    // This is one byte less than the smallest size the loop has just built.
    desc.size = natural - 16 * 130 + 136;
    EXPECT_TRUE(zorfwgen::make_jedec(desc).empty()) << "no room for one user-flash row and the padding";
}

struct PlxCase {
    zorfwgen::PlxDesc desc;
};
// The count is in bytes, six to an entry: 60 gives ten entries, 6 leaves only the version entry,
// and 32760 gives 5460.
const PlxCase plx_cases[] = {
    {{0x01010402, 60}},
    {{0x01010402, 6}},
    {{0x00000000, 32760}},
};

TEST(GeneratedPlx, HasTheVersionEntryAmongPlausibleOnesAtAnyCount)
{
    for (const PlxCase &c : plx_cases) {
        SCOPED_TRACE(c.desc.count);
        std::vector<uint8_t> image = zorfwgen::make_plx(c.desc);
        // The four extra bytes are the header in front of the entries.
        ASSERT_EQ(image.size(), c.desc.count + 4);
        expect_plx(image, {c.desc.version, c.desc.count / 6});
        EXPECT_TRUE(image == zorfwgen::make_plx(c.desc));
    }
}

TEST(Generator, RefusesDescriptionsItCannotBuild)
{
    // 28734920 is a multiple of 4 and so breaks the word alignment. 1002 has the accepted
    // remainder of 2 and is refused all the same. The others have a wrong separator or a month of
    // one digit.
    const zorfwgen::BitstreamDesc bad_bits[] = {
        {0x01020616, 28734920, "2016/09/05", "14:05:31"}, {0x01020616, 1002, "2016/09/05", "14:05:31"},
        {0x01020616, 4098, "2016-09-05", "14:05:31"},     {0x01020616, 4098, "2016/9/05", "14:05:31"},
        {0x01020616, 4098, "2016/09/05", "14.05.31"},
    };
    for (const auto &s : bad_bits) {
        EXPECT_NE(zorfwgen::invalid_reason(s), "") << s.size << " " << s.date << " " << s.time;
        EXPECT_TRUE(zorfwgen::make_bitstream(s).empty());
    }
    // The versions are empty, too long or not all digits; then come an unknown package and row
    // counts of none and too many. A size of 100 cannot hold even one 130-byte row, and a "*" in
    // the design name would end a JEDEC field early.
    const zorfwgen::JedecDesc bad_jeds[] = {
        {"", 332, 10, 0, "d"},      {"12345", 332, 10, 0, "d"}, {"2a8", 332, 10, 0, "d"},
        {"288", 324, 10, 0, "d"},   {"288", 332, 0, 0, "d"},    {"288", 332, 80000, 0, "d"},
        {"288", 332, 10, 100, "d"}, {"288", 332, 10, 0, ""},    {"288", 332, 10, 0, "a*b"},
    };
    for (const auto &s : bad_jeds) {
        EXPECT_NE(zorfwgen::invalid_reason(s), "") << s.version << " " << s.package << " " << s.rows;
        EXPECT_TRUE(zorfwgen::make_jedec(s).empty());
    }
    // 7 is not a multiple of 6. 32766 is one, the next after the largest count built above, and
    // 65532 would still fit the 16-bit count field, yet both are refused.
    for (unsigned count : {0u, 7u, 32766u, 65532u}) {
        EXPECT_NE(zorfwgen::invalid_reason(zorfwgen::PlxDesc{1, count}), "") << count;
        EXPECT_TRUE(zorfwgen::make_plx(zorfwgen::PlxDesc{1, count}).empty());
    }
}

TEST(Generator, ReadsVersionsInBothNotations)
{
    struct Case {
        const char *text;
        bool ok;
        uint32_t word;
    };
    const Case dotted[] = {
        {"2.6.22.1", true, 0x01020616}, {"1.4.3.1", true, 0x01010403},
        {"2.5.0.6", true, 0x06020500},  {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.0.0.0", false, 0},        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},        {"1..3.4", false, 0},
        {"1.2.3.4 ", false, 0},         {"", false, 0},
    };
    for (const Case &c : dotted) {
        // Starting from 0 shows that a refused text leaves no partly read version behind.
        uint32_t word = 0;
        EXPECT_EQ(zorfwgen::parse_version(c.text, word), c.ok) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
    }
    EXPECT_EQ(zorfwgen::jedec_version_word("288"), 0x00020808u);
    EXPECT_EQ(zorfwgen::jedec_version_word("129"), 0x00010209u);
    EXPECT_EQ(zorfwgen::jedec_version_word("1234"), 0x04010203u);
    // A text that is no version gives 0, since this function has no separate success flag.
    EXPECT_EQ(zorfwgen::jedec_version_word("12345"), 0u);
    EXPECT_EQ(zorfwgen::jedec_version_word(""), 0u);
}

// The command line writes the same bytes as the library for the same description.
class Zorfwgen : public testing::Test {
protected:
    // ctest runs the tests of this fixture in parallel processes.
    std::string out =
        testing::TempDir() + "zorfwgen_" + testing::UnitTest::GetInstance()->current_test_info()->name();

    // The result is ignored because tests of bad arguments leave no file to remove.
    void TearDown() override { std::remove(out.c_str()); }

    // The shell splits the arguments, so they are passed as one string. Error text is dropped, and
    // the result is 0 only when the tool succeeds.
    int run(const std::string &args) const
    {
        return std::system((std::string(ZORFWGEN) + " " + args + " 2>/dev/null").c_str());
    }
    std::vector<uint8_t> written() const { return zor::testing::read_file<uint8_t>(out); }
};

TEST_F(Zorfwgen, WritesTheImageTheLibraryMakes)
{
    struct Case {
        std::string args;
        std::vector<uint8_t> want;
    };
    // The second case gives no design on the command line and expects "sdi3g", the tool's default
    // for package 256.
    const Case cases[] = {
        {"bit --version 2.5.0.6 --size 1000002 --date 2015/03/02 --time 09:00:00",
         zorfwgen::make_bitstream({0x06020500, 1000002, "2015/03/02", "09:00:00"})},
        {"jed --version 287 --package 256 --rows 100", zorfwgen::make_jedec({"287", 256, 100, 0, "sdi3g"})},
        {"jed --version 287 --package 332 --rows 10 --size 20000 --design top",
         zorfwgen::make_jedec({"287", 332, 10, 20000, "top"})},
        {"plx --version 1.4.2.1 --count 60", zorfwgen::make_plx({0x01010402, 60})},
    };
    for (const Case &c : cases) {
        // All cases share one output path, so a failed run must end the test before the previous
        // case's file is compared.
        ASSERT_EQ(run(c.args + " -o " + out), 0) << c.args;
        EXPECT_TRUE(written() == c.want) << c.args << ": " << written().size() << " bytes";
    }
}

TEST_F(Zorfwgen, FailsWithoutWritingOnBadArguments)
{
    // In order: a size that is not 2 more than a multiple of 4, an unknown package, a count not
    // divisible by 6, a version of three numbers, an option of another image kind, an option
    // without its value, and a number with a letter after it.
    for (const char *args : {"bit --size 1000000", "jed --package 300", "plx --count 7",
                             "plx --version 1.4.2", "bit --rows 5", "plx --count", "bit --size 12x"}) {
        EXPECT_NE(run(std::string(args) + " -o " + out), 0) << args;
        // The path belongs to this test alone, so a file found here was written by one of the
        // failing runs.
        EXPECT_FALSE(std::ifstream(out).good()) << args;
    }
}

} // namespace
