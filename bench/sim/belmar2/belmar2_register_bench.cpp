// Cost of one register request to the virtual Belmar2, as the FPGA update
// sends some 21 million of them (mostly data-window reads and writes):
// through the whole stand-in (interposer, driver core, board), through the
// board alone, and the floors beneath: the minimal board behind the same
// core, a plain system call on a real descriptor, and a memory read.
// s_per_21M extrapolates the per-request cost to a whole FPGA update.
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "belmar2/belmar2_board.h"
#include "belmar2/register_map.h"
#include "testing/sim_dir.h"
#include "vizovi.h"

namespace {

using namespace zorsim::belmar2;

void per_update(benchmark::State &state)
{
    state.counters["s_per_21M"] = benchmark::Counter(
        1.0 / 21e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct OpenNode {
    explicit OpenNode(const char *kind)
    {
        sim.add_node("belmar", 0, {{"kind", kind}});
        fd = ::open("/dev/belmar0", O_RDWR);
        oxlink_open open_record;
        std::memset(&open_record, 0, sizeof(open_record));
        open_record.base = {sizeof(oxlink_open), OXLINK_IDLE_MAGIC, OXLINK_REQ_OPEN, 0};
        ioctl(fd, 0, &open_record);
        magic = open_record.drivermagic;
    }
    ~OpenNode() { ::close(fd); }

    oxlink_debug record(uint32_t op, uint32_t offset, uint32_t value) const
    {
        oxlink_debug r;
        std::memset(&r, 0, sizeof(r));
        r.base = {sizeof(oxlink_debug), magic, OXLINK_REQ_DEBUG, 0};
        r.debug = op;
        r.offset = offset;
        r.value = value;
        return r;
    }

    zorsim::testing::SimDir sim;
    int fd = -1;
    uint32_t magic = 0;
};

void BM_WindowReadThroughStandIn(benchmark::State &state)
{
    OpenNode node("belmar2");
    oxlink_debug read = node.record(OXLINK_DEBUG_CSR_READ, flash_window, 0);
    uint32_t w = 0;
    for (auto _ : state) {
        read.offset = flash_window + 4 * (w++ & 1023);
        ioctl(node.fd, 0, &read);
        benchmark::DoNotOptimize(read.result);
    }
    if (read.base.cmd_reply != KU_OK)
        state.SkipWithError("register read failed");
    per_update(state);
}
BENCHMARK(BM_WindowReadThroughStandIn);

void BM_WindowWriteThroughStandIn(benchmark::State &state)
{
    OpenNode node("belmar2");
    oxlink_debug write = node.record(OXLINK_DEBUG_CSR_WRITE, flash_window, 0);
    uint32_t w = 0;
    for (auto _ : state) {
        write.offset = flash_window + 4 * (w & 1023);
        write.value = w++;
        ioctl(node.fd, 0, &write);
        benchmark::ClobberMemory();
    }
    if (write.base.cmd_reply != KU_OK)
        state.SkipWithError("register write failed");
    per_update(state);
}
BENCHMARK(BM_WindowWriteThroughStandIn);

void BM_FlashStatusReadThroughStandIn(benchmark::State &state)
{
    OpenNode node("belmar2");
    // The controller takes no flash command before its reset write, as the
    // updater's first write gives it; without one this would time an early
    // refusal instead of a status read.
    oxlink_debug reset = node.record(OXLINK_DEBUG_CSR_WRITE, flash_controller_reset, 0);
    ioctl(node.fd, 0, &reset);
    if (reset.base.cmd_reply != KU_OK) {
        state.SkipWithError("controller reset failed");
        return;
    }
    oxlink_debug read = node.record(OXLINK_DEBUG_CSR_READ, flash_command_register(3, spi::rdsr1), 0);
    for (auto _ : state) {
        ioctl(node.fd, 0, &read);
        benchmark::DoNotOptimize(read.result);
    }
    if (read.base.cmd_reply != KU_OK)
        state.SkipWithError("register read failed");
}
BENCHMARK(BM_FlashStatusReadThroughStandIn);

// The same core with the minimal board (a hash map of registers).
void BM_RegisterReadMinimalBoard(benchmark::State &state)
{
    OpenNode node("minimal");
    oxlink_debug read = node.record(OXLINK_DEBUG_CSR_READ, flash_window, 0);
    for (auto _ : state) {
        ioctl(node.fd, 0, &read);
        benchmark::DoNotOptimize(read.result);
    }
    per_update(state);
}
BENCHMARK(BM_RegisterReadMinimalBoard);

void BM_WindowReadBoardOnly(benchmark::State &state)
{
    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0, {{"kind", "belmar2"}});
    std::string error;
    std::unique_ptr<Belmar2Board> board = Belmar2Board::open(sim.node_dir("belmar", 0), &error);
    if (board == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint32_t w = 0;
    uint32_t value = 0;
    for (auto _ : state) {
        board->csr_read(flash_window + 4 * (w++ & 1023), value);
        benchmark::DoNotOptimize(value);
    }
    per_update(state);
}
BENCHMARK(BM_WindowReadBoardOnly);

// Floors: one system call that the interposer passes to the kernel, and
// one 32-bit read of memory.
void BM_FloorRealIoctl(benchmark::State &state)
{
    int fd = ::open("/dev/null", O_RDWR);
    int arg = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ioctl(fd, 0, &arg));
    ::close(fd);
    per_update(state);
}
BENCHMARK(BM_FloorRealIoctl);

void BM_FloorMemoryRead(benchmark::State &state)
{
    static uint32_t words[1024];
    uint32_t w = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(words[w++ & 1023]);
    }
    per_update(state);
}
BENCHMARK(BM_FloorMemoryRead);

} // namespace

BENCHMARK_MAIN();
