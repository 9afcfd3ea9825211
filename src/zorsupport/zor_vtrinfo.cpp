// VTR status word to text: the word of each set bit, in a fixed order.
#include <cstdint>

#include "vizovi.h"
#include "zor_text.h"

namespace {

// value = bit number.
constexpr zor::named vtr_status_words[] = {
    {24, "Offline "},
    {15, "Standby "},
    {13, "Stop "},
    {12, "Eject "},
    {11, "Rewind "},
    {10, "Forward "},
    {9, "Record "},
    {8, "Play "},
    {4, "Jog "},
    {3, "Var "},
    {5, "Shuttle "},
    {21, "CassetteOut "},
    {20, "RefVideoMissing "},
    {19, "TapeTrouble "},
    {18, "HardError "},
    {16, "Local "},
};
// A bit listed twice would put two words into the text for one status.
static_assert(zor::values_unique(vtr_status_words));

// The table's order decides, not the bit number: 0x38 gives "Jog Var Shuttle ". Each word brings
// its own trailing space, bits without a word are ignored, and 0 gives an empty text.
constexpr zor::text vtrinfo_text(uint32_t info)
{
    zor::text t;
    for (const zor::named &w : vtr_status_words) {
        if (info & (1u << w.value))
            t.add(w.name);
    }
    return t;
}

constexpr std::size_t longest_vtrinfo_text = 126;
// With every bit set all the words are added, so this is the upper bound for any status.
static_assert(vtrinfo_text(0xFFFFFFFF).size == longest_vtrinfo_text);

} // namespace

extern "C" char *ku_support_vtrinfo2string(char *string, int size, int info)
{
    return zor::copy_text(vtrinfo_text(static_cast<uint32_t>(info)).view(), string, size);
}
