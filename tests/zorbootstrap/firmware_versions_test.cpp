/*
 * Pins the built-in Belmar2 version strings to their literal texts, and five of them also to the
 * word their scanner makes of them, so that a changed string or parser shows up here.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "bootstrap.h"
#include "ospreyx.h"

struct VersionCase {
    const char *name;
    const char *value;
    const char *text;
    unsigned int (*parse)(const char *);
    unsigned int word;
};

void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.name; }

class BuiltInVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(BuiltInVersion, ReadsAsItsImageAndParsesToItsWord)
{
    EXPECT_STREQ(GetParam().value, GetParam().text);
    EXPECT_EQ(GetParam().parse(GetParam().value), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(
    Belmar2, BuiltInVersion,
    testing::Values(
        VersionCase{"machxo2", belmar2_machxo2_version, "288", jedec_scan_version, 0x00020808u},
        VersionCase{"virtex7", belmar2_virtex7_version, "2.6.22.1", ospreyx_scan_version, 0x01020616u},
        VersionCase{"plx", belmar2_plx_version, "1.4.3.1", ospreyx_scan_version, 0x01010403u},
        VersionCase{"plxca", belmar2_plxca_version, "2.2.0.1", ospreyx_scan_version, 0x01020200u},
        VersionCase{"jed_sdi3g", belmar2_jed_sdi3g_version, "129", jedec_scan_version, 0x00010209u}),
    [](const testing::TestParamInfo<VersionCase> &param_info) { return std::string(param_info.param.name); });

TEST(BuiltInVersion, KeepsTheUnusedSvfVersions)
{
    EXPECT_STREQ(belmar2_svf_sdi3g_version, "129");
    EXPECT_STREQ(belmar2_svf_jtag_version, "");
    EXPECT_STREQ(belmar2_svf_hotplug_version, "");
    EXPECT_STREQ(belmar2_svf_pgood_version, "");
    EXPECT_STREQ(belmar2_svf_powerup_version, "");
}
