// Video-mode texts parsed per second by ku_support_string2videomode, over
// a mix of the forms users write, for reference.
#include <benchmark/benchmark.h>

#include <array>

#include "vizovi.h"

namespace {

constexpr std::array texts = {
    "PAL",      "SMPTE274/25I", "SMPTE274/24P/RGBA/10B", "SMPTE274/23P/10B/16", "SMPTE274/29P/RGBA/FRAME",
    "NTSC/29P",
};

void String2Videomode(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        int mode = ku_support_string2videomode(texts[i], 0);
        if (mode == -1)
            state.SkipWithError(texts[i]);
        benchmark::DoNotOptimize(mode);
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(String2Videomode);
BENCHMARK_MAIN();
