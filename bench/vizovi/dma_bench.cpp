// A synchronous DMA round trip of 8 MiB through the library and the
// simulated driver (host to frame memory, then back), next to memcpy of
// the same 8 MiB in the same run, once and there and back (the two copies
// a round trip makes).  Bytes per second count the 8 MiB once per round
// trip, as an application that sends a frame and reads it back sees it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_board.h"
#include "vizovi.h"

namespace {

constexpr int size = 8 << 20;

class OpenBoard : public zorbench::OpenBoard {
public:
    OpenBoard() : zorbench::OpenBoard({{"video", "on"}, {"frames", "4"}}) {}
};

void DmaRoundTrip8MiB(benchmark::State &state)
{
    OpenBoard board;
    std::vector<char> out(size, 'x');
    std::vector<char> back(size);
    // A fresh board's frame memory is a hole in a sparse file: the first
    // write of each page costs a fault and a block reservation (tens of
    // milliseconds for 8 MiB), once per board, not per transfer.  One
    // round trip before the timed ones leaves it out of the figure.
    if (ku_memory_dma(board.ku(), 1, out.data(), 0, size, nullptr) != KU_OK ||
        ku_memory_dma(board.ku(), 0, back.data(), 0, size, nullptr) != KU_OK)
        state.SkipWithError("DMA failed");
    for (auto _ : state) {
        if (ku_memory_dma(board.ku(), 1, out.data(), 0, size, nullptr) != KU_OK ||
            ku_memory_dma(board.ku(), 0, back.data(), 0, size, nullptr) != KU_OK)
            state.SkipWithError("DMA failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{size});
}

void Memcpy8MiB(benchmark::State &state)
{
    std::vector<char> from(size, 'x');
    std::vector<char> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{size});
}

void MemcpyRoundTrip8MiB(benchmark::State &state)
{
    std::vector<char> out(size, 'x');
    std::vector<char> board(size);
    std::vector<char> back(size);
    for (auto _ : state) {
        std::memcpy(board.data(), out.data(), size);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), board.data(), size);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{size});
}

} // namespace

BENCHMARK(DmaRoundTrip8MiB)->UseRealTime();
BENCHMARK(Memcpy8MiB)->UseRealTime();
BENCHMARK(MemcpyRoundTrip8MiB)->UseRealTime();
BENCHMARK_MAIN();
