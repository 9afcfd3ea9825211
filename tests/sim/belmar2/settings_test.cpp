// The board's keys in board.conf.
#include <fstream>
#include <sstream>

#include "belmar2/settings.h"
#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

// Returns an empty string if the file cannot be opened, so callers that need contents must check
// for that.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only values that differ from the defaults are written out. The refusal test below relies on this
// to show that nothing changed.
TEST(BoardSettings, DefaultsFormatToNothing) { EXPECT_EQ(format_settings(Settings{}), ""); }

// Input spelling is not preserved: 0xCA comes back as 0xca, "on" as 1, and the largest 64-bit seed
// in decimal.
TEST(BoardSettings, EveryDocumentedKeyTakesItsValueAndFormatsBack)
{
    struct Case {
        const char *key;
        const char *value;
        const char *formatted;
    };
    const Case cases[] = {
        {"plx_revision", "0xCA", "plx_revision=0xca"},
        {"sdi3g_fitted", "no", "sdi3g_fitted=0"},
        {"dip_switches", "7", "dip_switches=0x7"},
        {"flash_erase_busy_reads", "12", "flash_erase_busy_reads=12"},
        {"power_loss_after", "123456", "power_loss_after=123456"},
        {"seed", "0xFFFFFFFFFFFFFFFF", "seed=18446744073709551615"},
        {"bit_drop", "0.25", "bit_drop=0.25"},
        {"flash7.rdid", "0x00190202", "flash7.rdid=0x00190202"},
        {"flash0.wip_stuck", "3", "flash0.wip_stuck=3"},
        {"flash3.stuck_error", "p_err", "flash3.stuck_error=p_err"},
        {"cpld_sdi3g.fail_row", "9211", "cpld_sdi3g.fail_row=9211"},
        {"cpld_main.idcode", "0x012b5043", "cpld_main.idcode=0x012b5043"},
        {"cpld_ral.stuck_busy", "1", "cpld_ral.stuck_busy=1"},
        {"eeprom_stuck_busy", "on", "eeprom_stuck_busy=1"},
    };
    for (const Case &c : cases) {
        // A fresh object for every case keeps the output down to the one line under test.
        Settings s;
        EXPECT_EQ(set_setting(s, c.key, c.value), "") << c.key;
        EXPECT_EQ(format_settings(s), std::string(c.formatted) + "\n") << c.key;
    }
}

// Several entries sit just past a limit: row 9212 is refused while 9211 is accepted above, and
// flash8 follows the last chip, flash7.
TEST(BoardSettings, RefusesBadKeysAndValuesAndChangesNothing)
{
    const std::pair<const char *, const char *> bad[] = {
        {"plx_revision", "0x100"},
        {"dip_switches", "16"},
        {"bit_drop", "1.5"},
        {"bit_drop", "-0.1"},
        {"flash8.rdid", "0"},
        {"flash1.nostick", "1"},
        {"cpld_main.fail_row", "9212"},
        {"cpld_other.idcode", "0"},
        {"flash2.stuck_error", "both"},
        {"ral_fitted", "2"},
        {"seed", "x"},
        {"flash_wrr_busy_reads", "-1"},
    };
    for (const auto &[key, value] : bad) {
        Settings s;
        EXPECT_NE(set_setting(s, key, value), "") << key << "=" << value;
        EXPECT_EQ(format_settings(s), "") << key;
    }
}

TEST(BoardSettings, CoreKeysArePassedOverButChipKeysAreChecked)
{
    EXPECT_FALSE(is_board_key("serial"));
    EXPECT_FALSE(is_board_key("sleeping.code"));
    // A chip prefix is enough to claim a key, so a misspelt name after it is reported as an error
    // instead of being skipped as a core key.
    EXPECT_TRUE(is_board_key("flash2.typo"));
    EXPECT_TRUE(is_board_key("cpld_main.typo"));
    Settings s;
    EXPECT_EQ(apply_settings({{"serial", "77"}, {"kind", "belmar2"}, {"plx_revision", "0xca"}}, s), "");
    EXPECT_EQ(s.plx_revision.value, 0xCAu);
    // The valid pair comes first, yet it must not take effect when the second one is refused.
    EXPECT_NE(apply_settings({{"plx_revision", "0xba"}, {"flash2.typo", "1"}}, s), "");
    EXPECT_EQ(s.plx_revision.value, 0xCAu) << "all or nothing";
}

TEST(BoardSettings, FileUpdateKeepsEveryOtherLine)
{
    TempDir dir;
    std::string path = dir.path() + "/board.conf";
    {
        std::ofstream out(path);
        out << "# a node\nfamily=belmar\nnumber=0\nseed = 5\nkind=belmar2\n";
    }
    // Three cases: an existing key is rewritten in place, even with spaces around its equals sign;
    // a missing key is appended; an empty value removes the line.
    EXPECT_EQ(update_settings_file(path, "seed", "9"), "");
    EXPECT_EQ(update_settings_file(path, "flash1.no_stick", "1"), "");
    EXPECT_EQ(update_settings_file(path, "number", ""), "");
    EXPECT_EQ(read_file(path), "# a node\nfamily=belmar\nseed=9\nkind=belmar2\nflash1.no_stick=1\n");
    Settings s;
    EXPECT_EQ(load_settings(path, s), "");
    EXPECT_EQ(s.seed, 9u);
    EXPECT_TRUE(s.flash[1].no_stick);
}

TEST(BoardSettings, BadFileNamesItsLine)
{
    TempDir dir;
    std::string path = dir.path() + "/board.conf";
    {
        std::ofstream out(path);
        out << "family=belmar\n\nflash9.rdid=0\n";
    }
    Settings s;
    EXPECT_NE(load_settings(path, s).find("unknown key 'flash9.rdid'"), std::string::npos);
    {
        std::ofstream out(path);
        out << "family=belmar\nno equals sign\n";
    }
    EXPECT_NE(load_settings(path, s).find("board.conf:2:"), std::string::npos);
}

TEST(BoardSettings, EveryKeyIsDocumentedInTheReadme)
{
    std::string readme = read_file(std::string(ZOR_SOURCE_DIR) + "/sim/README.md");
    // A missing README reads as empty; stopping here avoids one failure for every key.
    ASSERT_FALSE(readme.empty());
    for (const SettingInfo &info : setting_infos()) {
        EXPECT_FALSE(info.doc.empty()) << info.name;
        EXPECT_FALSE(info.value.empty()) << info.name;
        // The backticks make the match exact, so a key that is merely part of a longer documented
        // name does not count.
        EXPECT_NE(readme.find("`" + std::string(info.name) + "`"), std::string::npos) << info.name;
    }
}

} // namespace
} // namespace zorsim::belmar2::testing
