// A fixed number of register reads, for counting instructions under
// callgrind: the count for N requests less the count for none, divided by
// N, is the cost of one request, unmoved by a noisy machine.
//   vizovi_request_count library|floor N
// library: ox_debug_call; floor: clear the record, lock and unlock one
// mutex, the same ioctl on the same descriptor.
#include <pthread.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ku_internal.h"
#include "testing/sim_dir.h"

namespace {

constexpr uint32_t register_offset = 0x10;

// Kept from being optimised away.
volatile uint32_t sink;

int library(ku_handle *ku, long n)
{
    for (long i = 0; i < n; ++i) {
        uint32_t value = 0;
        if (ox_debug_call(ku, OXLINK_DEBUG_CSR_READ, register_offset, 0, &value) != KU_OK)
            return 1;
        sink = value;
    }
    return 0;
}

int floor_path(ku_handle *ku, long n)
{
    const ku_handle_state *h = ku_internal(ku);
    const int fd = h->fd;
    const auto drivermagic = static_cast<uint32_t>(h->vizovi.drivermagic);
    pthread_mutex_t lock;
    pthread_mutex_init(&lock, nullptr);
    for (long i = 0; i < n; ++i) {
        oxlink_debug rec{};
        rec.base = oxlink_base{sizeof(rec), drivermagic, OXLINK_REQ_DEBUG, 0};
        rec.debug = OXLINK_DEBUG_CSR_READ;
        rec.offset = register_offset;
        pthread_mutex_lock(&lock);
        const int res = ioctl(fd, 0, &rec);
        pthread_mutex_unlock(&lock);
        if (res != 0 || rec.base.cmd_reply != KU_OK)
            return 1;
        sink = rec.result;
    }
    pthread_mutex_destroy(&lock);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "library") != 0 && std::strcmp(argv[1], "floor") != 0)) {
        std::fprintf(stderr, "usage: vizovi_request_count library|floor N\n");
        return 2;
    }
    const long n = std::atol(argv[2]);
    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0, {{"csr.0x10", "0x1234"}});
    ku_handle *ku = nullptr;
    if (ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0) != KU_OK)
        return 1;
    const int res = std::strcmp(argv[1], "library") == 0 ? library(ku, n) : floor_path(ku, n);
    ku_close(ku);
    return res;
}
