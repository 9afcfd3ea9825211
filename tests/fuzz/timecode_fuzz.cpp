// ku_asc2tc over any text: no read past it; every group of the word is two
// BCD digits; a word without marks and within the printed field widths
// reads back from its own text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exact_text.h"
#include "vizovi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ExactText text(std::string(reinterpret_cast<const char *>(data), size));
    int tc = 0;
    if (ku_asc2tc(nullptr, text.get(), &tc) != KU_OK)
        std::abort();
    const uint32_t word = static_cast<uint32_t>(tc);
    for (int nibble = 0; nibble < 8; ++nibble) {
        if (((word >> (4 * nibble)) & 0xF) > 9)
            std::abort();
    }
    // Bits 6 and 15 are marks, bits 7, 23, 30 and 31 are not printed.
    if ((word & 0xC08080C0u) != 0)
        return 0;
    std::array<char, 13> written;
    ku_tc2asc(nullptr, tc, written.data(), static_cast<int>(written.size()));
    int again = -1;
    ku_asc2tc(nullptr, written.data(), &again);
    if (again != tc)
        std::abort();
    return 0;
}
