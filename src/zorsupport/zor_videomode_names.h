// The display names of the raster codes: the raster part of a video mode
// word (bits 0-12, and bit 15, which no named raster has) to its name.
// Shared with the parser, which checks its own table against this one.
#ifndef ZOR_VIDEOMODE_NAMES_H
#define ZOR_VIDEOMODE_NAMES_H

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zor {

// Turns the raster part of a video mode word into a display name by binary search over a constant
// table. A lookup first masks away the bits that have no say in the name, then searches for the
// remaining code and accepts only an exact match. This works as long as the rows ascend by code
// and no code has a bit outside the mask. Everything is constexpr, so the same lookup serves
// run-time callers and compile-time checks.
struct raster_name {
    // The key, compared as a whole number. Bit 12 is part of it, so 0x3F and 0x103F are separate
    // rows, "SMPTE296/24P" and "SMPTE296/23P". A row whose code had bit 13 or 14 set could not be
    // found, because the lookup clears those bits before it searches. The numbering has gaps, for
    // example 0x7 to 0x9, so a code cannot serve as an index into the table.
    uint32_t code;
    // Points to a string literal, so a name handed out by the lookup stays valid for the whole run
    // and must not be freed or changed.
    const char *name;
};

// Ascending by code, for a binary search.
inline constexpr raster_name raster_names[] = {
    {0x0, "PAL"}, {0x1, "NTSC"}, {0x2, "PALHR"},
    {0x3, "NTSCHR"}, {0x4, "PALFF"}, {0x5, "NTSCFF"},
    {0x6, "PAL608"}, {0xA, "HD360"}, {0xB, "SMPTE293/59P"},
    {0xC, "PAL/24I"}, {0xD, "TEST"}, {0xE, "VESASDI_1024x768/60P"},
    {0x10, "PAL/25P"}, {0x11, "PAL/50P"}, {0x12, "PAL/100P"},
    {0x1D, "SMPTE274/25sF"}, {0x1E, "SMPTE274/29sF"}, {0x1F, "SMPTE274/30sF"},
    {0x20, "EUREKA"}, {0x21, "SMPTE240/30I"}, {0x22, "SMPTE274/30I"},
    {0x23, "SMPTE296/60P"}, {0x24, "SMPTE240/29I"}, {0x25, "SMPTE274/29I"},
    {0x26, "SMPTE296/59P"}, {0x27, "SMPTE295/25I"}, {0x28, "SMPTE274/25I"},
    {0x29, "SMPTE274/24sF"}, {0x2A, "SMPTE274/23sF"}, {0x2B, "SMPTE274/24P"},
    {0x2C, "SMPTE274/23P"}, {0x2D, "SMPTE274/25P"}, {0x2E, "SMPTE274/29P"},
    {0x2F, "SMPTE274/30P"}, {0x31, "SMPTE296/72P"}, {0x32, "SMPTE296/71P"},
    {0x33, "SMPTE296/72P/89MHZ"}, {0x34, "SMPTE296/71P/89MHZ"}, {0x35, "SMPTE274/23I"},
    {0x36, "SMPTE274/24I"}, {0x37, "SMPTE274/47P"}, {0x38, "SMPTE274/48P"},
    {0x39, "SMPTE274/59P"}, {0x3A, "SMPTE274/60P"}, {0x3B, "SMPTE274/71P"},
    {0x3C, "SMPTE274/72P"}, {0x3D, "SMPTE274_2560/24P"}, {0x3E, "SMPTE296/24P/30MHZ"},
    {0x3F, "SMPTE296/24P"}, {0x45, "FILM2K_2048x1536/24P"}, {0x46, "FILM2K_2048x1536/24sF"},
    {0x47, "FILM2K_2048x1536/48P"}, {0x48, "FILM2K_2048x1556/24P"}, {0x49, "FILM2K_2048x1556/24sF"},
    {0x4A, "FILM2K_2048x1556/48P"}, {0x4B, "SONY2K_2048x1556/24sF"}, {0x4C, "SONY2K_2048x1556/25sF"},
    {0x52, "FILM2K_2048x1556/14sF"}, {0x53, "FILM2K_2048x1556/15sF"}, {0x54, "VESA_1024x768/30I"},
    {0x55, "VESA_1280x1024/30I"}, {0x56, "VESA_1600x1200/30I"}, {0x57, "VESA_640x480/60P"},
    {0x58, "VESA_800x600/60P"}, {0x59, "VESA_1024x768/60P"}, {0x5A, "VESA_1280x1024/60P"},
    {0x5B, "VESA_1600x1200/60P"}, {0x5C, "VESA_640x480/72P"}, {0x5D, "VESA_800x600/72P"},
    {0x5E, "VESA_1024x768/72P"}, {0x5F, "VESA_1280x1024/72P"}, {0x60, "VESA_1600x1200/72P"},
    {0x64, "SMPTE296/25P"}, {0x65, "SMPTE296/30P"}, {0x66, "SMPTE296/50P"},
    {0x67, "FILM2K_2048x1556/30sF"}, {0x68, "FILM2K_2048x1556/36sF"}, {0x69, "FILM2K_2048x1080/24sF"},
    {0x6A, "FILM2K_2048x1080/24P"}, {0x6B, "FILM2K_2048x1556/20sF"}, {0x6C, "1980x1152_25I/25I"},
    {0x6D, "SMPTE274/50P"}, {0x6E, "FILM4K_4096x2160/24sF"}, {0x6F, "FILM4K_4096x2160/24P"},
    {0x70, "LCD_3840x2400/24P"}, {0x71, "LCD_3840x2400/24sF"}, {0x72, "FILM4K_4096x3112/24sF"},
    {0x73, "FILM4K_4096x3112/24P"}, {0x74, "FILM4K_4096x3112/5sF"}, {0x75, "LCD_3840x2400/12P"},
    {0x76, "ARRI_1920x1080/48P"}, {0x77, "ARRI_1920x1080/50P"}, {0x78, "ARRI_1920x1080/60P"},
    {0x79, "SMPTE296/100P"}, {0x7A, "SMPTE296/120P"}, {0x7B, "LCD_1920x1200/24P"},
    {0x7C, "LCD_1920x1200/60P"}, {0x7D, "WXGA_1366x768/50P"}, {0x7E, "WXGA_1366x768/60P"},
    {0x7F, "WXGA_1366x768/90P"}, {0x80, "WXGA_1366x768/120P"}, {0x82, "FILM2K_2048x858/24sF"},
    {0x83, "FILM2K_1998x1080/24sF"}, {0x84, "ANALOG_1920x1080/48P"}, {0x85, "ANALOG_1920x1080/50P"},
    {0x86, "ANALOG_1920x1080/60P"}, {0x87, "QUADDVI_3840x2160/48P"}, {0x88, "QUADDVI_3840x2160/48Pf2"},
    {0x89, "QUADDVI_3840x2160/60P"}, {0x8A, "QUADDVI_3840x2160/60Pf2"}, {0x8B, "QUADSDI_3840x2160/24P"},
    {0x8C, "QUADSDI_4096x2160/24P"}, {0x8D, "FILM2K_2048x1080/25P"}, {0x8E, "HDCAM-SRx2/24I"},
    {0x8F, "HDCAM-SRx2/25I"}, {0x90, "HDCAM-SRx2/30I"}, {0x91, "HDCAM-SRx2/24sF"},
    {0x92, "HDCAM-SRx2/25sF"}, {0x93, "HDCAM-SRx2/30sF"}, {0x94, "HDCAM-SRx2/50P"},
    {0x95, "HDCAM-SRx2/60P"}, {0x96, "FILM2K_2048x1744/24P"}, {0x97, "FILM2K_2048x1080/48P"},
    {0x99, "FILM2K_2048x1080/25sF"}, {0x9A, "FILM4K_4096x1716/24P"}, {0x9B, "FILM4K_3996x2160/24P"},
    {0x9C, "FILM2K_2048x1080/30P"}, {0x9D, "FILM2K_2048x1080/50P"}, {0x9E, "FILM2K_2048x1080/60P"},
    {0x9F, "FILM2K_2048x858/24P"}, {0xA0, "FILM2K_1998x1080/24P"}, {0xAE, "QUADDVI_3840x2160/30P"},
    {0xB2, "QUADSDI_4096x2160/25P"}, {0xB3, "QUADSDI_3840x2160/25P"}, {0xB6, "QUADSDI_4096x2160/24sF"},
    {0xB7, "FILM4K_4096x2304/24P"}, {0xB8, "FILM4K_4096x2304/24sF"}, {0xC0, "FILM2K_2048x1080/30sF"},
    {0xC3, "QUADSDI_3840x2160/30P"}, {0xC4, "QUADSDI_4096x2160/30P"}, {0xC7, "QUADDVI_3840x2160/50P"},
    {0xC8, "QUADDVI_4096x2160/48P"}, {0xC9, "QUADDVI_4096x2160/50P"}, {0xCA, "QUADDVI_4096x2160/60P"},
    {0xD9, "QUADSDI_3840x2160/50P"}, {0xDA, "QUADSDI_3840x2160/60P"}, {0xDB, "QUADSDI_4096x2160/50P"},
    {0xDC, "QUADSDI_4096x2160/60P"}, {0xFB, "QUADSDI_3840x2160/48P"}, {0xFC, "QUADSDI_4096x2160/48P"},
    {0x1013, "NTSC/29P"}, {0x1014, "NTSC/59P"}, {0x1015, "NTSC/119P"},
    {0x103D, "SMPTE274_2560/23P"}, {0x103F, "SMPTE296/23P"}, {0x104B, "SONY2K_2048x1556/23sF"},
    {0x1054, "VESA_1024x768/29I"}, {0x1055, "VESA_1280x1024/29I"}, {0x1056, "VESA_1600x1200/29I"},
    {0x1057, "VESA_640x480/59P"}, {0x1058, "VESA_800x600/59P"}, {0x1059, "VESA_1024x768/59P"},
    {0x105A, "VESA_1280x1024/59P"}, {0x105B, "VESA_1600x1200/59P"}, {0x105C, "VESA_640x480/71P"},
    {0x105D, "VESA_800x600/71P"}, {0x105E, "VESA_1024x768/71P"}, {0x105F, "VESA_1280x1024/71P"},
    {0x1060, "VESA_1600x1200/71P"}, {0x1065, "SMPTE296/29P"}, {0x1067, "FILM2K_2048x1556/29sF"},
    {0x1069, "FILM2K_2048x1080/23sF"}, {0x106A, "FILM2K_2048x1080/23P"}, {0x106B, "FILM2K_2048x1556/19sF"},
    {0x1076, "ARRI_1920x1080/47P"}, {0x1078, "ARRI_1920x1080/59P"}, {0x107A, "SMPTE296/119P"},
    {0x107E, "WXGA_1366x768/59P"}, {0x1082, "FILM2K_2048x858/23sF"}, {0x1083, "FILM2K_1998x1080/23sF"},
    {0x1084, "ANALOG_1920x1080/47P"}, {0x1086, "ANALOG_1920x1080/59P"}, {0x1087, "QUADDVI_3840x2160/47P"},
    {0x1089, "QUADDVI_3840x2160/59P"}, {0x108B, "QUADSDI_3840x2160/23P"}, {0x108C, "QUADSDI_4096x2160/23P"},
    {0x108E, "HDCAM-SRx2/23I"}, {0x1090, "HDCAM-SRx2/29I"}, {0x1091, "HDCAM-SRx2/23sF"},
    {0x1093, "HDCAM-SRx2/29sF"}, {0x1095, "HDCAM-SRx2/59P"}, {0x1097, "FILM2K_2048x1080/47P"},
    {0x109C, "FILM2K_2048x1080/29P"}, {0x109E, "FILM2K_2048x1080/59P"}, {0x109F, "FILM2K_2048x858/23P"},
    {0x10A0, "FILM2K_1998x1080/23P"}, {0x10B6, "QUADSDI_4096x2160/23sF"}, {0x10C0, "FILM2K_2048x1080/29sF"},
    {0x10C3, "QUADSDI_3840x2160/29P"}, {0x10C4, "QUADSDI_4096x2160/29P"}, {0x10C8, "QUADDVI_4096x2160/47P"},
    {0x10CA, "QUADDVI_4096x2160/59P"}, {0x10DA, "QUADSDI_3840x2160/59P"}, {0x10DC, "QUADSDI_4096x2160/59P"},
    {0x10FB, "QUADSDI_3840x2160/47P"}, {0x10FC, "QUADSDI_4096x2160/47P"},
};

// Bits of a mode word that do not take part in the name: planar storage
// (13) and bit 14.  Bit 15 stays, so a word with it set has no name.
inline constexpr uint32_t raster_name_mask = 0x9FFF;

// Gives the name of the raster in a complete mode word, or null if the code has none; the caller
// has to supply its own fallback text. The other fields may be left in place: 0x0200202B, with a
// depth bit and planar storage set, is looked up as 0x2B and gives "SMPTE274/24P".
constexpr const char *raster_name_of(uint32_t videomode)
{
    // Besides bits 13 and 14 this drops everything from bit 16 up, where colour mode, audio and
    // depth are kept. Without it, a word with any of those set would miss its row. Bit 15 survives
    // on purpose: 0x802B stays 0x802B and matches nothing, instead of passing for 0x2B.
    const uint32_t code = videomode & raster_name_mask;
    const raster_name *end = std::end(raster_names);
    // Finds the first row whose code is not below the one wanted, in about eight comparisons for
    // 206 rows. The comparison takes a row and a plain number, so no dummy row has to be built for
    // the search. Rows out of order would make it skip codes that are in the table, without any
    // sign of an error.
    const raster_name *at = std::lower_bound(std::begin(raster_names), end, code,
                                             [](const raster_name &r, uint32_t c) { return r.code < c; });
    // The search gives a position, not a match, so both tests are needed. A code above the last
    // row, 0x10FC, ends at the end of the table, which must be ruled out before the row is read. A
    // code in a gap stops at the next higher row: 0x7 lands on 0xA, and the comparison turns that
    // into null instead of "HD360".
    return at != end && at->code == code ? at->name : nullptr;
}

} // namespace zor

#endif // ZOR_VIDEOMODE_NAMES_H
