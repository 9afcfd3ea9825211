/*
 * Pins how a mode word becomes a raster name. A table gives exact words with their names, then two
 * sweeps over the codes 0 to 0x1FFF count the distinct names and set higher bits on each code to
 * see which of them change the result. A code without a name is expected to come back as "?".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "vizovi.h"

namespace {

struct NameCase {
    uint32_t mode;
    const char *name;
};

// Rows from every part of the table, and the words around them.
constexpr NameCase name_cases[] = {
    {0x00, "PAL"},
    {0x01, "NTSC"},
    {0x06, "PAL608"},
    {0x07, "?"},
    {0x0A, "HD360"},
    {0x0E, "VESASDI_1024x768/60P"},
    {0x12, "PAL/100P"},
    {0x13, "?"},
    {0x1D, "SMPTE274/25sF"},
    {0x2B, "SMPTE274/24P"},
    {0x202B, "SMPTE274/24P"},
    {0x402B, "SMPTE274/24P"},
    {0x1002B, "SMPTE274/24P"},
    {0xFFFF602B, "SMPTE274/24P"},
    {0x802B, "?"},
    {0x33, "SMPTE296/72P/89MHZ"},
    {0x3D, "SMPTE274_2560/24P"},
    {0x103D, "SMPTE274_2560/23P"},
    {0x6C, "1980x1152_25I/25I"},
    {0x8E, "HDCAM-SRx2/24I"},
    {0xFC, "QUADSDI_4096x2160/48P"},
    {0xFD, "?"},
    {0x1013, "NTSC/29P"},
    {0x1015, "NTSC/119P"},
    {0x1003, "?"},
    {0x10FC, "QUADSDI_4096x2160/47P"},
    {0x1FFF, "?"},
    {0x0200002B, "SMPTE274/24P"},
};

TEST(VideomodeNames, NameTheRasterPartOfAModeWord)
{
    for (const NameCase &c : name_cases) {
        // 0xFFFF602B is too large for a positive int, hence the cast; without bits 13, 14 and 16
        // to 31 it is 0x2B.
        EXPECT_STREQ(ku_support_videomode2string(static_cast<int>(c.mode)), c.name)
            << std::hex << "mode 0x" << c.mode;
    }
}

TEST(VideomodeNames, Name206RasterCodesEachDifferently)
{
    std::set<std::string> names;
    for (int code = 0; code <= 0x1FFF; ++code) {
        std::string name = ku_support_videomode2string(code);
        // The set drops repeats, so two codes sharing a name would lower the count.
        if (name != "?")
            names.insert(name);
    }
    EXPECT_EQ(names.size(), 206u);
}

TEST(VideomodeNames, IgnoreBits13And14ButNotBit15)
{
    for (int code = 0; code <= 0x1FFF; ++code) {
        const char *name = ku_support_videomode2string(code);
        EXPECT_STREQ(ku_support_videomode2string(code | 0x2000), name) << code;
        EXPECT_STREQ(ku_support_videomode2string(code | 0x4000), name) << code;
        // Bits 16 to 30 join in here; bit 31 stays clear, which keeps the int positive.
        EXPECT_STREQ(ku_support_videomode2string(code | 0x6000 | 0x7FFF0000), name) << code;
        EXPECT_STREQ(ku_support_videomode2string(code | 0x8000), "?") << code;
    }
}

} // namespace
