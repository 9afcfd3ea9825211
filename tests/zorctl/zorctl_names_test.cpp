// zorctl name: both directions through the library's value names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "zorctl_run.h"

namespace {

using zorctl_test::Outcome;
using zorctl_test::run;

// One conversion: the arguments for zorctl name and the exact result expected. The table further
// down feeds these to a single parameterised test, which compares status, standard output and
// standard error, so a success must also leave standard error empty. The separate tests after it
// cover the way from a name to its word and back, and the JSON form.
struct NameCase {
    const char *what;
    std::vector<const char *> args; // after "name"
    int status;
    const char *out;
    const char *err;
};

// GoogleTest finds this by its name and the argument's type, and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.what; }

class ZorctlName : public testing::TestWithParam<NameCase> {};

TEST_P(ZorctlName, ConvertsOrSaysWhatItDoesNotKnow)
{
    const NameCase &c = GetParam();
    std::vector<const char *> args = {"name"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = run(args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
}

// A number, hex or decimal, asks for the name, and other text asks for the value. Names come back
// in full: 40 is 0x28 and gives SMPTE274/25I/YUV422/8B. They need not match what was typed:
// RGBA/12/HEAD returns as RGBA_SHIFT2/HEAD. The 4.7 of a sync output is stored as tenths, 47 or
// 0x2f, in the upper half. A timecode has one decimal digit in each hex digit, so 1:2:3.4 becomes
// 0x01020304. 0x100000000 must be refused, not cut down to 0.
const NameCase name_cases[] = {
    {"VideoModeOfAName", {"videomode", "SMPTE274/25I"}, 0, "0x00000028\n", ""},
    {"VideoModeWithAttributes", {"videomode", "SMPTE274/24P/RGBA/10B"}, 0, "0x0201002b\n", ""},
    {"NameOfAVideoModeInHex", {"videomode", "0x0201002b"}, 0, "SMPTE274/24P/RGBA/10B\n", ""},
    {"NameOfAVideoModeInDecimal", {"videomode", "40"}, 0, "SMPTE274/25I/YUV422/8B\n", ""},
    {"UnknownVideoMode", {"videomode", "SMPTE999"}, 1, "", "zorctl: unknown video mode: 'SMPTE999'\n"},
    {"VideoModeWithoutAName", {"videomode", "0x8000"}, 1, "", "zorctl: unknown video mode: '0x8000'\n"},
    {"IoModeOfAName", {"iomode", "RGBA/12/HEAD"}, 0, "0x00010006\n", ""},
    {"NameOfAnIoMode", {"iomode", "0x00010006"}, 0, "RGBA_SHIFT2/HEAD\n", ""},
    {"IoModeWithoutAName", {"iomode", "0x999"}, 1, "", "zorctl: unknown I/O mode: '0x999'\n"},
    {"SyncWithItsPolarity", {"sync", "hvttl hrvr"}, 0, "0x00030009\n", ""},
    {"SyncInTwoWords", {"sync", "hvttl", "hrvr"}, 0, "0x00030009\n", ""},
    {"NameOfASync", {"sync", "0x00030009"}, 0, "hvttl hrvr\n", ""},
    {"UnknownSync", {"sync", "sideways"}, 1, "", "zorctl: unknown sync mode: 'sideways'\n"},
    {"SyncOfAnUnknownSource", {"sync", "6"}, 1, "", "zorctl: unknown sync mode: '6'\n"},
    {"SyncOutputWithALevel", {"syncout", "bilevel", "4.7"}, 0, "0x002f0001\n", ""},
    {"NameOfASyncOutput", {"syncout", "0x002f0001"}, 0, "bilevel 4.7v\n", ""},
    {"UnknownSyncOutput", {"syncout", "loud"}, 1, "", "zorctl: unknown sync output: 'loud'\n"},
    {"TimecodeOfAText", {"tc", "10:00:00:00"}, 0, "0x10000000\n", ""},
    {"TimecodeOfADropFrameText", {"tc", "1:2:3.4"}, 0, "0x01020304\n", ""},
    {"TextOfATimecodeWord", {"tc", "0x01000211"}, 0, "01:00:02:11\n", ""},
    {"TextOfADecimalTimecodeWord", {"tc", "16777745"}, 0, "01:00:02:11\n", ""},
    {"TextWithTheFieldMark", {"tc", "0x81000211"}, 0, "01:00:02:11*\n", ""},
    {"TimecodeOfNoText", {"tc", "noon"}, 1, "", "zorctl: unknown timecode: 'noon'\n"},
    {"NumberBeyond32Bits", {"tc", "0x100000000"}, 1, "", "zorctl: unknown timecode: '0x100000000'\n"},
};
// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ZorctlName, testing::ValuesIn(name_cases),
                         [](const auto &p) { return std::string(p.param.what); });

// The rasters a virtual board can show read back as their words, and the
// words as the names.
TEST(ZorctlNameRoundTrip, EveryRasterOfTheVirtualBoardsReadsBack)
{
    for (const char *raster :
         {"PAL", "NTSC", "SMPTE274/25I", "SMPTE274/29I", "SMPTE274/30I", "SMPTE274/23P", "SMPTE274/24P",
          "SMPTE274/25P", "SMPTE274/29P", "SMPTE274/30P", "SMPTE274/50P", "SMPTE274/59P", "SMPTE274/60P",
          "SMPTE296/50P", "SMPTE296/59P", "SMPTE296/60P"}) {
        Outcome to_word = run({"--json", "name", "videomode", raster});
        ASSERT_EQ(to_word.status, 0) << raster << to_word.err;
        // to_string() gives decimal, so the way back goes through a plain number and not the hex
        // form that zorctl prints.
        const std::string word = std::to_string(nlohmann::json::parse(to_word.out).at("value").get<int>());
        Outcome to_name = run({"name", "videomode", word.c_str()});
        EXPECT_EQ(to_name.status, 0) << raster << to_name.err;
        // The bare raster name comes back with its default format and depth spelled out.
        EXPECT_EQ(to_name.out, std::string(raster) + "/YUV422/8B\n");
    }
}

TEST(ZorctlNameJson, GivesKindValueAndName)
{
    Outcome o = run({"name", "tc", "0x01000211", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(nlohmann::json::parse(o.out),
              nlohmann::json({{"kind", "tc"}, {"value", 0x01000211}, {"name", "01:00:02:11"}}));
}

} // namespace
