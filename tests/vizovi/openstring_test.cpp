// The open string grammar and where the string comes from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ku_internal.h"

namespace {

// Values that differ from zero and from the types the table sets, so a result of 7 or 14 shows
// that the parser left the caller's choice alone.
constexpr int caller_opentype = 7;
constexpr int caller_program = 14;

// The 99s must be gone after a parse, since the device type, card and channel are reset even when
// the string does not name them. The open type and program are defaults that survive unless the
// string replaces them. The desc key has to be entered beforehand for the parser to accept desc.
ku_openrequest fresh_request()
{
    ku_openrequest req{};
    req.devtype = 99;
    req.card = 99;
    req.channel = 99;
    req.opentype = caller_opentype;
    req.openprogram = caller_program;
    std::strcpy(req.parameter[0].key, "desc");
    return req;
}

// One string and the request it should give. Rows that fail carry zeros and a null desc, which are
// not compared.
struct ParseCase {
    const char *text;
    int status;
    int devtype;
    int card;
    int channel;
    int opentype;
    int openprogram;
    const char *desc;
};

// Shows the string in quotes in test output, so blanks and the empty string stay visible.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

// A parameter value holds 63 characters and its terminator, so 63 must fit and 64 must not. These
// strings stand before the table and live as long as the program, because a row keeps pointers
// into them.
const std::string long_value(64, 'x');
const std::string longest_value(63, 'y');
const std::string too_long = "PCI,desc=" + long_value + ",card:3";
const std::string just_fits = "PCI,desc=" + longest_value + ",card:3";
const std::string too_long_quoted = "PCI,desc=\"" + long_value + "\"";

constexpr int KOS = KU_ERROR_KUOPENSTRING;
constexpr int PCI = KU_DEVTYPE_PCI;
constexpr int fromstring = ku_openprogram_fromstring;

// Right after the device name anything but a comma ends the parse with success, so "PCIX,card:1"
// gives card 0. After a number or a type word the rest up to the next comma is skipped: "card:1
// ,card:2" ends with card 2, and "outputs" counts as output. A missing number reads as 0, and a
// later item replaces an earlier one. Unknown keys, empty items and lower-case device names are
// errors.
const ParseCase parse_cases[] = {
    {"PCI", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"PCI,card:1", KU_OK, PCI, 1, 0, caller_opentype, caller_program, ""},
    {"PCI,card=12", KU_OK, PCI, 12, 0, caller_opentype, caller_program, ""},
    {"RED,card:2", KU_OK, KU_DEVTYPE_RED, 2, 0, caller_opentype, caller_program, ""},
    {"RAW", KU_OK, KU_DEVTYPE_RAW, 0, 0, caller_opentype, caller_program, ""},
    {"USB,card:1", KU_OK, KU_DEVTYPE_USB, 1, 0, caller_opentype, caller_program, ""},
    {"PCI,channel:0", KU_OK, PCI, 0, 1, caller_opentype, caller_program, ""},
    {"PCI,channel:3,card:1", KU_OK, PCI, 1, 4, caller_opentype, caller_program, ""},
    {"PCI,type:input", KU_OK, PCI, 0, 0, 0xC, caller_program, ""},
    {"PCI,type:output", KU_OK, PCI, 0, 0, 3, caller_program, ""},
    {"PCI,type:noio", KU_OK, PCI, 0, 0, static_cast<int>(0xA0000000u), caller_program, ""},
    {"PCI,type:default", KU_OK, PCI, 0, 0, 0, caller_program, ""},
    {"PCI,type:capture", KU_OK, PCI, 0, 0, 0x10000, caller_program, ""},
    {"PCI,type:waitforclose", KU_OK, PCI, 0, 0, 0x20000, caller_program, ""},
    {"PCI,type:outputs,card:2", KU_OK, PCI, 2, 0, 3, caller_program, ""},
    {"PCI,type:bogus", KOS, 0, 0, 0, 0, 0, nullptr},
    {"PCI,type", KOS, 0, 0, 0, 0, 0, nullptr},
    {"PCI,openprogram:5", KU_OK, PCI, 0, 0, caller_opentype, 5 | fromstring, ""},
    {"PCI,desc=\"a,b\",card:2", KU_OK, PCI, 2, 0, caller_opentype, caller_program, "a,b"},
    {"PCI,desc=plain,card:2", KU_OK, PCI, 2, 0, caller_opentype, caller_program, "plain"},
    {"PCI,desc=\"open", KU_OK, PCI, 0, 0, caller_opentype, caller_program, "open"},
    {"PCI,desc", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"PCI,foo=1", KOS, 0, 0, 0, 0, 0, nullptr},
    {"PCI,,card:1", KOS, 0, 0, 0, 0, 0, nullptr},
    {"PCI card:1", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"PCIX,card:1", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"PCI,card:1 ,card:2", KU_OK, PCI, 2, 0, caller_opentype, caller_program, ""},
    {"PCI,card:", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"PCI,card", KU_OK, PCI, 0, 0, caller_opentype, caller_program, ""},
    {"pci,card:1", KOS, 0, 0, 0, 0, 0, nullptr},
    {"PC", KOS, 0, 0, 0, 0, 0, nullptr},
    {"", KOS, 0, 0, 0, 0, 0, nullptr},
    {"SCSI:0", KOS, 0, 0, 0, 0, 0, nullptr},
    {just_fits.c_str(), KU_OK, PCI, 3, 0, caller_opentype, caller_program, longest_value.c_str()},
};

class OpenString : public testing::TestWithParam<ParseCase> {};

TEST_P(OpenString, ParsesAsTheGrammarSays)
{
    const ParseCase &c = GetParam();
    ku_openrequest req = fresh_request();
    ASSERT_EQ(ku_parse_init(c.text, &req), c.status);
    // After a failed parse the table says nothing about the request's contents, so they are not
    // looked at.
    if (c.status != KU_OK)
        return;
    EXPECT_EQ(req.devtype, c.devtype);
    EXPECT_EQ(req.card, c.card);
    EXPECT_EQ(req.channel, c.channel);
    EXPECT_EQ(req.opentype, c.opentype);
    EXPECT_EQ(req.openprogram, c.openprogram);
    EXPECT_STREQ(req.parameter[0].value, c.desc);
}

INSTANTIATE_TEST_SUITE_P(Items, OpenString, testing::ValuesIn(parse_cases));

TEST(OpenStringParameter, RefusesAValueLongerThanItsFieldAndWritesNothingPastIt)
{
    for (const std::string *text : {&too_long, &too_long_quoted}) {
        // The guard follows the request directly in memory, so a write past its end would change
        // the 0x5A bytes. Overruns that stay inside the request show up in the second parameter,
        // which must remain empty. The first value must be empty too: a value that is too long is
        // refused whole and not cut.
        struct {
            ku_openrequest req;
            char guard[8];
        } area;
        area.req = fresh_request();
        std::memset(area.guard, 0x5A, sizeof(area.guard));
        EXPECT_EQ(ku_parse_init(text->c_str(), &area.req), KU_ERROR_KUOPENSTRING) << *text;
        EXPECT_STREQ(area.req.parameter[0].value, "") << *text;
        EXPECT_STREQ(area.req.parameter[1].key, "") << *text;
        EXPECT_STREQ(area.req.parameter[1].value, "") << *text;
        for (char g : area.guard)
            EXPECT_EQ(g, 0x5A);
    }
}

// Saves and restores the variables an open consults.
class OpenStringSource : public testing::Test {
protected:
    // Each name shares its index with saved_, which must grow along with this list.
    static constexpr const char *names[] = {"KXOPEN", "OXLINK", "KUMO_CMD"};

