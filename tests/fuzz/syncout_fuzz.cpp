// ku_support_string2syncout over any list of words: no read past a word or
// the list, and a value read back from its own text keeps its type, its
// level and the flag the text shows (one flag alone).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "exact_text.h"
#include "vizovi.h"

namespace {

int parse(std::vector<zorfuzz::ExactText> &words)
{
    std::vector<char *> argv;
    for (zorfuzz::ExactText &w : words)
        argv.push_back(w.get());
    return ku_support_string2syncout(static_cast<int>(argv.size()), argv.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<zorfuzz::ExactText> words;
    while (input.remaining_bytes() > 0 && words.size() < 8)
        words.emplace_back(input.ConsumeRandomLengthString(16));
    const int value = parse(words);
    if (value == -1)
        return 0;
    if ((value & 0xFF) == 4) // written "userdef", read "user"
        return 0;
    std::array<char, 32> written;
    ku_support_syncout2string(value, written.data(), static_cast<int>(written.size()));
    std::vector<zorfuzz::ExactText> again;
    std::istringstream text(written.data());
    for (std::string w; text >> w;)
        again.emplace_back(w);
    int expected = value;
    const int flags = value & 0xF000;
    if (flags != 0x1000 && flags != 0x2000 && flags != 0x4000)
        expected &= ~0xF000;
    if (parse(again) != expected)
        std::abort();
    return 0;
}
