// Shared stream buffers: up to four driver buffers, each mapped twice back
// to back so that data running over the end continues at the start.
#include "ku_internal.h"

namespace {

constexpr uint32_t mapmem_streambuffer = 16;

int map_buffers(ku_handle *ku, ku_handle_state *h, uint32_t count)
{
    ku_streambuffers &sb = h->mapmem.shared_streambuffer;
    int st = KU_OK;
    uint32_t mapped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        oxlink_mapmem rec;
        ku_record_init(&rec);
        rec.command = mapmem_streambuffer;
        rec.index = i;
        st = ox_driver_call(ku, OXLINK_REQ_MAPMEM, &rec);
        if (st != KU_OK)
            break;
        // The bound is tested after the driver call, so the first index past the table is still
        // requested from the driver. The resulting parameter error makes the caller unmap the
        // buffers before it.
        if (i >= static_cast<uint32_t>(ku_streambuffer_mappable)) {
            st = KU_ERROR_PARAMETER;
            break;
        }
        char *addr = nullptr;
        int size = 0;
        if (ox_driver_unix_mmap(h->fd, ku_maptype_streambuffer + static_cast<int>(i), &addr, &size,
                                static_cast<int>(rec.size), 1) != KU_OK) {
            st = KU_ERROR_MMAPFAILED;
            break;
        }
        sb.entry[i].addr = reinterpret_cast<uintptr_t>(addr);
        sb.entry[i].size = static_cast<uint32_t>(size);
        ++mapped;
    }
    // Reached on failure too. Buffers are mapped in index order, so the count describes a gapless
    // prefix: if index 2 fails, entries 0 and 1 are recorded for the later unmap.
    sb.buffer_cnt = mapped;
    return st;
}

} // namespace

extern "C" int ku_shared_streambuffer_map(ku_handle *ku)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    // A nonzero address marks a live mapping, including one kept from a partly failed attempt. It
    // must be unmapped before mapping again, or this call is refused.
    for (const ku_streambuffer_entry &e : h->mapmem.shared_streambuffer.entry)
        if (e.addr != 0)
            return KU_ERROR_MMAPFAILED;

    oxlink_shared_streambuffer_info info;
    ku_record_init(&info);
    int st = ox_driver_call(ku, OXLINK_REQ_STREAMBUFFER_INFO, &info);
    if (st == KU_OK)
        st = map_buffers(ku, h, info.count);
    // A failed mapping keeps what was mapped (the caller learns it from the
    // status); any other failure leaves nothing mapped.
    if (st != KU_OK && st != KU_ERROR_MMAPFAILED)
        ku_shared_streambuffer_unmap(ku);
    // The status of the failed step is returned; the result of the clean-up unmap does not replace
    // it.
    return st;
}

extern "C" int ku_shared_streambuffer_unmap(ku_handle *ku)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    ku_streambuffers &sb = h->mapmem.shared_streambuffer;
    int st = KU_OK;
    // Limits the loop to the entries the table can hold.
    const uint32_t count =
        sb.buffer_cnt < ku_streambuffer_mappable ? sb.buffer_cnt : ku_streambuffer_mappable;
    for (uint32_t i = 0; i < count; ++i) {
        ku_streambuffer_entry &e = sb.entry[i];
        st = ox_driver_unix_munmap(h->fd, ku_maptype_streambuffer + static_cast<int>(i),
                                   reinterpret_cast<char *>(e.addr), static_cast<int>(e.size), 1);
        // Cleared whatever the unmap returned, because a leftover address would make the next map
        // call refuse.
        e = ku_streambuffer_entry{};
    }
    sb.buffer_cnt = 0;
    return st;
}
