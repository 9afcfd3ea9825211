// The status map: a reference-counted mapping of the board's status area,
// shared by every user of the handle.  The video and audio areas are known
// to the driver but not mapped by this library.
#include "ku_internal.h"

namespace {

constexpr uint32_t mapmem_geometry_av = 0;
constexpr uint32_t mapmem_geometry_status = 10;
// Sent as the size when the status area is about to be mapped; the size in the reply is then the
// length passed to the mapping call.
constexpr uint32_t mapmem_ask_size = 0xFFFFFFFF;

// The first page of the status map belongs to the driver.
constexpr int status_header_size = 4096;

// The same record carries the request out and the answer back. It is initialised here each time,
// so callers can pass a fresh one and must read the results from it afterwards.
int ask_mapmem(ku_handle *ku, uint32_t command, uint32_t size, oxlink_mapmem *rec)
{
    ku_record_init(rec);
    rec->command = command;
    rec->size = size;
    return ox_driver_call(ku, OXLINK_REQ_MAPMEM, rec);
}

// Holds the mmap lock for a scope, so each early return releases it. The lock is created with
// default attributes and must not be taken again by the thread that holds it.
class SlotLock {
public:
    explicit SlotLock(ku_handle_state *h) : m_(&h->locked.mmap.lock) { pthread_mutex_lock(m_); }
    SlotLock(const SlotLock &) = delete;
    SlotLock &operator=(const SlotLock &) = delete;
    ~SlotLock() { pthread_mutex_unlock(m_); }

private:
    pthread_mutex_t *m_;
};

} // namespace

// With bstatus set, each successful call adds one reference that a ku_mapmem_exit call must give
// back. With bstatus zero only the geometry is fetched and no reference is taken.
extern "C" int ku_mapmem_init(ku_handle *ku, int bvideo, int baudio, int bstatus)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    if (bvideo != 0 || baudio != 0)
        return KU_ERROR_PROGRAM;
    ku_handle_state *h = ku_internal(ku);
    SlotLock guard(h);

    // The geometry of each area is fetched once per handle.
    int kept = KU_OK;
    for (int i = KU_MAP_VIDEO; i <= KU_MAP_STATUS; ++i) {
        ku_mapslot &slot = h->mapmem.map[i];
        if (slot.bstatusinfo != 0)
            continue;
        oxlink_mapmem rec;
        kept = ask_mapmem(ku, i == KU_MAP_STATUS ? mapmem_geometry_status : mapmem_geometry_av, 0, &rec);
        slot.bstatusinfo = 1;
        slot.minaddr = static_cast<int>(rec.minaddr);
        slot.maxaddr = static_cast<int>(rec.maxaddr);
        slot.alignment = static_cast<int>(rec.alignment);
    }
    if (bstatus == 0 || kept != KU_OK)
        return kept;

    ku_mapslot &status = h->mapmem.map[KU_MAP_STATUS];
    // Later users share the existing mapping: three successful calls leave one mapping and a count
    // of 3.
    if (status.bmapped != 0) {
        ++status.usagecount;
        return KU_OK;
    }
    oxlink_mapmem rec;
    if (int st = ask_mapmem(ku, mapmem_geometry_status, mapmem_ask_size, &rec); st != KU_OK)
        return st;
    // On failure neither bmapped nor usagecount has changed, so a later call tries the mapping
    // again.
    if (ox_driver_unix_mmap(h->fd, ku_maptype_status, &status.mappedaddr, &status.mappedsize,
                            static_cast<int>(rec.size), 0) != KU_OK)
        return KU_ERROR_MMAPFAILED;
    status.bmapped = 1;
    // The buffer is the part of the map from minaddr up to maxaddr. With minaddr 4096 and maxaddr
    // 12288, buffersize is 8192 and bufferaddr is mappedaddr + 4096.
    status.bufferoffset = status.minaddr;
    status.buffersize = status.maxaddr - status.minaddr;
    status.bufferaddr = status.mappedaddr + status.minaddr;
    ++status.usagecount;
    return KU_OK;
}

extern "C" int ku_mapmem_exit(ku_handle *ku, int bvideo, int baudio, int bstatus)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    SlotLock guard(h);
    ku_mapslot *map = h->mapmem.map;
    if (bvideo != 0 && map[KU_MAP_VIDEO].bmapped != 0)
        --map[KU_MAP_VIDEO].usagecount;
    if (baudio != 0 && map[KU_MAP_AUDIO].bmapped != 0)
        --map[KU_MAP_AUDIO].usagecount;

    ku_mapslot &status = map[KU_MAP_STATUS];
    if (status.bmapped == 0)
        return KU_OK;
    if (bstatus != 0)
        --status.usagecount;
    // After two inits the first exit lowers the count to 1 and returns here; the second reaches 0
    // and goes on to unmap.
    if (status.usagecount > 0)
        return KU_OK;
    // Cleared before the unmap, so even if that fails the slot counts as unmapped and the next
    // init maps afresh.
    status.bmapped = 0;
    if (status.mappedaddr == nullptr)
        return KU_OK;
    const int st = ox_driver_unix_munmap(h->fd, ku_maptype_status, status.mappedaddr, status.mappedsize, 0);
    status.mappedaddr = nullptr;
    status.mappedsize = 0;
    return st;
}

// The pointer handed out is good only while the map exists, so the caller must hold its own
// reference for as long as it uses the address.
extern "C" int ku_mapmem_headeroffset(ku_handle *ku, int offset, void **ptraddr)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    const ku_mapslot &status = h->mapmem.map[KU_MAP_STATUS];
    if (status.bmapped == 0)
        return KU_ERROR_PROGRAM;
    if (offset < status_header_size || offset > status.mappedsize)
        return KU_ERROR_PARAMETER;
    // A null ptraddr makes the call a plain check of the offset.
    if (ptraddr != nullptr)
        *ptraddr = status.mappedaddr + offset;
    return KU_OK;
}
