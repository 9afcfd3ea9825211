// Version listing, the library's own entry and the version check.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "info_board.h"
#include "ku_info.h"

namespace {

using zortest::InfoBoard;

// The library's build date text "Mmm dd yyyy" as BCD, worked out here on
// its own.
uint32_t expected_build_date(const char *text)
{
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Room for the three letters that "%3s" reads at most, plus the terminator. The "%u"
    // conversions skip blanks, so a day padded with a space, as in "Sep  6 2016", parses too.
    char month[4] = {};
    unsigned day = 0, year = 0;
    if (std::sscanf(text, "%3s %u %u", month, &day, &year) != 3)
        return 0;
    // Stays 0 for an unknown month name, giving a date word that no real build date matches.
    unsigned m = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (std::strcmp(month, months[i]) == 0)
            m = i + 1;
    // Puts each of four decimal digits in its own hex digit, so 2016 becomes 0x2016.
    auto to_bcd = [](unsigned v) {
        return (v / 1000 % 10) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 | v % 10;
    };
    // Day in the top byte, then month, then year: 6 September 2016 is 0x06092016.
    return to_bcd(day) << 24 | to_bcd(m) << 16 | to_bcd(year);
}

class VersionedBoard : public InfoBoard {
protected:
    // Two devices of three driver modules each; device 1 has its own
    // module 2.
    void SetUp() override
    {
        // Device 1 overrides only module 2, so its modules 0 and 1 are expected to match those of
        // device 0.
        open({{"devices", "2"},
              {"modules", "3"},
              {"module.0.name", "belmar2"},
              {"module.0.version", "5.0.0.7"},
              {"module.0.flags", "0x11"},
              {"module.1.name", "mainfpga"},
              {"module.1.version", "2.6.22.1"},
              {"module.1.date", "2016-09-06"},
              {"module.1.time", "08:32:09"},
              {"module.1.comment", "Main FPGA"},
              {"module.2.name", "cpld"},
              {"module.2.version", "1.0.3.0"},
              {"device.1.module.2.name", "ral"},
              {"device.1.module.2.version", "0.1.9.2"}});
    }

