// ku_support_string2videomode over any text and offset: no read past the
// text; a result with an offset has no raster bits; a raster name that
// parses reads back as a raster of the same name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "exact_text.h"
#include "vizovi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int offset = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<int>(-2, 80);
    zorfuzz::ExactText text(input.ConsumeRemainingBytesAsString());
    const int mode = ku_support_string2videomode(text.get(), offset);
    if (mode == -1)
        return 0;
    if (offset != 0 && (mode & 0x1FFF) != 0)
        std::abort();
    const char *name = ku_support_videomode2string(mode);
    if (std::strcmp(name, "?") == 0)
        return 0;
    const int again = ku_support_string2videomode(name, 0);
    if (again != -1 && std::strcmp(ku_support_videomode2string(again), name) != 0)
        std::abort();
    // The field names of the word are tokens that give the same fields back.
    const std::string fields = std::string("x/") + ku_support_bit2string_mode(mode);
    const int depth = ku_support_string2videomode(fields.c_str(), 1);
    if (depth != -1 && static_cast<unsigned>(depth) != (static_cast<unsigned>(mode) & 0x3B000000u))
        std::abort();
    return 0;
}
