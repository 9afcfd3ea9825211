// The board's table of settings: every key takes its values, refuses
// others whole, and is documented.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ospreyx/settings.h"

namespace zorsim::ospreyx::testing {
namespace {

// Checks two ways into a Settings object, set_setting for one key and apply_settings for a list of
// pairs. Both give back an empty text on success and some other text on refusal, and a refusal has
// to leave the object as it was. Two of the tests walk the table from setting_infos(), so a key
// added there is tried with a good and a bad value and looked up in the README without a change
// here. The mapping from device type to flash command is tested apart from any Settings object.
TEST(OspreyxSettings, EveryKeyTakesAGoodValueAndRefusesABadOne)
{
    for (const SettingInfo &info : setting_infos()) {
        SCOPED_TRACE(std::string(info.name));
        EXPECT_TRUE(is_board_key(info.name));
        Settings s;
        // The good value must be in the key's range and differ from its default, as the object has
        // to change. "1" will not do for jtag_chip, which refuses it in a test below.
        std::string good = info.name == "devtype" ? "26" : info.name == "jtag_chip" ? "5" : "1";
        EXPECT_EQ(set_setting(s, info.name, good), "");
        EXPECT_NE(s, Settings{});
        Settings before = s;
        EXPECT_NE(set_setting(s, info.name, "nine"), "");
        // The object already holds the good value, so this shows that a refusal keeps an earlier
        // setting and does not fall back to the default.
        EXPECT_EQ(s, before);
    }
}

TEST(OspreyxSettings, ReadsTheValuesItDocuments)
{
    Settings s;
    ASSERT_EQ(apply_settings({{"devtype", "22"},
                              {"jtag_status", "0xa3"},
                              {"jtag_chip", "3"},
                              {"flash4.no_stick", "1"},
                              {"versions_status", "79"},
                              {"flash_info_status", "90"},
                              {"serial", "12"}, // the driver core's
                              {"kind", "ospreyx"}},
                             s),
              "");
    EXPECT_EQ(s.devtype, 22u);
    EXPECT_EQ(s.jtag_status, 163u);
    EXPECT_EQ(s.jtag_chip, 3u);
    // flash4 is index 1; its neighbours are checked to catch an index that is off by one.
    EXPECT_FALSE(s.no_stick[0]);
    EXPECT_TRUE(s.no_stick[1]);
    EXPECT_FALSE(s.no_stick[2]);
    EXPECT_EQ(s.versions_status, 79u);
    EXPECT_EQ(s.flash_info_status, 90u);
}

TEST(OspreyxSettings, RefusesAllPairsWhenOneIsBad)
{
    Settings s;
    // The first pair is good alone, so storing pairs while still reading the list would leave
    // devtype at 25 and fail the comparison at the end.
    EXPECT_NE(apply_settings({{"devtype", "25"}, {"devtype", "28"}}, s), "");
    EXPECT_NE(apply_settings({{"jtag_status", "5"}, {"flash2.no_stick", "1"}}, s), "");
    EXPECT_NE(apply_settings({{"jtag_chip", "6"}}, s), "");
    EXPECT_NE(apply_settings({{"jtag_chip", "1"}}, s), "");
    EXPECT_EQ(s, Settings{});
}

TEST(OspreyxSettings, KnowsTheFlashCommandOfEachDeviceType)
{
    constexpr uint32_t expected[][2] = {{22, 13}, {23, 12}, {24, 11}, {25, 14}, {26, 15},
                                        {27, 16}, {21, 0},  {28, 0},  {0, 0},   {0xFFFFFFFF, 0}};
    for (const auto &[devtype, command] : expected)
        EXPECT_EQ(flash_command(devtype), command) << devtype;
}

TEST(OspreyxSettings, EveryKeyIsInTheReadme)
{
    std::ifstream in(ZOR_SOURCE_DIR "/sim/README.md");
    std::stringstream text;
    text << in.rdbuf();
    // An unreadable file gives an empty text, which would otherwise show up as every key missing.
    ASSERT_FALSE(text.str().empty());
    for (const SettingInfo &info : setting_infos())
        EXPECT_NE(text.str().find("`" + std::string(info.name) + "`"), std::string::npos) << info.name;
}

} // namespace
} // namespace zorsim::ospreyx::testing
