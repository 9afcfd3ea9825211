// Cost of one synchronous request through ox_driver_call to a driver that
// answers at once, next to the floor: the same work without the library
// (clear the record, lock and unlock one mutex, the same ioctl on the same
// descriptor).  A firmware update sends some 21 million such requests.
// The board status read, four requests in one call, is held against four
// of those floors and against the same four requests sent without the
// library.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/ioctl.h>

#include <cstdlib>

#include "bench_board.h"
#include "ku_internal.h"

namespace {

constexpr uint32_t register_offset = 0x10;

class OpenBoard : public zorbench::OpenBoard {
public:
    OpenBoard() : zorbench::OpenBoard({{"csr.0x10", "0x1234"}, {"video", "on"}}) {}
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

// One request the floor's way: clear the record, give it its header, let
// fill set the request fields, lock, ioctl, unlock.
template <typename Record, typename Fill = void (*)(Record &)>
void raw_request(
    int fd, uint32_t drivermagic, uint32_t code, pthread_mutex_t &lock, Fill fill = [](Record &) {})
{
    Record rec{};
    rec.base = oxlink_base{sizeof(rec), drivermagic, code, 0};
    fill(rec);
    pthread_mutex_lock(&lock);
    int res = ioctl(fd, 0, &rec);
    pthread_mutex_unlock(&lock);
    benchmark::DoNotOptimize(res);
    benchmark::DoNotOptimize(rec);
}

// The floor's descriptor, driver magic and mutex.
class FloorPath {
public:
    explicit FloorPath(const OpenBoard &board)
        : fd(ku_internal(board.ku())->fd),
          magic(static_cast<uint32_t>(ku_internal(board.ku())->vizovi.drivermagic))
    {
        pthread_mutex_init(&lock, nullptr);
    }
    ~FloorPath() { pthread_mutex_destroy(&lock); }
    FloorPath(const FloorPath &) = delete;
    FloorPath &operator=(const FloorPath &) = delete;

    const int fd;
    const uint32_t magic;
    pthread_mutex_t lock;
};

void RegisterReadFloor(benchmark::State &state)
{
    OpenBoard board;
    FloorPath floor(board);
    for (auto _ : state)
        raw_request<oxlink_debug>(floor.fd, floor.magic, OXLINK_REQ_DEBUG, floor.lock, [](oxlink_debug &rec) {
            rec.debug = OXLINK_DEBUG_CSR_READ;
            rec.offset = register_offset;
        });
    state.SetLabel("record, mutex, ioctl");
}

void BoardStatusThroughLibrary(benchmark::State &state)
{
    OpenBoard board;
    for (auto _ : state) {
        ku_info info;
        int st = ku_status(board.ku(), &info);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(info);
    }
    state.SetLabel("ku_status");
}

// The four requests of the status read without the library.
void BoardStatusRequestsFloor(benchmark::State &state)
{
    OpenBoard board;
    FloorPath floor(board);
    for (auto _ : state) {
        raw_request<oxlink_video>(floor.fd, floor.magic, OXLINK_REQ_VIDEO, floor.lock);
        raw_request<oxlink_masterinfo>(floor.fd, floor.magic, OXLINK_REQ_MASTERINFO, floor.lock);
        raw_request<oxlink_memoryinfo>(floor.fd, floor.magic, OXLINK_REQ_MEMORYINFO, floor.lock);
        raw_request<oxlink_version>(floor.fd, floor.magic, OXLINK_REQ_VERSION, floor.lock);
    }
    state.SetLabel("four records, mutex, ioctl");
}

BENCHMARK(RegisterReadFloor);
BENCHMARK(RegisterReadThroughDebugCall);
BENCHMARK(RegisterReadThroughLibrary);
BENCHMARK(BoardStatusRequestsFloor);
BENCHMARK(BoardStatusThroughLibrary);

} // namespace

BENCHMARK_MAIN();
