// The I/O mode word of a jack: format (bits 0-7), the 2SI flag (bit 8),
// range (bits 16-17), matrix (bits 18-19) and clip (bit 24).
#ifndef ZOR_IOMODE_H
#define ZOR_IOMODE_H

#include <cstdint>

#include "zor_text.h"

namespace zor {

inline constexpr uint32_t iomode_format_mask = 0xFF;

inline constexpr named iomode_formats[] = {
    {0, "YUV422"},        {1, "RGB"},         {2, "YUV444"},    {3, "YUV422A"},     {4, "RGBA"},
    {5, "YUV444A"},       {6, "RGBA_SHIFT2"}, {7, "YUV422/12"}, {8, "YUV444/12"},   {9, "RGB/12"},
    {10, "YUV422STEREO"}, {11, "XYZ"},        {12, "RGB/8"},    {13, "XYZ/12"},     {14, "YCC422"},
    {15, "YCC"},          {16, "YCC/12"},     {17, "RGBA/8"},   {18, "YUV422A/12"},
};

// The flag words, in the order the text shows them.  A word stands for its
// value inside its field; range and matrix with both bits set have no word.
struct iomode_flag {
    const char *word;
    uint32_t field;
    uint32_t value;
};

inline constexpr iomode_flag iomode_flags[] = {
    {"HEAD", 0x30000, 0x10000}, {"FULL", 0x30000, 0x20000},     {"601", 0xC0000, 0x40000},
    {"274", 0xC0000, 0x80000},  {"CLIP", 0x1000000, 0x1000000}, {"2SI", 0x100, 0x100},
};

} // namespace zor

#endif // ZOR_IOMODE_H
