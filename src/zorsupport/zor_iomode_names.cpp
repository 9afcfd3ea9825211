// I/O mode word to text: the format name, then "/" and the word of each
// flag field that has one.
#include <cstdint>
#include <string_view>

#include "vizovi.h"
#include "zor_iomode.h"

namespace {

constexpr const char *unknown = "unknown";

constexpr zor::text iomode_text(uint32_t iomode)
{
    zor::text t;
    t.add(zor::name_of(zor::iomode_formats, static_cast<int>(iomode & zor::iomode_format_mask), unknown));
    for (const zor::iomode_flag &f : zor::iomode_flags) {
        if ((iomode & f.field) == f.value) {
            t.add("/");
            t.add(f.word);
        }
    }
    return t;
}

// Longest text: the longest format name with one word of every field.
constexpr std::size_t longest_iomode_text = 30;
static_assert(iomode_text(10 | 0x10000 | 0x40000 | 0x1000000 | 0x100).size == longest_iomode_text);
static_assert(zor::longest_name(zor::iomode_formats) == 12);
static_assert(zor::values_unique(zor::iomode_formats) && std::size(zor::iomode_formats) == 19);
static_assert(iomode_text(7 | 0x10000 | 0x40000 | 0x1000000 | 0x100).view() == "YUV422/12/HEAD/601/CLIP/2SI");

} // namespace

extern "C" const char *ku_support_iomode2string_mode(int iomode)
{
    return zor::name_of(zor::iomode_formats, iomode & static_cast<int>(zor::iomode_format_mask), unknown);
}

extern "C" char *ku_support_iomode2string(int iomode, char *buffer, int buffersize)
{
    return zor::copy_text(iomode_text(static_cast<uint32_t>(iomode)).view(), buffer, buffersize);
}