    void SetUp() override
    {
        for (size_t i = 0; i < std::size(names); ++i) {
            const char *v = std::getenv(names[i]);
            // Saved as a copy before the variable is removed, and as an optional so that unset and
            // empty are restored as what they were.
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(names[i]);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(names); ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }
    static std::string chosen(const char *setup)
    {
        const char *s = ku_choose_openstring(setup);
        // A null choice becomes a marker, because a std::string cannot be built from null and an
        // empty string is a real result here.
        return s ? s : "<none>";
    }

private:
    std::optional<std::string> saved_[3];
};

TEST_F(OpenStringSource, UsesTheCallersStringBeforeAnyVariable)
{
    setenv("KXOPEN", "RAW", 1);
    EXPECT_EQ(chosen("PCI,card:3"), "PCI,card:3");
}

// The variables are set from the weakest to the strongest and stay set, so each new one has to win
// over those before it: KUMO_CMD, then OXLINK, then KXOPEN.
TEST_F(OpenStringSource, FallsBackToTheVariablesInOrder)
{
    EXPECT_EQ(chosen(nullptr), "<none>");
    setenv("KUMO_CMD", "PCI,card:4", 1);
    EXPECT_EQ(chosen(""), "PCI,card:4");
    setenv("OXLINK", "RED,card:1", 1);
    EXPECT_EQ(chosen(nullptr), "RED,card:1");
    setenv("KXOPEN", "RAW", 1);
    EXPECT_EQ(chosen(""), "RAW");
}

// KXOPEN ends the search by being set at all, so the usable OXLINK string behind it is not
// reached.
TEST_F(OpenStringSource, TakesAnEmptyKxopenAsTheString)
{
    setenv("KXOPEN", "", 1);
    setenv("OXLINK", "PCI,card:1", 1);
    EXPECT_EQ(chosen(""), "");
}

TEST_F(OpenStringSource, IgnoresKumoCmdOfOtherTransports)
{
    // SetUp has removed the stronger variables, so a refused KUMO_CMD leaves no string at all.
    for (const char *foreign : {"SHM", "TCPIP:host", "ETHER", "SCSI:0", "ASPI"}) {
        setenv("KUMO_CMD", foreign, 1);
        EXPECT_EQ(chosen(""), "<none>") << foreign;
    }
}

} // namespace