    // Reads one entry into a record filled with 0x5A and returns it even when the call fails, so a
    // caller can check both what was written and what was cleared.
    ku_version read(int device, int module, int expected = KU_OK)
    {
        ku_version v;
        std::memset(&v, 0x5A, sizeof v);
        EXPECT_EQ(ku_version_status(ku, &v, sizeof v, device, module, 0), expected)
            << device << "." << module;
        return v;
    }
};

TEST_F(VersionedBoard, ModuleZeroIsTheLibraryWithTheDriversCounts)
{
    ku_version v = read(0, 0);
    EXPECT_EQ(v.release.version, 0x00050700u);
    EXPECT_EQ(v.release.v.major, 5);
    EXPECT_EQ(v.release.v.minor, 0);
    EXPECT_EQ(v.release.v.patch, 0);
    EXPECT_EQ(v.release.v.fix, 7);
    EXPECT_STREQ(v.module, "zeze-var");
    EXPECT_STREQ(v.comment, "");
    EXPECT_EQ(v.devicecount, 2);
    EXPECT_EQ(v.modulecount, 4); // the driver's three and the library
    EXPECT_EQ(v.flags, 0x11);    // the driver's module 0
    EXPECT_EQ(v.rbeta, 0);

    char version[8], date[12];
    ox_dll_version(ku, version, date);
    EXPECT_EQ(static_cast<uint32_t>(v.date.date), expected_build_date(date)) << date;
    EXPECT_EQ(v.time.t.nn, 0);
    EXPECT_EQ(v.time.t.ss, 0);
    // The mask covers everything but the hour in bits 8-15 and the minute in bits 16-23; seconds
    // are not kept.
    EXPECT_EQ(static_cast<uint32_t>(v.time.time) & 0xFF0000FFu, 0u);
}

TEST_F(VersionedBoard, ModuleMIsTheDriversModuleMMinusOne)
{
    ku_version v = read(0, 2);
    EXPECT_STREQ(v.module, "mainfpga");
    EXPECT_STREQ(v.comment, "Main FPGA");
    // 2.6.22.1 is the version word 0x01020616; bits 8-15 and 24-31 exchanged.
    EXPECT_EQ(v.release.version, 0x06020116u);
    // Version parts are plain binary numbers, so this is decimal 22 (0x16). The date and time
    // fields below are BCD and compare with hex constants.
    EXPECT_EQ(v.release.v.patch, 22);
    EXPECT_EQ(v.release.v.fix, 1);
    EXPECT_EQ(v.release.v.major, 2);
    EXPECT_EQ(v.release.v.minor, 6);
    EXPECT_EQ(static_cast<uint32_t>(v.date.date), 0x06092016u);
    EXPECT_EQ(v.date.d.yyyy, 0x2016);
    EXPECT_EQ(v.date.d.mm, 0x09);
    EXPECT_EQ(v.date.d.dd, 0x06);
    EXPECT_EQ(v.time.t.hh, 0x08);
    EXPECT_EQ(v.time.t.mm, 0x32);
    EXPECT_EQ(v.devicecount, 2);
    EXPECT_EQ(v.modulecount, 4);

    // Here the driver's own module 0 appears as module 1, since entry 0 is taken by the library.
    ku_version first = read(0, 1);
    EXPECT_STREQ(first.module, "belmar2");
    EXPECT_EQ(first.release.version, 0x00050700u);
}

TEST_F(VersionedBoard, WalkOverDevicesAndModulesListsEveryEntryOnce)
{
    std::vector<std::string> seen;
    ku_version head = read(0, 0);
    for (int device = 0; device < head.devicecount; ++device) {
        // The count is asked of each device's own entry 0 and already includes the library, so it
        // serves directly as the loop bound.
        int modules = read(device, 0).modulecount;
        for (int module = 0; module < modules; ++module)
            seen.push_back(std::to_string(device) + ":" + read(device, module).module);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0:zeze-var", "0:belmar2", "0:mainfpga", "0:cpld", "1:zeze-var",
                                              "1:belmar2", "1:mainfpga", "1:ral"}));
    // The version word 0x02000109 with bits 8-15 and 24-31 exchanged.
    EXPECT_EQ(read(1, 3).release.version, 0x01000209u); // 0.1.9.2
    // Every read costs one request, the library's entry included: 1 for head, then for both
    // devices 1 for the count and 4 for the modules, then 1 for the check above, 12 in all.
    EXPECT_EQ(stats().code(OXLINK_REQ_VERSIONS), 1u + 2 * (1u + 4u) + 1u);
}

TEST_F(VersionedBoard, FailedRequestLeavesTheRecordCleared)
{
    // Module 4 maps to the driver's module 3, one past its last.
    ku_version v = read(0, 4, KU_ERROR_PARAMETER); // the driver has modules 0-2
    ku_version zero{};
    // The record came in filled with 0x5A, so zeros show that it was cleared before the failure
    // was returned.
    EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0);

    v = read(2, 0, KU_ERROR_PARAMETER); // and devices 0-1
    EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0);

    EXPECT_EQ(ku_version_status(ku, nullptr, 0, 0, 0, 0), KU_ERROR_PARAMETER);
}

TEST_F(VersionedBoard, NegativeModuleReadsTheDriversFirstModuleAsItIs)
{
    // Gives the same module as number 1 does; no library entry is put in its place.
    ku_version v = read(0, -1);
    EXPECT_STREQ(v.module, "belmar2");
}

TEST_F(InfoBoard, TextsFillingTheirFieldsAreCutAndTerminated)
{
    // 32 and 64 characters fill the fields to the last byte with no room for a terminator, so one
    // character of each has to give way.
    const std::string name(32, 'n');
    const std::string comment(64, 'c');
    open({{"module.0.name", name}, {"module.0.comment", comment}, {"versions.unterminated", "1"}});
    ku_version v;
    std::memset(&v, 0x5A, sizeof v);
    // An assertion that stops the test: after a failed call the 0x5A fill might remain, and
    // building strings from unterminated fields would read past them.
    ASSERT_EQ(ku_version_status(ku, &v, sizeof v, 0, 1, 0), KU_OK);
    EXPECT_EQ(std::string(v.module), name.substr(0, 31));
    EXPECT_EQ(std::string(v.comment), comment.substr(0, 63));
    for (char c : v.res1)
        EXPECT_EQ(c, 0);
}

