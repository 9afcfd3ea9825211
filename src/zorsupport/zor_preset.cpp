// Preset word to its letters and back.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"

namespace {

// Both directions run off one table, whose rows pair a bit with the text written for it and the
// characters that read as it. Writing walks the rows in order and appends the text of each bit
// that is set. Reading looks up one character at a time and ORs the bits together, so the order
// and repetition of letters in the input do not matter.
struct preset_letters {
    int bit;
    const char *written; // null: read, never written
    std::string_view read;
};

// In the order they are written.  Upper-case 'D' is read and adds nothing.
constexpr preset_letters presets[] = {
    {0x1, "V", "Vv"},   {0x10, "T", "Tt"},     {0x2, "12", "12"},   {0x4, "34", "34"},   {0x40, "56", "56"},
    {0x80, "78", "78"}, {0x100, "9a", "9a"},   {0x200, "bc", "bc"}, {0x400, "de", "de"}, {0x800, "fg", "fg"},
    {0x8, "K", "Kk"},   {0x20, nullptr, "Ss"}, {0, nullptr, "D"},
};

constexpr std::optional<int> letter_bit(char c)
{
    for (const preset_letters &p : presets) {
        if (p.read.find(c) != std::string_view::npos)
            return p.bit;
    }
    return std::nullopt;
}

constexpr bool letters_unique()
{
    // Counts the rows that hold c, its own row included, so exactly 1 means that no other row
    // claims it.
    int seen = 0;
    for (const preset_letters &p : presets) {
        for (char c : p.read) {
            for (const preset_letters &q : presets) {
                seen += q.read.find(c) != std::string_view::npos ? 1 : 0;
            }
            if (seen != 1)
                return false;
            seen = 0;
        }
    }
    return true;
}
static_assert(letters_unique(), "a letter stands for one bit");

constexpr zor::text preset_text(int preset)
{
    zor::text t;
    for (const preset_letters &p : presets) {
        // Bit 0x20 has no written text, so a preset of 0x20 alone gives an empty string.
        if (p.written != nullptr && (preset & p.bit) != 0)
            t.add(p.written);
    }
    return t;
}

constexpr std::size_t longest_preset_text = 19;
// Eight two-character pairs and the letters V, T and K make 19.
static_assert(preset_text(0xFFF).size == longest_preset_text);
static_assert(preset_text(0xFFF).view() == "VT123456789abcdefgK");

constexpr int parse_preset(std::string_view text)
{
    int preset = 0;
    for (char c : text) {
        std::optional<int> bit = letter_bit(c);
        if (!bit)
            return -1;
        // Either half of a pair sets the whole bit: "1", "2" and "12" all give 0x2.
        preset |= *bit;
    }
    return preset;
}
static_assert(parse_preset("VTK12345678") == 0xDF && parse_preset("") == 0 && parse_preset("h") == -1);

} // namespace

extern "C" char *ku_support_preset2string(int preset, char *tmp, int tmpsize)
{
    return zor::copy_text(preset_text(preset).view(), tmp, tmpsize);
}

extern "C" int ku_support_string2preset(const char *preset)
{
    std::optional<std::string_view> text = zor::text_arg(preset);
    // Null gives -1, while an empty string is a valid preset of 0.
    return text ? parse_preset(*text) : -1;
}
