// Analog mode word to text: the words of its direction, forced standard,
// black level and connector fields, in that order, each with a space.
#include <cstdint>

#include "vizovi.h"
#include "zor_text.h"

namespace {

struct analog_field {
    int shift; // each field is four bits wide
    std::span<const zor::named> words;
};

constexpr zor::named black_levels[] = {{0, "blacklevel7.5 "}, {1, "blacklevel0 "}};
constexpr zor::named standards[] = {{1, "forcepal "}, {2, "forcentsc "}};
constexpr zor::named directions[] = {
    {0, "auto "}, {1, "input "}, {2, "output "}, {3, "black "}, {4, "colorbar "}};
constexpr zor::named connectors[] = {{0, "YC "},   {1, "YUV "},  {2, "RGB "},
                                     {3, "YUVS "}, {4, "RGBS "}, {5, "CVBS "}};

// In the order of the text.
constexpr analog_field analog_fields[] = {
    {8, directions}, {4, standards}, {0, black_levels}, {12, connectors}};

constexpr zor::text analog_text(uint32_t mode)
{
    zor::text t;
    for (const analog_field &f : analog_fields) {
        if (const char *w = zor::name_of(f.words, static_cast<int>((mode >> f.shift) & 0xF), nullptr))
            t.add(w);
    }
    return t;
}

constexpr std::size_t longest_analog_text = 38;
static_assert(analog_text(0x3420).size == longest_analog_text, "colorbar forcentsc blacklevel7.5 YUVS ");
static_assert(analog_text(0x1211).view() == "output forcepal blacklevel0 YUV ");

} // namespace

extern "C" char *ku_support_analog2string(int mode, char *string, int size)
{
    return zor::copy_text(analog_text(static_cast<uint32_t>(mode)).view(), string, size);
}