struct CheckCase {
    const char *driver_module; // version of the driver's first module
    int major, minor, patch, fix;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case in place of
// the raw bytes, so it has to stay in the namespace of CheckCase.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << "driver " << c.driver_module << ", application " << c.major << "." << c.minor << "." << c.patch
        << "." << c.fix;
}

class VersionCheck : public InfoBoard, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VersionCheck, AgreesOnlyWhenApplicationLibraryAndDriverAllAre5007)
{
    const CheckCase &c = GetParam();
    open({{"module.0.version", c.driver_module}});
    EXPECT_EQ(ku_version_check(ku, c.major, c.minor, c.patch, c.fix), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionCheck,
                         ::testing::Values(CheckCase{"5.0.0.7", 5, 0, 0, 7, KU_OK},
                                           CheckCase{"5.0.0.6", 5, 0, 0, 7, KU_ERROR_PARAMETER},
                                           CheckCase{"2.6.22.1", 5, 0, 0, 7, KU_ERROR_PARAMETER},
                                           CheckCase{"5.0.0.7", 5, 0, 0, 6, KU_ERROR_PARAMETER},
                                           CheckCase{"5.0.0.7", 0, 5, 7, 0, KU_ERROR_PARAMETER},
                                           CheckCase{"5.0.0.7", 5, 0, 7, 0, KU_ERROR_PARAMETER},
                                           CheckCase{"5.0.0.7", 7, 0, 0, 5, KU_ERROR_PARAMETER}));

TEST_F(InfoBoard, VersionCheckReportsAFailedListing)
{
    open({{"pending", "63"}});
    // The listing's own status comes through unchanged, not as the KU_ERROR_PARAMETER of a
    // mismatch, and the count below shows that the listing was asked for only once.
    EXPECT_EQ(ku_version_check(ku, 5, 0, 0, 7), KU_ACTIVE);
    EXPECT_EQ(stats().code(OXLINK_REQ_VERSIONS), 1u);
}

struct StampCase {
    const char *date;
    const char *time;
    uint32_t bcd_date;
    uint32_t bcd_time;
};

// Times lose their seconds and put the hour below the minute: "23:59:59" becomes 0x00592300. Days
// below 10 are padded with a space, as the compiler's date text has them.
constexpr StampCase stamp_cases[] = {
    {"Sep  6 2016", "08:32:09", 0x06092016, 0x00320800}, {"Jan  1 2000", "00:00:00", 0x01012000, 0x00000000},
    {"Oct 10 2023", "23:59:59", 0x10102023, 0x00592300}, {"Dec 31 1999", "12:05:00", 0x31121999, 0x00051200},
    {"Feb 29 2024", "07:30:45", 0x29022024, 0x00300700},
};

TEST(BuildStamp, DateAndTimeTextsBecomeBcd)
{
    for (const StampCase &c : stamp_cases) {
        EXPECT_EQ(ku_infosvc::bcd_date(c.date), c.bcd_date) << c.date;
        EXPECT_EQ(ku_infosvc::bcd_time(c.time), c.bcd_time) << c.time;
    }
}

TEST(BuildStamp, DateortimeGivesTheStampOfThisBuild)
{
    char version[8], date[12];
    ox_dll_version(nullptr, version, date);
    // An argument of 1 selects the date and 0 the time.
    EXPECT_EQ(static_cast<uint32_t>(dateortime(1)), expected_build_date(date));
    const uint32_t time = static_cast<uint32_t>(dateortime(0));
    // The exact build time is not known here, so only its form is checked: no seconds, an hour up
    // to 23 and a minute up to 59, in BCD.
    EXPECT_EQ(time & 0xFF0000FFu, 0u);
    EXPECT_LE((time >> 8) & 0xFF, 0x23u);
    EXPECT_LE((time >> 16) & 0xFF, 0x59u);
}

} // namespace
