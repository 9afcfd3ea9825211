// ku_support_string2iomode over any text and offset: no read past the
// text, and a word read back from its own text is the same word but for
// range and matrix fields with both bits set, which have no words.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>

#include "exact_text.h"
#include "vizovi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int offset = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<int>(-2, 80);
    const int textsize = input.ConsumeIntegralInRange<int>(-1, 32);
    zorfuzz::ExactText text(input.ConsumeRemainingBytesAsString());
    const int iomode = ku_support_string2iomode(text.get(), offset);
    if (iomode == -1)
        return 0;
    std::array<char, 31> written;
    ku_support_iomode2string(iomode, written.data(), static_cast<int>(written.size()));
    int expected = iomode;
    if ((iomode & 0x30000) == 0x30000)
        expected &= ~0x30000;
    if ((iomode & 0xC0000) == 0xC0000)
        expected &= ~0xC0000;
    if (ku_support_string2iomode(written.data(), 0) != expected)
        std::abort();
    // A short buffer gets a cut, terminated text.
    std::array<char, 33> cut;
    cut.fill('#');
    ku_support_iomode2string(iomode, cut.data(), textsize);
    if (textsize > 0 && cut[static_cast<std::size_t>(textsize)] != '#')
        std::abort();
    return 0;
}
