// ku_support_string2syncmode over any name and postfix: no read past
// either, and a mode read back from its own text is the same mode (but for
// the genlock sources, whose names are not the parser's words).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <string>

#include "exact_text.h"
#include "vizovi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool with_postfix = input.ConsumeBool();
    zorfuzz::ExactText postfix(input.ConsumeRandomLengthString(16));
    zorfuzz::ExactText name(input.ConsumeRemainingBytesAsString());
    const int mode = ku_support_string2syncmode(name.get(), with_postfix ? postfix.get() : nullptr);
    if (mode == -1)
        return 0;
    const int source = mode & 0xFFFF;
    if (source == 2 || source == 3)
        return 0;
    std::array<char, 21> written;
    ku_support_syncmode2string(mode, written.data(), static_cast<int>(written.size()));
    const std::string text = written.data();
    const std::size_t space = text.find(' ');
    const std::string first = text.substr(0, space);
    const std::string second = space == std::string::npos ? "" : text.substr(space + 1);
    const int again =
        ku_support_string2syncmode(first.c_str(), space == std::string::npos ? nullptr : second.c_str());
    if (again != mode)
        std::abort();
    return 0;
}
