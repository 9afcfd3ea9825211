// ku_support_string2preset over any text: no read past it, and a preset
// read back from its letters is the same but for S, which is never written.
#include <array>
#include <cstdlib>
#include <string>

#include "exact_text.h"
#include "vizovi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ExactText text(std::string(reinterpret_cast<const char *>(data), size));
    const int preset = ku_support_string2preset(text.get());
    if (preset == -1)
        return 0;
    if ((preset & ~0xFFF) != 0)
        std::abort();
    std::array<char, 20> written;
    ku_support_preset2string(preset, written.data(), static_cast<int>(written.size()));
    if (ku_support_string2preset(written.data()) != (preset & ~0x20))
        std::abort();
    return 0;
}
