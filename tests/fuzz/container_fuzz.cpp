// The container reader: bs_init_data over arbitrary bytes, then the
// registry and catalogue over what it loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bootstrap.h"
#include "registry_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No data means the built-in registry, which is not read from input.
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    bs_handle *pbs = nullptr;
    int result = bs_init_data(&pbs, bytes.data(), static_cast<unsigned int>(size));
    if (result == KU_OK)
        zorfuzz::walk_registry(pbs);
    bs_free(pbs);
    return 0;
}
