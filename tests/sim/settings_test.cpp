// board.conf parsing.
#include <gtest/gtest.h>

#include "driver/node_config.h"
#include "driver/settings.h"

namespace zorsim {
namespace {

// Follows the text of a board.conf through its three stages: Settings::parse splits it into keys
// and values, parse_number reads a value as a number, and make_node_config turns the settings into
// a driver configuration. The first and last give back an empty result and fill the error text
// when they refuse, while parse_number only gives back an empty result. The tests for the last
// stage build their Settings with set(), so they do not depend on the parser.
TEST(Settings, ParsesKeyValueLinesSkippingCommentsAndBlanks)
{
    std::string error;
    auto settings =
        Settings::parse("# a board\n\nfamily = belmar\r\nnumber=2\nserial=0x10\nserial=17\n", &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->get_or("family", ""), "belmar");
    EXPECT_EQ(settings->number_or("number", -1), 2);
    EXPECT_EQ(settings->number_or("serial", -1), 17); // the later line wins
    // Three entries, not four: the second serial line replaced the first instead of adding to it.
    EXPECT_EQ(settings->entries().size(), 3u);
}

TEST(Settings, RefusesALineWithoutEqualsSign)
{
    std::string error;
    EXPECT_FALSE(Settings::parse("family=belmar\nnonsense\n", &error));
    // Lines are counted from 1, so the bad second line is reported as 2.
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(Settings::parse("=value\n", &error));
}

TEST(Settings, ParsesDecimalHexAndSignedNumbersOnly)
{
    EXPECT_EQ(parse_number("42"), 42);
    EXPECT_EQ(parse_number("0x2BC3"), 0x2BC3);
    EXPECT_EQ(parse_number("-1"), -1);
    EXPECT_EQ(parse_number(" 7 "), 7);
    EXPECT_FALSE(parse_number(""));
    EXPECT_FALSE(parse_number("0x"));
    EXPECT_FALSE(parse_number("12abc"));
    // Twenty nines are more than 64 bits can hold; the number is refused, not cut down to fit.
    EXPECT_FALSE(parse_number("99999999999999999999"));
    Settings settings;
    settings.set("serial", "junk");
    // A value that is present but unreadable gives the fallback, just as a missing key would.
    EXPECT_EQ(settings.number_or("serial", 5), 5);
}

TEST(NodeConfig, TakesDriverSettingsAndDefaults)
{
    Settings settings;
    settings.set("family", "alder");
    settings.set("number", "1");
    settings.set("sleeping", "2");
    settings.set("sleeping.code", "74");
    settings.set("pending", "95");
    settings.set("streambuffers", "5");
    std::string error;
    auto config = make_node_config("/x/alder1", settings, &error);
    ASSERT_TRUE(config) << error;
    // No kind was set, so this is the default, as is the -1 for pending_ms below.
    EXPECT_EQ(config->kind, "minimal");
    EXPECT_EQ(config->driver.driverversion, 0x00050000u);
    // Nothing sets the open status directly; it follows from the pending key.
    EXPECT_EQ(config->driver.openstatus, open_pending);
    EXPECT_EQ(config->driver.sleeping, 2u);
    EXPECT_EQ(config->driver.sleeping_code, 74u);
    EXPECT_EQ(config->driver.pending_code, 95u);
    EXPECT_EQ(config->driver.pending_ms, -1);
    EXPECT_EQ(config->driver.streambuffers, 5u);
}

TEST(NodeConfig, RefusesWhatTheDriverCannotHonour)
{
    struct Case {
        const char *key;
        const char *value;
    };
    constexpr Case cases[] = {
        {"family", "usb"},         {"number", "-1"},        {"number", "x"},
        {"pending", "15"},         {"pending", "154"},      {"streambuffer.size", "4097"},
        {"vdcp.size", "0x200000"}, {"streambuffers", "65"}, {"statusmap.size", "0"},
    };
    for (const Case &c : cases) {
        Settings settings;
        // Starts from a family and number that are good, then adds or replaces one key, so that
        // each refusal comes from the value under test.
        settings.set("family", "belmar");
        settings.set("number", "0");
        settings.set(c.key, c.value);
        std::string error;
        EXPECT_FALSE(make_node_config("/x/belmar0", settings, &error)) << c.key << "=" << c.value;
        EXPECT_NE(error.find("board.conf"), std::string::npos);
    }
}

} // namespace
} // namespace zorsim
