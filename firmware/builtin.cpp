// The five images built into the updater, and the version notations the
// generator accepts.
#include <array>
#include <variant>

#include "fwgen.h"

namespace zorfwgen {
namespace {

struct Builtin {
    std::string_view file;
    std::variant<BitstreamDesc, JedecDesc, PlxDesc> desc;
};

const std::array<Builtin, 5> &builtins()
{
    static const std::array<Builtin, 5> table = {{
        {"ic1_top_2_6_22_1.bit", BitstreamDesc{0x01020616, 28734918, "2016/09/05", "14:05:31"}},
        {"ironwood_288.jed", JedecDesc{"288", 332, 6929, 1471776, "ironwood"}},
        {"sdi3g_129.jed", JedecDesc{"129", 256, 6869, 1467843, "sdi3g"}},
        {"plx_1_4_3_1.bin", PlxDesc{0x01010403, 1284}},
        {"plx_2_2_0_1.bin", PlxDesc{0x01020200, 66}},
    }};
    return table;
}

// One overload per descriptor type, so that the generic lambda in make_builtin() compiles for each
// alternative of the variant.
std::vector<uint8_t> make(const BitstreamDesc &s) { return make_bitstream(s); }
std::vector<uint8_t> make(const JedecDesc &s) { return make_jedec(s); }
std::vector<uint8_t> make(const PlxDesc &s) { return make_plx(s); }

} // namespace

bool parse_version(std::string_view text, uint32_t &word)
{
    std::array<unsigned, 4> field{};
    size_t pos = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        size_t start = pos;
        // Stopping after three digits bounds the value at 999, so it cannot overflow; a fourth
        // digit then fails the check for a dot or for the end of the text.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            field[i] = field[i] * 10 + static_cast<unsigned>(text[pos++] - '0');
        if (pos == start || field[i] > 255)
            return false;
    }
    if (pos != text.size())
        return false;
    word = version_word(field[0], field[1], field[2], field[3]);
    return true;
}

// A result of 0 is ambiguous: "000" gives it as well as rejected text.
uint32_t jedec_version_word(std::string_view digits)
{
    if (digits.empty() || digits.size() > 4)
        return 0;
    // Indexed by digit position: the fourth digit, fix, goes to the top byte, so "1234" gives
    // 0x04010203.
    constexpr std::array<unsigned, 4> shift = {16, 8, 0, 24};
    uint32_t word = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        word |= static_cast<uint32_t>(digits[i] - '0') << shift[i];
    }
    return word;
}

std::vector<std::string_view> builtin_image_files()
{
    std::vector<std::string_view> files;
    for (const Builtin &b : builtins())
        files.push_back(b.file);
    return files;
}

// The name must match exactly. The image is generated anew on each call, nothing is cached.
std::vector<uint8_t> make_builtin(std::string_view file)
{
    for (const Builtin &b : builtins())
        if (b.file == file)
            return std::visit([](const auto &s) { return make(s); }, b.desc);
    return {};
}

// Holds all the images in memory at once, the FPGA one alone nearly 29 MB.
std::vector<BuiltinImage> builtin_images()
{
    std::vector<BuiltinImage> images;
    for (const Builtin &b : builtins())
        images.push_back({b.file, make_builtin(b.file)});
    return images;
}

} // namespace zorfwgen
