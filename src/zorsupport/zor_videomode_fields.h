// The attribute fields of a video mode word beside the raster: each field's
// mask and its words.  A word is a token of the mode parser, a display name
// of the field's value, or both.
#ifndef ZOR_VIDEOMODE_FIELDS_H
#define ZOR_VIDEOMODE_FIELDS_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zor {

enum class word_use : uint8_t {
    token_and_name,
    token,
    name
};

struct field_word {
    const char *text;
    uint32_t value;
    word_use use = word_use::token_and_name;
};

// A token replaces its field: the mask is cleared, then the value set.
struct mode_field {
    uint32_t mask;
    std::span<const field_word> words;
};

inline constexpr field_word bitdepth_words[] = {
    {"8B", 0},
    {"10B", 0x02000000},
    {"10BRALE", 0x02000000, word_use::token},
    {"10BDPX", 0x03000000},
    {"10BLABE", 0x03000000, word_use::token},
    {"10BZOR", 0x01000000},
    {"10BLALE", 0x0B000000},
    {"10BRABE", 0x20000000},
    {"10BRALEV2", 0x23000000},
    {"10BLABEV2", 0x28000000},
    {"10BLALEV2", 0x29000000},
    {"10BRABEV2", 0x2A000000},
    {"12B", 0x08000000},
    {"12BDPX", 0x21000000},
    {"12BDPXLE", 0x2B000000},
    {"16BBE", 0x0A000000},
    {"16BLE", 0x09000000},
    {"16B", 0x09000000, word_use::token},
};

inline constexpr field_word colormode_words[] = {
    {"YUV422", 0},
    {"YUV422_UYVY", 0, word_use::token},
    {"RGBA", 0x10000},
    {"LUMA", 0x20000},
    {"MONO", 0x20000, word_use::token},
    {"CHROMA", 0x30000},
    {"BGR", 0x40000},
    {"YUV422A", 0x50000},
    {"YUV444", 0x60000},
    {"YUV444A", 0x70000},
    {"YUV420", 0x80000},
    {"YUV2QT", 0xA0000, word_use::name},
    {"RGB", 0xB0000},
    {"BGRA", 0xC0000},
    {"YUV422_YUYV", 0xD0000},
    {"YUYV", 0xD0000, word_use::token},
    {"ARGB", 0xE0000},
    {"ABGR", 0xF0000},
    {"ALPHA", 0x100000},
    {"ALPHA_422A", 0x110000},
    {"ALPHA_444A", 0x120000},
    {"ALPHA_A444", 0x130000},
    {"BAYER_BGGR", 0x140000},
    {"XYZ", 0x150000},
    {"YCC", 0x160000},
    {"YCC422", 0x170000},
    {"YUV444_VYU", 0x180000},
    {"BAYER_GBRG", 0x1B0000},
    {"BAYER_GRBG", 0x1C0000},
    {"BAYER_RGGB", 0x1D0000},
};

// Field values 5 and 7 have no word.
inline constexpr field_word audiochannel_words[] = {
    {"NOAUDIO", 0},
    {"1CH", 0x400000, word_use::token},
    {"AUDIO1CH", 0x400000, word_use::token},
    {"2CH", 0x800000, word_use::token},
    {"AUDIO2CH", 0x800000, word_use::token},
    {"4CH", 0xC00000, word_use::token},
    {"AUDIO4CH", 0xC00000, word_use::token},
    {"6CH", 0x200000, word_use::token},
    {"AUDIO6CH", 0x200000, word_use::token},
    {"8CH", 0x600000},
    {"AUDIO8CH", 0x600000, word_use::token},
};

inline constexpr field_word samplesize_words[] = {{"16", 0x04000000}, {"32", 0}};
inline constexpr field_word storage_words[] = {{"FRAME", 0x40000000}, {"FIELD", 0}};
inline constexpr field_word planar_words[] = {{"PLANAR", 0x2000}};
inline constexpr field_word lineorder_words[] = {{"BOTTOM2TOP", 0x80000000}};

inline constexpr mode_field bitdepth_field{0x3B000000, bitdepth_words};
inline constexpr mode_field colormode_field{0x001F0000, colormode_words};
inline constexpr mode_field audiochannel_field{0x00E00000, audiochannel_words};

inline constexpr std::array<mode_field, 7> attribute_fields = {
    bitdepth_field,
    colormode_field,
    audiochannel_field,
    mode_field{0x04000000, samplesize_words},
    mode_field{0x40000000, storage_words},
    mode_field{0x00002000, planar_words},
    mode_field{0x80000000, lineorder_words},
};

// The display name of a field value, or null.
constexpr const char *field_name(const mode_field &field, uint32_t value)
{
    for (const field_word &w : field.words) {
        if (w.use != word_use::token && w.value == value)
            return w.text;
    }
    return nullptr;
}

// The field value a token stands for, or nothing when it is not a token.
constexpr std::optional<uint32_t> field_token(const mode_field &field, std::string_view token)
{
    for (const field_word &w : field.words) {
        if (w.use != word_use::name && token == w.text)
            return w.value;
    }
    return std::nullopt;
}

} // namespace zor

#endif // ZOR_VIDEOMODE_FIELDS_H
