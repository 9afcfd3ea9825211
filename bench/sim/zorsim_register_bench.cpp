// One register request (debug operation 55 or 54 of request 18) as the
// updater sends some 21 million of them: a raw ioctl on a simulated node,
// through the interposer, the driver core and the minimal board.  Also the
// interposer's toll on a real descriptor.
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace {

struct OpenBoard {
    OpenBoard()
    {
        sim.add_node("belmar", 0, {{"csr.0x100064", "1"}});
        fd = ::open("/dev/belmar0", O_RDWR);
        std::memset(&open_record, 0, sizeof(open_record));
        open_record.base = {sizeof(oxlink_open), OXLINK_IDLE_MAGIC, OXLINK_REQ_OPEN, 0};
        ioctl(fd, 0, &open_record);
    }
    ~OpenBoard() { ::close(fd); }

    oxlink_debug record(uint32_t op, uint32_t offset, uint32_t value) const
    {
        oxlink_debug r;
        std::memset(&r, 0, sizeof(r));
        r.base = {sizeof(oxlink_debug), open_record.drivermagic, OXLINK_REQ_DEBUG, 0};
        r.debug = op;
        r.offset = offset;
        r.value = value;
        return r;
    }

    zorsim::testing::SimDir sim;
    int fd = -1;
    oxlink_open open_record{};
};

void BM_RegisterRead(benchmark::State &state)
{
    OpenBoard board;
    oxlink_debug read = board.record(OXLINK_DEBUG_CSR_READ, 0x100064, 0);
    for (auto _ : state) {
        ioctl(board.fd, 0, &read);
        benchmark::DoNotOptimize(read.result);
    }
    if (read.base.cmd_reply != KU_OK || read.result != 1)
        state.SkipWithError("register read failed");
}
BENCHMARK(BM_RegisterRead);

void BM_RegisterWrite(benchmark::State &state)
{
    OpenBoard board;
    oxlink_debug write = board.record(OXLINK_DEBUG_CSR_WRITE, 0x16C000, 0);
    for (auto _ : state) {
        ++write.value;
        ioctl(board.fd, 0, &write);
        benchmark::ClobberMemory();
    }
    if (write.base.cmd_reply != KU_OK)
        state.SkipWithError("register write failed");
}
BENCHMARK(BM_RegisterWrite);

// A real descriptor passes the interposer with one table look-up.
void BM_RealPreadThroughInterposer(benchmark::State &state)
{
    int fd = ::open("/dev/zero", O_RDONLY);
    char byte;
    for (auto _ : state)
        benchmark::DoNotOptimize(pread(fd, &byte, 1, 0));
    ::close(fd);
}
BENCHMARK(BM_RealPreadThroughInterposer);

// The same read as a bare system call, for comparison.
void BM_RealPreadSystemCall(benchmark::State &state)
{
    int fd = ::open("/dev/zero", O_RDONLY);
    char byte;
    for (auto _ : state)
        benchmark::DoNotOptimize(syscall(SYS_pread64, fd, &byte, 1, 0));
    ::close(fd);
}
BENCHMARK(BM_RealPreadSystemCall);

} // namespace

BENCHMARK_MAIN();
