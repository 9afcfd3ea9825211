/*
 * Checks the functions that write text into a caller's buffer, first for their wording and then
 * for how they treat the buffer. Small helpers give each writer a buffer just large enough for its
 * longest text and return a std::string for comparison with the tables. The preset text is also
 * parsed back. The last test runs every writer, including those for I/O mode and sync, through one
 * table with a common signature.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "vizovi.h"

namespace {

struct TextCase {
    int value;
    const char *text;
};

std::string analog(int mode)
{
    std::array<char, 39> text;
    ku_support_analog2string(mode, text.data(), static_cast<int>(text.size()));
    return text.data();
}

TEST(AnalogNames, WriteDirectionStandardBlackLevelAndConnector)
{
    // In these rows each hex digit of the low half picks one word, and digits without a word add
    // nothing. 0x1211 reads as 1 for YUV, 2 for output, 1 for forcepal and 1 for blacklevel0. The
    // high half is ignored, so 0x7FFF0000 reads like 0. Every word brings its own trailing space.
    constexpr TextCase cases[] = {
        {0x1211, "output forcepal blacklevel0 YUV "},
        {0x2000, "auto blacklevel7.5 RGB "},
        {0x6000, "auto blacklevel7.5 "},
        {0x500, "blacklevel7.5 YC "},
        {0x3420, "colorbar forcentsc blacklevel7.5 YUVS "},
        {0x4302, "black RGBS "},
        {0x5103, "input CVBS "},
        {0xFFFF, ""},
        {0x7FFF0000, "auto blacklevel7.5 YC "},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(analog(c.value), c.text) << std::hex << c.value;
}

std::string vtrinfo(int info)
{
    // All sixteen words with their spaces make 126 characters, plus the terminator.
    std::array<char, 127> text;
    ku_support_vtrinfo2string(text.data(), static_cast<int>(text.size()), info);
    return text.data();
}

TEST(VtrStatusNames, WriteTheWordOfEverySetBitInTableOrder)
{
    // The order is not that of the bits: Play is bit 8 and comes before Local, bit 16. Bits
    // without a word are passed over, so 0xFF000000 gives only "Offline ".
    constexpr TextCase cases[] = {
        {-1, "Offline Standby Stop Eject Rewind Forward Record Play Jog Var Shuttle CassetteOut "
             "RefVideoMissing TapeTrouble HardError Local "},
        {0, ""},
        {1 << 24, "Offline "},
        {1 << 8 | 1 << 16, "Play Local "},
        {1 << 5 | 1 << 4 | 1 << 3, "Jog Var Shuttle "},
        {1 << 0 | 1 << 1 | 1 << 2 | 1 << 6 | 1 << 7 | 1 << 14 | 1 << 17 | 1 << 22 | 1 << 23, ""},
        {static_cast<int>(0xFF000000u), "Offline "},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(vtrinfo(c.value), c.text) << std::hex << c.value;
}

std::string preset(int value)
{
    std::array<char, 20> text;
    ku_support_preset2string(value, text.data(), static_cast<int>(text.size()));
    return text.data();
}

TEST(PresetNames, WriteLettersInTheirOrder)
{
    // One bit can stand for two characters: 0x2 writes "12" and 0x800 writes "fg". Bits above
    // 0xFFF are ignored, as the row for -1 shows.
    constexpr TextCase cases[] = {
        {0xFFF, "VT123456789abcdefgK"}, {0x20, ""}, {0x1, "V"}, {0x8 | 0x1, "VK"}, {0x800 | 0x2, "12fg"},
        {-1, "VT123456789abcdefgK"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(preset(c.value), c.text) << std::hex << c.value;
}

TEST(PresetParser, OrsTheBitOfEveryLetter)
{
    // Either character of a pair sets the shared bit, so "d" and "e" both give 0x400. Repeats
    // change nothing, and one unknown character makes the whole text fail.
    struct {
        const char *text;
        int preset;
    } constexpr cases[] = {
        {"VTK12345678", 0xDF}, {"h", -1},    {"", 0},      {"D", 0},
        {"d", 0x400},          {"e", 0x400}, {"Ss", 0x20}, {"vtk", 0x19},
        {"9abcdefg", 0xF00},   {"12x", -1},  {"0", -1},    {" ", -1},
        {"VVVV", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ku_support_string2preset(c.text), c.preset) << c.text;
    EXPECT_EQ(ku_support_string2preset(nullptr), -1);
}

// Every word of written bits reads back; S is read but never written.
TEST(PresetNames, ReadBackAsTheSameWord)
{
    for (int value = 0; value <= 0xFFF; ++value) {
        // 0x20 is the bit of S, so it is lost on the way through the text.
        const int written = value & ~0x20;
        EXPECT_EQ(ku_support_string2preset(preset(value).c_str()), written) << std::hex << value;
    }
}

// Each builder with the value giving its longest text.
struct Builder {
    const char *what;
    // The status writer takes its value last, so its row in the table wraps it in a lambda to fit
    // this order.
    char *(*write)(int value, char *buffer, int size);
    int value;
    const char *longest;
};

const Builder builders[] = {
    {"iomode", ku_support_iomode2string, 10 | 0x10000 | 0x40000 | 0x1000000 | 0x100,
     "YUV422STEREO/HEAD/601/CLIP/2SI"},
    {"syncmode", ku_support_syncmode2string, 0x100003, "sdtv-genlock digital"},
    {"syncout", ku_support_syncout2string, 0x00FF20FF, "mode=255(00ff20ff) module 25.5v"},
    {"analog", ku_support_analog2string, 0x3420, "colorbar forcentsc blacklevel7.5 YUVS "},
    {"vtrinfo", [](int value, char *b, int size) { return ku_support_vtrinfo2string(b, size, value); }, -1,
     "Offline Standby Stop Eject Rewind Forward Record Play Jog Var Shuttle CassetteOut "
     "RefVideoMissing TapeTrouble HardError Local "},
    {"preset", ku_support_preset2string, 0xFFF, "VT123456789abcdefgK"},
};

// A positive size bounds the text to size - 1 characters and the
// terminator; 0 or less trusts the caller with the longest text.
TEST(TextBuilders, KeepWithinAPositiveSize)
{
    for (const Builder &b : builders) {
        const std::string longest = b.longest;
        // The sizes around the longest length cover the edge: the first loses one character, the
        // next fits exactly.
        for (int size :
             {1, 2, 5, static_cast<int>(longest.size()), static_cast<int>(longest.size()) + 1, 200}) {
            std::array<char, 256> buffer;
            buffer.fill('#');
            EXPECT_EQ(b.write(b.value, buffer.data(), size), buffer.data());
            // With size 5 the preset text keeps "VT12", the terminator goes to index 4, and index
            // 5 must still hold the fill character. Size 1 leaves only the terminator.
            const std::size_t kept = std::min(longest.size(), static_cast<std::size_t>(size) - 1);
            EXPECT_EQ(std::string(buffer.data()), longest.substr(0, kept)) << b.what << " size " << size;
            EXPECT_EQ(buffer[kept + 1], '#') << b.what << " size " << size;
        }
        for (int size : {0, -1}) {
            std::array<char, 256> buffer;
            buffer.fill('#');
            b.write(b.value, buffer.data(), size);
            EXPECT_EQ(std::string(buffer.data()), longest) << b.what;
            EXPECT_EQ(buffer[longest.size() + 1], '#') << b.what;
        }
        // A null buffer is handed back as null even with a positive size.
        EXPECT_EQ(b.write(b.value, nullptr, 10), nullptr) << b.what;
    }
}

} // namespace
