/*
 * Checks the lookups that turn a single value into a fixed name, and the small parsers that go the
 * other way. Both are driven by tables whose rows carry the function to call, so one loop serves
 * many functions with the same signature. Two further tests join the directions by feeding
 * looked-up names to a parser and expecting the value they came from. Values that share a fallback
 * name, or whose name has no matching parser word, are kept out of those round trips.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "vizovi.h"

namespace {

// Some lookups compare the whole value and others only a field of it. A stray bit therefore turns
// a device mode into "Unknown", as 0x101 shows, but leaves a colour or depth name as it was. The
// colour is bits 16 to 20: 0xC261202B holds 1 there and gives "RGBA". For the depth the bits 0xC4
// of the top byte are ignored too, so 0x06000000 reads like 0x02000000, "10B".
struct LookupCase {
    const char *(*lookup)(int);
    const char *what;
    // Unsigned, so that rows such as 0x80000101 can be written without a narrowing error. The test
    // converts it to the int the lookups take, with the same bits.
    uint32_t value;
    // The fallback differs between the tables: "Unknown", "unknown", "?colormode?" or "?nbits?".
    const char *name;
};

// The rows of every name table, the values just outside them, and the
// bits each lookup ignores or keeps.
const LookupCase lookup_cases[] = {
    {ku_support_devmode2string, "devmode", 0, "Unknown"},
    {ku_support_devmode2string, "devmode", 1, "Black"},
    {ku_support_devmode2string, "devmode", 2, "Live"},
    {ku_support_devmode2string, "devmode", 3, "Display"},
    {ku_support_devmode2string, "devmode", 4, "Record"},
    {ku_support_devmode2string, "devmode", 5, "VtrLoad"},
    {ku_support_devmode2string, "devmode", 6, "VtrSave"},
    {ku_support_devmode2string, "devmode", 7, "VtrEdit"},
    {ku_support_devmode2string, "devmode", 8, "Timeline"},
    {ku_support_devmode2string, "devmode", 9, "Colorbar"},
    {ku_support_devmode2string, "devmode", 10, "Unknown"},
    {ku_support_devmode2string, "devmode", 0x101, "Unknown"},
    {ku_support_iospeed2string, "iospeed", 0, "unknown"},
    {ku_support_iospeed2string, "iospeed", 1, "1GB5"},
    {ku_support_iospeed2string, "iospeed", 2, "3GBA"},
    {ku_support_iospeed2string, "iospeed", 3, "3GBB"},
    {ku_support_iospeed2string, "iospeed", 4, "SDTV"},
    {ku_support_iospeed2string, "iospeed", 5, "unknown"},
    {ku_support_channel2string, "channel", 0, "disconnected"},
    {ku_support_channel2string, "channel", 0x80000000, "out"},
    {ku_support_channel2string, "channel", 0x80000001, "in"},
    {ku_support_channel2string, "channel", 0x80000100, "out2"},
    {ku_support_channel2string, "channel", 0x80000101, "in2"},
    {ku_support_channel2string, "channel", 1, "unknown"},
    {ku_support_channel2string, "channel", 0x80000002, "unknown"},
    {ku_support_memorymode2string, "memorymode", 0, "all"},
    {ku_support_memorymode2string, "memorymode", 1, "share_render"},
    {ku_support_memorymode2string, "memorymode", 2, "none"},
    {ku_support_memorymode2string, "memorymode", 3, "unknown"},
    {ku_support_audioinput2string, "audioinput", 0, "AIV"},
    {ku_support_audioinput2string, "audioinput", 1, "AES/EBU"},
    {ku_support_audioinput2string, "audioinput", 2, "unknown"},
    {ku_support_audiochannels2string, "audiochannels", 0, "NOAUDIO"},
    {ku_support_audiochannels2string, "audiochannels", 0x600000, "8CH"},
    {ku_support_audiochannels2string, "audiochannels", 0x400000, "unknown"},
    {ku_support_audiochannels2string, "audiochannels", 0x600001, "unknown"},
    {ku_support_audiofreq2string, "audiofreq", 48000, "48000 Hz"},
    {ku_support_audiofreq2string, "audiofreq", 96000, "96000 Hz"},
    {ku_support_audiofreq2string, "audiofreq", 44100, "unknown"},
    {ku_support_colormode2string_mode, "colormode", 0x00000, "YUV422"},
    {ku_support_colormode2string_mode, "colormode", 0x10000, "RGBA"},
    {ku_support_colormode2string_mode, "colormode", 0x20000, "LUMA"},
    {ku_support_colormode2string_mode, "colormode", 0x30000, "CHROMA"},
    {ku_support_colormode2string_mode, "colormode", 0x40000, "BGR"},
    {ku_support_colormode2string_mode, "colormode", 0x50000, "YUV422A"},
    {ku_support_colormode2string_mode, "colormode", 0x60000, "YUV444"},
    {ku_support_colormode2string_mode, "colormode", 0x70000, "YUV444A"},
    {ku_support_colormode2string_mode, "colormode", 0x80000, "YUV420"},
    {ku_support_colormode2string_mode, "colormode", 0x90000, "?colormode?"},
    {ku_support_colormode2string_mode, "colormode", 0xA0000, "YUV2QT"},
    {ku_support_colormode2string_mode, "colormode", 0xB0000, "RGB"},
    {ku_support_colormode2string_mode, "colormode", 0xC0000, "BGRA"},
    {ku_support_colormode2string_mode, "colormode", 0xD0000, "YUV422_YUYV"},
    {ku_support_colormode2string_mode, "colormode", 0xE0000, "ARGB"},
    {ku_support_colormode2string_mode, "colormode", 0xF0000, "ABGR"},
    {ku_support_colormode2string_mode, "colormode", 0x100000, "ALPHA"},
    {ku_support_colormode2string_mode, "colormode", 0x110000, "ALPHA_422A"},
    {ku_support_colormode2string_mode, "colormode", 0x120000, "ALPHA_444A"},
    {ku_support_colormode2string_mode, "colormode", 0x130000, "ALPHA_A444"},
    {ku_support_colormode2string_mode, "colormode", 0x140000, "BAYER_BGGR"},
    {ku_support_colormode2string_mode, "colormode", 0x150000, "XYZ"},
    {ku_support_colormode2string_mode, "colormode", 0x160000, "YCC"},
    {ku_support_colormode2string_mode, "colormode", 0x170000, "YCC422"},
    {ku_support_colormode2string_mode, "colormode", 0x180000, "YUV444_VYU"},
    {ku_support_colormode2string_mode, "colormode", 0x190000, "?colormode?"},
    {ku_support_colormode2string_mode, "colormode", 0x1A0000, "?colormode?"},
    {ku_support_colormode2string_mode, "colormode", 0x1B0000, "BAYER_GBRG"},
    {ku_support_colormode2string_mode, "colormode", 0x1C0000, "BAYER_GRBG"},
    {ku_support_colormode2string_mode, "colormode", 0x1D0000, "BAYER_RGGB"},
    {ku_support_colormode2string_mode, "colormode", 0x1E0000, "?colormode?"},
    {ku_support_colormode2string_mode, "colormode", 0xFFE0FFFF, "YUV422"},
    {ku_support_colormode2string_mode, "colormode", 0xC261202B, "RGBA"},
    {ku_support_bit2string_mode, "bits", 0, "8B"},
    {ku_support_bit2string_mode, "bits", 0x01000000, "10BZOR"},
    {ku_support_bit2string_mode, "bits", 0x02000000, "10B"},
    {ku_support_bit2string_mode, "bits", 0x03000000, "10BDPX"},
    {ku_support_bit2string_mode, "bits", 0x08000000, "12B"},
    {ku_support_bit2string_mode, "bits", 0x09000000, "16BLE"},
    {ku_support_bit2string_mode, "bits", 0x0A000000, "16BBE"},
    {ku_support_bit2string_mode, "bits", 0x0B000000, "10BLALE"},
    {ku_support_bit2string_mode, "bits", 0x20000000, "10BRABE"},
    {ku_support_bit2string_mode, "bits", 0x21000000, "12BDPX"},
    {ku_support_bit2string_mode, "bits", 0x22000000, "?nbits?"},
    {ku_support_bit2string_mode, "bits", 0x23000000, "10BRALEV2"},
    {ku_support_bit2string_mode, "bits", 0x28000000, "10BLABEV2"},
    {ku_support_bit2string_mode, "bits", 0x29000000, "10BLALEV2"},
    {ku_support_bit2string_mode, "bits", 0x2A000000, "10BRABEV2"},
    {ku_support_bit2string_mode, "bits", 0x2B000000, "12BDPXLE"},
    {ku_support_bit2string_mode, "bits", 0x38000000, "?nbits?"},
    {ku_support_bit2string_mode, "bits", 0x06000000, "10B"},
    {ku_support_bit2string_mode, "bits", 0xC4FFFFFF, "8B"},
};

TEST(ValueNames, LookUpEveryRowAndFallBackOutsideTheTable)
{
    // Many rows expect the same fallback name, so the message adds the kind of lookup and the
    // value in hex to tell which row failed.
    for (const LookupCase &c : lookup_cases)
        EXPECT_STREQ(c.lookup(static_cast<int>(c.value)), c.name) << c.what << std::hex << " 0x" << c.value;
}

// Every colour and depth name is a mode token that gives back its value,
// except YUV2QT, which has no token.
TEST(ValueNames, FieldNamesReadBackAsModeTokens)
{
    // Covers all 32 values of the five-bit colour field, so a colour that gains a name is tested
    // here without a change to this loop.
    for (uint32_t colour = 0; colour <= 0x1F; ++colour) {
        const std::string name = ku_support_colormode2string_mode(static_cast<int>(colour << 16));
        // The fallback name is no token, and several values share it, so it could not lead back to
        // one of them.
        if (name == "?colormode?" || name == "YUV2QT")
            continue;
        // Colour 0xB, for example, is looked up as 0xB0000, gives "RGB", and "x/RGB" must parse to
        // 0xB0000 with no other bits set.
        EXPECT_EQ(ku_support_string2videomode(("x/" + name).c_str(), 1), static_cast<int>(colour << 16))
            << name;
    }
    // Pins down the exception skipped above. If the parser learns this token, the test fails here
    // and the skip can go.
    EXPECT_EQ(ku_support_string2videomode("x/YUV2QT", 1), -1);
    // The depths are listed because the named ones are not in one run. 0x22 has only the fallback
    // name, and a value such as 0x06 shares its name with 0x02, so it would read back as the wrong
    // number.
    for (uint32_t depth :
         {0u, 1u, 2u, 3u, 8u, 9u, 0xAu, 0xBu, 0x20u, 0x21u, 0x23u, 0x28u, 0x29u, 0x2Au, 0x2Bu}) {
        const std::string name = ku_support_bit2string_mode(static_cast<int>(depth << 24));
        // The whole result is compared, so a depth token must leave the colour field at 0. Depth
        // 0x23 gives "10BRALEV2" and must come back as 0x23000000.
        EXPECT_EQ(ku_support_string2videomode(("x/" + name).c_str(), 1), static_cast<int>(depth << 24))
            << name;
    }
}

// The parsers do not agree on the result for text they don't know. Speed and frequency give 0,
// which names nothing in their tables. Audio input and channels give -1, because 0 is a real value
// there: "AIV" and "NOAUDIO". Null is treated like unknown text in each of them.
struct ParseCase {
    int (*parse)(const char *);
    const char *text;
    int value;
};

// Matching is by whole text. A speed may be all upper or all lower case but not mixed, so "3gbb"
// is 3 and "3GBb" is 0, while "aiv" is refused as an audio input. Several spellings can share a
// value, as "8CH", "AUDIO8CH" and "8 Stereo Channels" do. The unit of a frequency is optional but
// needs its space: "48000 Hz" is read and "48000Hz" is not.
const ParseCase parse_cases[] = {
    {ku_support_string2iospeed, "SDTV", 4},
    {ku_support_string2iospeed, "sdtv", 4},
    {ku_support_string2iospeed, "Sdtv", 0},
    {ku_support_string2iospeed, "1GB5", 1},
    {ku_support_string2iospeed, "1gb5", 1},
    {ku_support_string2iospeed, "3GBA", 2},
    {ku_support_string2iospeed, "3gba", 2},
    {ku_support_string2iospeed, "3GBB", 3},
    {ku_support_string2iospeed, "3gbb", 3},
    {ku_support_string2iospeed, "3GBb", 0},
    {ku_support_string2iospeed, "", 0},
    {ku_support_string2iospeed, nullptr, 0},
    {ku_support_string2audioinput, "AIV", 0},
    {ku_support_string2audioinput, "aiv", -1},
    {ku_support_string2audioinput, "AES", 1},
    {ku_support_string2audioinput, "AES/EBU", 1},
    {ku_support_string2audioinput, "EBU", -1},
    {ku_support_string2audioinput, nullptr, -1},
    {ku_support_string2audiochannels, "NOAUDIO", 0},
    {ku_support_string2audiochannels, "No Audio", 0},
    {ku_support_string2audiochannels, "1CH", 0x400000},
    {ku_support_string2audiochannels, "AUDIO1CH", 0x400000},
    {ku_support_string2audiochannels, "2CH", 0x800000},
    {ku_support_string2audiochannels, "AUDIO2CH", 0x800000},
    {ku_support_string2audiochannels, "4CH", 0xC00000},
    {ku_support_string2audiochannels, "AUDIO4CH", 0xC00000},
    {ku_support_string2audiochannels, "6CH", 0x200000},
    {ku_support_string2audiochannels, "AUDIO6CH", 0x200000},
    {ku_support_string2audiochannels, "8CH", 0x600000},
    {ku_support_string2audiochannels, "AUDIO8CH", 0x600000},
    {ku_support_string2audiochannels, "8 Stereo Channels", 0x600000},
    {ku_support_string2audiochannels, "3CH", -1},
    {ku_support_string2audiochannels, "RGBA", -1},
    {ku_support_string2audiochannels, nullptr, -1},
    {ku_support_string2audiofreq, "48000", 48000},
    {ku_support_string2audiofreq, "48000 Hz", 48000},
    {ku_support_string2audiofreq, "96000", 96000},
    {ku_support_string2audiofreq, "96000 Hz", 96000},
    {ku_support_string2audiofreq, "48000Hz", 0},
    {ku_support_string2audiofreq, "44100", 0},
    {ku_support_string2audiofreq, nullptr, 0},
};

TEST(ValueNames, SmallParsersReadTheirTexts)
{
    // Some rows pass null on purpose, so the message replaces it with a printable text.
    for (const ParseCase &c : parse_cases)
        EXPECT_EQ(c.parse(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(ValueNames, NamesReadBackThroughTheirParsers)
{
    // Starts at 1 because speed 0 is looked up as "unknown", which is also the answer for 5.
    for (int speed = 1; speed <= 4; ++speed)
        EXPECT_EQ(ku_support_string2iospeed(ku_support_iospeed2string(speed)), speed);
    // Input 1 is written in the long form "AES/EBU", so this relies on the parser taking that as
    // well as "AES".
    for (int input = 0; input <= 1; ++input)
        EXPECT_EQ(ku_support_string2audioinput(ku_support_audioinput2string(input)), input);
    // Only these two counts have names. The parser also reads "1CH" as 0x400000, for example, but
    // the lookup answers "unknown" for that value, so it can't make the trip.
    for (int channels : {0, 0x600000})
        EXPECT_EQ(ku_support_string2audiochannels(ku_support_audiochannels2string(channels)), channels);
    // The names carry the unit, so this goes through the "48000 Hz" spelling and not the bare
    // number.
    for (int rate : {48000, 96000})
        EXPECT_EQ(ku_support_string2audiofreq(ku_support_audiofreq2string(rate)), rate);
}

} // namespace
