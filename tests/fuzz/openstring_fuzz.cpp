// ku_openex over arbitrary open strings, program numbers and open types,
// against simulated nodes of two families: whatever the string says, the
// open either gives a handle that closes cleanly or fails with null.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace {

// Made once; removed when the fuzzer ends.
struct Boards {
    Boards()
    {
        sim.add_node("belmar", 0, {{"serial", "1001"}});
        sim.add_node("belmar", 1, {{"serial", "1002"}, {"openstatus", "0"}});
        sim.add_node("rowan", 0, {{"serial", "2001"}});
    }
    zorsim::testing::SimDir sim;
};

void boards() { static Boards made; }

constexpr int programs[] = {0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 15, 16, -1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    boards();
    FuzzedDataProvider input(data, size);
    int program = input.PickValueInArray(programs);
    int opentype = input.ConsumeBool() ? input.ConsumeIntegral<int>() : 0;
    std::string setup = input.ConsumeRemainingBytesAsString();

    ku_handle *ku = reinterpret_cast<ku_handle *>(&program); // must be overwritten
    int result = ku_openex(&ku, setup.c_str(), program, opentype, 0, 0);
    if ((result == KU_OK) != (ku != nullptr))
        std::abort();
    if (ku != nullptr) {
        char name[64];
        if (ku_devicename(ku, name, sizeof name) != KU_OK)
            std::abort();
        if (ku_close(ku) != KU_OK)
            std::abort();
    }
    return 0;
}
