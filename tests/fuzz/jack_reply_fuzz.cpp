// The jack services against a driver whose every reply comes from the
// input (ScriptedBoard): names read into caller buffers of any size, names
// looked up from buffers without a terminator, and memory-setup replies
// that claim any number of jacks.  One handle serves every input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "scripted_handle.h"
#include "vizovi.h"

extern "C" int ku_usleep(ku_handle *, int) { return KU_OK; }

namespace {

using zorfuzz::check;

// A jack's name into a heap buffer of exactly the size given.
void jack_name(ku_handle *ku, FuzzedDataProvider &input)
{
    const int size = input.ConsumeIntegralInRange(0, 48);
    std::vector<char> name(static_cast<size_t>(size), 'x');
    ku_jack_find(ku, input.ConsumeIntegralInRange(0, 20), size > 0 ? name.data() : nullptr, size, nullptr);
    if (size > 0)
        check(std::memchr(name.data(), '\0', name.size()) != nullptr);
}

// A name to look up, exactly as many bytes as given and no terminator.
void jack_lookup(ku_handle *ku, FuzzedDataProvider &input)
{
    const int size = input.ConsumeIntegralInRange(0, 40);
    auto name = std::make_unique<char[]>(static_cast<size_t>(size) + 1);
    for (int i = 0; i < size; ++i)
        name[static_cast<size_t>(i)] = static_cast<char>(input.ConsumeIntegralInRange(1, 255));
    int jack = -2;
    ku_jack_find(ku, -1, name.get(), size, &jack);
}

// Exactly njacks pointers to records of their own.
void memory_setup(ku_handle *ku, FuzzedDataProvider &input)
{
    const int njacks = input.ConsumeIntegralInRange(-1, 17);
    const bool query = input.ConsumeBool();
    const size_t n = njacks > 0 ? static_cast<size_t>(njacks) : 0;
    auto records = std::make_unique<ku_jack_memoryinfo[]>(n + 1);
    auto pointers = std::make_unique<ku_jack_memoryinfo *[]>(n + 1);
    for (size_t i = 0; i < n; ++i)
        pointers[i] = &records[i];
    int count = -1;
    const int res =
        ku_jack_memorysetup(ku, query ? 1 : 0, n > 0 ? pointers.get() : nullptr, njacks, &count, 0);
    // Reading without records is refused first.
    if (njacks < 0 || njacks > 16)
        check(res == KU_ERROR_JACK_INVALID || (query && n == 0 && res == KU_ERROR_BUFFER_NULL));
}

void jack_status_and_matrix(ku_handle *ku, FuzzedDataProvider &input)
{
    ku_jack_info info{};
    ku_jack_status(ku, input.ConsumeIntegralInRange(0, 20), &info);
    ku_jack_matrixinfo m{};
    ku_jack_matrix(ku, 0, 1, input.ConsumeIntegralInRange(0, 3), 0, &m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ScriptedHandle &f = zorfuzz::scripted_handle();
    FuzzedDataProvider input(data, size);
    f.board->script(&input);
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            jack_name(f.ku, input);
            break;
        case 1:
            jack_lookup(f.ku, input);
            break;
        case 2:
            memory_setup(f.ku, input);
            break;
        case 3:
            jack_status_and_matrix(f.ku, input);
            break;
        }
    }
    f.board->script(nullptr);
    return 0;
}
