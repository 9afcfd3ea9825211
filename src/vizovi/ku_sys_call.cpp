// Synchronous requests.  This is the hot path of register access (a
// firmware update sends some 21 million requests through it): one lock,
// one ioctl, no copies, nothing allocated.
#include <cstring>

#include "ku_internal.h"

namespace {

constexpr size_t debug_op_offset = offsetof(oxlink_debug, debug);

uint32_t debug_op(const oxlink_base *p)
{
    uint32_t op;
    std::memcpy(&op, reinterpret_cast<const char *>(p) + debug_op_offset, sizeof(op));
    return op;
}

// A register query reads into the caller's word whose address is split
// over value (low half) and valuehigh (high half).  The address is taken
// before the record is sent: the driver's reply may hold anything there.
uint64_t query_address(const oxlink_base *p)
{
    const auto *d = reinterpret_cast<const oxlink_debug *>(p);
    return (static_cast<uint64_t>(d->valuehigh) << 32) | d->value;
}

void store_query_result(uint64_t address, const oxlink_base *p)
{
    if (address != 0)
        *reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(address)) =
            reinterpret_cast<const oxlink_debug *>(p)->result;
}

// The driver answers KU_ERROR_SLEEPING while the board wakes up: send
// again every 100 ms, about 15 s in all.
int send_while_sleeping(ku_handle *ku, int fd, int code, oxlink_base *p, uint32_t drivermagic)
{
    int res = ox_driver_unix_ioctl(fd, code, p);
    for (int sends = 1; res == KU_ERROR_SLEEPING && sends < ku_sleeping_sends; ++sends) {
        ku_usleep(ku, ku_sleeping_pause_us);
        p->cmd_magic = drivermagic;
        res = ox_driver_unix_ioctl(fd, code, p);
    }
    return res;
}

} // namespace

extern "C" int ox_driver_call(ku_handle *ku, int code, void *record)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    auto *p = static_cast<oxlink_base *>(record);
    if (p->cmd_magic != OXLINK_IDLE_MAGIC)
        return KU_ERROR_INTERNALMAGIC;

    bool query = false;
    uint64_t address = 0;
    if (code == OXLINK_REQ_DEBUG) {
        const uint32_t op = debug_op(p);
        if (op == OXLINK_DEBUG_BATCH_BEGIN || op == OXLINK_DEBUG_BATCH_END)
            return KU_OK;
        if (op == OXLINK_DEBUG_CSR_QUERY) {
            const uint32_t read = OXLINK_DEBUG_CSR_READ;
            std::memcpy(reinterpret_cast<char *>(p) + debug_op_offset, &read, sizeof(read));
            query = true;
            address = query_address(p);
        }
    }

    pthread_mutex_t *lock;
    if (int st = ox_driver_select_lock(h, code, p, &lock); st != KU_OK)
        return st;

    const auto drivermagic = static_cast<uint32_t>(h->vizovi.drivermagic);
    p->cmd_code = static_cast<uint32_t>(code);
    p->cmd_magic = drivermagic;
    if (lock != nullptr)
        pthread_mutex_lock(lock);
    const int res = send_while_sleeping(ku, h->fd, code, p, drivermagic);
    if (lock != nullptr)
        pthread_mutex_unlock(lock);
    p->cmd_magic = OXLINK_IDLE_MAGIC;

    // A failed query reports its failure: the caller's word was not read.
    if (query && res == KU_OK)
        store_query_result(address, p);
    return res;
}

extern "C" int ox_audiodriver_call(ku_handle *, int, void *) { return KU_ERROR_NOTIMPLEMENTED; }
