// Cost of one synchronous request through ox_driver_call to a driver that
// answers at once, next to the floor: the same work without the library
// (clear the record, lock and unlock one mutex, the same ioctl on the same
// descriptor).  A firmware update sends some 21 million such requests.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/ioctl.h>

#include <cstdlib>

#include "ku_internal.h"
#include "testing/sim_dir.h"

namespace {

constexpr uint32_t register_offset = 0x10;

// One simulated board, opened as the updater opens it.
class OpenBoard {
  public:
    OpenBoard()
    {
        sim_.add_node("belmar", 0, {{"csr.0x10", "0x1234"}});
        if (ku_openex(&ku_, "PCI,card:0", 14, 0, 0, 0) != KU_OK)
            std::abort();
    }
    ~OpenBoard() { ku_close(ku_); }
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;
    ku_handle *ku() const { return ku_; }

  private:
    zorsim::testing::SimDir sim_;
    ku_handle *ku_ = nullptr;
};

void RegisterReadThroughLibrary(benchmark::State &state)
{
    OpenBoard board;
    for (auto _ : state) {
        oxlink_debug rec;
        ku_record_init(&rec);
        rec.debug = OXLINK_DEBUG_CSR_READ;
        rec.offset = register_offset;
        int st = ox_driver_call(board.ku(), OXLINK_REQ_DEBUG, &rec);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(rec.result);
    }
    state.SetLabel("ox_driver_call");
}

// The register primitive the programmers use.
void RegisterReadThroughDebugCall(benchmark::State &state)
{
    OpenBoard board;
    for (auto _ : state) {
        uint32_t value = 0;
        uint32_t st = ox_debug_call(board.ku(), OXLINK_DEBUG_CSR_READ, register_offset, 0, &value);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel("ox_debug_call");
}

void RegisterReadFloor(benchmark::State &state)
{
    OpenBoard board;
    const ku_record *h = ku_internal(board.ku());
    const int fd = h->fd;
    const auto drivermagic = static_cast<uint32_t>(h->vizovi.drivermagic);
    pthread_mutex_t lock;
    pthread_mutex_init(&lock, nullptr);
    for (auto _ : state) {
        oxlink_debug rec{};
        rec.base = oxlink_base{sizeof(rec), drivermagic, OXLINK_REQ_DEBUG, 0};
        rec.debug = OXLINK_DEBUG_CSR_READ;
        rec.offset = register_offset;
        pthread_mutex_lock(&lock);
        int res = ioctl(fd, 0, &rec);
        pthread_mutex_unlock(&lock);
        benchmark::DoNotOptimize(res);
        benchmark::DoNotOptimize(rec.result);
    }
    pthread_mutex_destroy(&lock);
    state.SetLabel("record, mutex, ioctl");
}

BENCHMARK(RegisterReadFloor);
BENCHMARK(RegisterReadThroughDebugCall);
BENCHMARK(RegisterReadThroughLibrary);

} // namespace

BENCHMARK_MAIN();
