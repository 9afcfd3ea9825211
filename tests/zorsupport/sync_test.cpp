/*
 * Checks the text forms of the input sync mode and of the sync output value. Each gets a table for
 * its parser, a table for its writer and a round trip that writes a value and parses the result. A
 * sync mode is parsed from a name and an optional postfix, whereas a sync output is parsed from a
 * list of words, which parse_syncout builds from literals. The round trips leave out values whose
 * written name the parser does not accept.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "vizovi.h"

namespace {

struct SyncParseCase {
    const char *name;
    const char *postfix;
    int mode;
};

// The prefixes "sdtv-", "ntsc-" and "pal-" all set 0x100000, but "internal" takes no prefix. How
// the postfix is treated depends on the source: "external" and "bilevel" ignore it, "internal"
// refuses any that is not empty, and "hvttl" reads the polarity from it. There hrvf sets 0x10000,
// hfvr sets 0x20000 and hrvr sets both, so "ntsc-hvttl" with "hfvr" gives 0x120009. For "hvttl" a
// null postfix means the default polarity, while an empty one is an error.
constexpr SyncParseCase sync_parse_cases[] = {
    {"sdtv-external", nullptr, 0x100001},
    {"ntsc-ext", "", 0x100001},
    {"pal-device", "whatever", 0x100001},
    {"sdtv-internal", nullptr, -1},
    {"int", nullptr, 0},
    {"internal", "", 0},
    {"internal", "x", -1},
    {"analog", nullptr, 2},
    {"digital", "hrvr", -1},
    {"pal-slave", nullptr, -1},
    {"auto", nullptr, 5},
    {"bilevel", "anything", 7},
    {"sdtv-trilevel", nullptr, 0x100008},
    {"hvttl", "hrvr", 0x30009},
    {"hvttl", nullptr, 9},
    {"hvttl", "hfvf", 9},
    {"hvttl", "hrvf", 0x10009},
    {"hvttl", "hfvr", 0x20009},
    {"hvttl", "", -1},
    {"hvttl", "HRVR", -1},
    {"ntsc-hvttl", "hfvr", 0x120009},
    {"ltc", "any postfix", 10},
    {"sdtv-", nullptr, -1},
    {"sdtv-sdtv-ext", nullptr, -1},
    {"External", nullptr, -1},
    {"genlock analog", nullptr, -1},
    {"", nullptr, -1},
};

TEST(SyncModeParser, ReadsTheCasesOfItsRules)
{
    for (const SyncParseCase &c : sync_parse_cases) {
        EXPECT_EQ(ku_support_string2syncmode(c.name, c.postfix), c.mode)
            << c.name << " / " << (c.postfix ? c.postfix : "(null)");
    }
    EXPECT_EQ(ku_support_string2syncmode(nullptr, nullptr), -1);
}

struct SyncNameCase {
    int mode;
    const char *text;
};

// The low 16 bits choose the source. A source without a name is written as those bits in decimal
// and the whole word in hex, without the prefix: 0x100006 becomes "mode=6(00100006)". Polarity is
// written for source 9 only, so 0x30001 is plain "external", and 0x40009 shows that a value
// outside the four polarities leaves just "hvttl".
constexpr SyncNameCase sync_name_cases[] = {
    {0, "internal"},
    {1, "external"},
    {2, "genlock analog"},
    {0x100003, "sdtv-genlock digital"},
    {4, "slave"},
    {5, "auto"},
    {6, "mode=6(00000006)"},
    {7, "bilevel"},
    {8, "trilevel"},
    {9, "hvttl hfvf"},
    {0x10009, "hvttl hrvf"},
    {0x20009, "hvttl hfvr"},
    {0x130009, "sdtv-hvttl hrvr"},
    {0x40009, "hvttl"},
    {10, "ltc"},
    {0x100000, "sdtv-internal"},
    {0x100006, "mode=6(00100006)"},
    {0x7FFF, "mode=32767(00007fff)"},
    {-1, "mode=65535(ffffffff)"},
    {0x30001, "external"},
};

TEST(SyncModeNames, WriteTheSourceWithPrefixAndPolarity)
{
    for (const SyncNameCase &c : sync_name_cases) {
        // The longest texts, such as "sdtv-genlock digital", have 20 characters, so 21 is the
        // least that holds them when size 0 sets no bound.
        std::array<char, 21> text;
        EXPECT_EQ(ku_support_syncmode2string(c.mode, text.data(), 0), text.data());
        EXPECT_STREQ(text.data(), c.text) << std::hex << c.mode;
    }
}

// The parser's words for the sources it writes under another name.
TEST(SyncModeNames, ReadBackWhereTheNameIsAParserWord)
{
    // Sources 2 and 3 are missing because "genlock analog" and "genlock digital" are not parser
    // words, and 0x100000 because the parser refuses "sdtv-internal".
    for (int mode : {0, 1, 4, 5, 7, 8, 10, 0x100001, 0x100007, 0x100008, 0x10000A}) {
        std::array<char, 21> text;
        ku_support_syncmode2string(mode, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(ku_support_string2syncmode(text.data(), nullptr), mode) << text.data();
    }
    for (int polarity = 0; polarity < 4; ++polarity) {
        std::array<char, 21> text;
        const int mode = 9 | polarity << 16;
        ku_support_syncmode2string(mode, text.data(), static_cast<int>(text.size()));
        const std::string written = text.data();
        // The parser wants the polarity as its own argument, so the six characters of "hvttl " are
        // cut off. Polarity 3 is written as "hvttl hrvr", and "hrvr" must give 0x30009.
        EXPECT_EQ(ku_support_string2syncmode("hvttl", written.substr(6).c_str()), mode) << written;
    }
}

TEST(SyncModeNames, GiveShortNamesForTheGui)
{
    // Prefix and polarity bits do not affect these names: 0x100001 reads like 1 and 0x10000 like
    // 0.
    constexpr SyncNameCase gui[] = {
        {0, "Freerun"},  {1, "Video In"},        {2, "Ref In"},        {3, "Ref In"},   {4, "unknown"},
        {5, "unknown"},  {6, "unknown"},         {7, "Ref In"},        {8, "Ref In"},   {9, "unknown"},
        {10, "unknown"}, {0x100001, "Video In"}, {0x10000, "Freerun"}, {-1, "unknown"},
    };
    for (const SyncNameCase &c : gui)
        EXPECT_STREQ(ku_support_syncmode2guistring(c.mode), c.text) << c.mode;
}

struct SyncOutCase {
    std::vector<const char *> words;
    int value;
};

// Words are given as a list; the parser does not change them.
int parse_syncout(const std::vector<const char *> &words)
{
    // The parser takes pointers to writable characters, so each literal is copied first. The
    // vector is complete before any pointer is taken, as later growth could move the strings.
    // Words must not be null here, which is why the tests for null build their own arrays.
    std::vector<std::string> copies(words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &w : copies)
        argv.push_back(w.data());
    return ku_support_string2syncout(static_cast<int>(argv.size()), argv.data());
}

// The first word must name a type. A level is stored in tenths of a volt from bit 16 up, with
// further digits cut off: "4.7" is 47, or 0x2F, giving 0x2F0001, and "0.15" is 1. The field ends
// at 255, so "25.59" still fits and "25.6" fails. A later level replaces an earlier one, and a
// later type word drops the level before it, so "bilevel", "1.0", "trilevel" gives just 2.
const SyncOutCase syncout_cases[] = {
    {{"bilevel", "main", "green"}, 0x5001},
    {{"bilevel", "4.7"}, 0x2F0001},
    {{"bilevel", "0.15"}, 0x10001},
    {{"bilevel", "409.5"}, -1},
    {{"bilevel", "25.5"}, 0xFF0001},
    {{"bilevel", "25.59"}, 0xFF0001},
    {{"bilevel", "25.6"}, -1},
    {{"bilevel", "26"}, -1},
    {{"bilevel", "0"}, 1},
    {{"bilevel", "3.3", "0"}, 1},
    {{"trilevel", "3."}, 0x1E0002},
    {{"trilevel", "3v"}, 0x1E0002},
    {{"green"}, -1},
    {{"4.7"}, -1},
    {{"4.7", "bilevel"}, -1},
    {{"main", "4.7", "bilevel"}, -1},
    {{"bilevel", "1.0", "trilevel"}, 2},
    {{"hvttl", "bilevel"}, 1},
    {{"hvttl"}, 3},
    {{"hvttl", "hfvf"}, 3},
    {{"hvttl", "hrvf"}, 7},
    {{"hvttl", "hfvr"}, 8},
    {{"hvttl", "hrvr", "module"}, 0x2009},
    {{"hrvr"}, -1},
    {{"off", "ongreen"}, 0x4000},
    {{"user"}, 4},
    {{"userdef"}, -1},
    {{"auto"}, 10},
    {{"automatic", "2.5", "main"}, 0x19100A},
    {{"default"}, 6},
    {{"default", ""}, -1},
    {{"Bilevel"}, -1},
    {{"bilevel", "-1"}, -1},
    {{}, -1},
};

TEST(SyncOutputParser, ReadsTheCasesOfItsRules)
{
    for (const SyncOutCase &c : syncout_cases) {
        std::string shown;
        for (const char *w : c.words)
            shown += std::string(w) + " ";
        EXPECT_EQ(parse_syncout(c.words), c.value) << shown;
    }
}

TEST(SyncOutputParser, RefusesAbsentWords)
{
    char bilevel[] = "bilevel";
    char *with_null[] = {bilevel, nullptr};
    EXPECT_EQ(ku_support_string2syncout(2, with_null), -1);
    EXPECT_EQ(ku_support_string2syncout(1, nullptr), -1);
    EXPECT_EQ(ku_support_string2syncout(-1, with_null), -1);
    char hvttl[] = "hvttl";
    char *hvttl_then_null[] = {hvttl, nullptr};
    // The count ends before the null, so looking for a polarity word after "hvttl" must not reach
    // it.
    EXPECT_EQ(ku_support_string2syncout(1, hvttl_then_null), 3);
}

struct SyncOutNameCase {
    int value;
    const char *text;
};

// A flag word appears only when exactly one of the three flags is set, so 0x5001 is just
// "bilevel". The type is the low byte and the level is bits 16 to 23, which is why 0x0A000001
// shows no level.
constexpr SyncOutNameCase syncout_names[] = {
    {0x5001, "bilevel"},
    {0x2F0001, "bilevel 4.7v"},
    {0x10001, "bilevel 0.1v"},
    {0x1000, "off main"},
    {0x2002, "trilevel module"},
    {0x4003, "hvttl hfvf green"},
    {0x3000 | 4, "userdef"},
    {0x8006, "default"},
    {0xFF4007, "hvttl hrvf green 25.5v"},
    {8, "hvttl hfvr"},
    {9, "hvttl hrvr"},
    {10, "automatic"},
    {5, "mode=5(00000005)"},
    {0x00FF20FF, "mode=255(00ff20ff) module 25.5v"},
    {0x0A000001, "bilevel"},
};

TEST(SyncOutputNames, WriteTypeFlagAndLevel)
{
    for (const SyncOutNameCase &c : syncout_names) {
        // Holds the 31 characters of "mode=255(00ff20ff) module 25.5v" and the terminator.
        std::array<char, 32> text;
        EXPECT_EQ(ku_support_syncout2string(c.value, text.data(), 0), text.data());
        EXPECT_STREQ(text.data(), c.text) << std::hex << c.value;
    }
}

// Every type word with every single flag and a level reads back as written.
TEST(SyncOutputNames, ReadBackThroughTheParser)
{
    // Type 4 is left out because it is written as "userdef" while the parser knows "user", and
    // type 5 because it has no word.
    for (int type : {0, 1, 2, 3, 6, 7, 8, 9, 10}) {
        for (int flag : {0, 0x1000, 0x2000, 0x4000}) {
            for (int level : {0, 1, 47, 255}) {
                const int value = type | flag | level << 16;
                std::array<char, 32> text;
                ku_support_syncout2string(value, text.data(), static_cast<int>(text.size()));
                std::vector<std::string> words;
                std::string w;
                for (const char *p = text.data(); *p != '\0'; ++p) {
                    if (*p == ' ') {
                        words.push_back(w);
                        w.clear();
                    } else {
                        w += *p;
                    }
                }
                // No space follows the last word, so the loop leaves it in w.
                words.push_back(w);
                std::vector<const char *> argv;
                for (const std::string &s : words)
                    argv.push_back(s.c_str());
                EXPECT_EQ(parse_syncout(argv), value) << text.data();
            }
        }
    }
}

} // namespace
