// The VDCP memory of one I/O channel, mapped while a handle serves as a
// VTR slave.
#include "ku_internal.h"

namespace {

constexpr uint32_t mapmem_vdcp = 14;
constexpr int vdcp_channels = 4;

} // namespace

extern "C" int ku_vtrslave_vdcpmemory_map(ku_handle *ku, int iochannel)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    ku_vdcpmap &vdcp = h->mapmem.vdcp;
    // A nonzero addr is the mark of a live mapping; each handle holds one, so another channel
    // needs an unmap first.
    if (vdcp.addr != 0)
        return KU_ERROR_ALREADY_OPENED;

    oxlink_mapmem rec;
    ku_record_init(&rec);
    rec.command = mapmem_vdcp;
    // The driver is asked for the size before the channel is checked, so its error takes
    // precedence over KU_ERROR_PARAMETER.
    if (int st = ox_driver_call(ku, OXLINK_REQ_MAPMEM, &rec); st != KU_OK)
        return st;
    if (iochannel < 0 || iochannel >= vdcp_channels)
        return KU_ERROR_PARAMETER;

    // Each channel has its own map type, the base plus 0 to 3. It is kept because the unmap must
    // name the same type.
    const int type = ku_maptype_vdcp + iochannel;
    vdcp.type = static_cast<uint32_t>(type);
    char *addr = nullptr;
    int size = 0;
    const int st = ox_driver_unix_mmap(h->fd, type, &addr, &size, static_cast<int>(rec.size), 0);
    if (st == KU_OK) {
        vdcp.addr = reinterpret_cast<uintptr_t>(addr);
        vdcp.size = static_cast<uint32_t>(size);
    }
    return st;
}

// With nothing mapped the status is still KU_OK; callers must test the returned pointer for null.
extern "C" int ku_vtrslave_vdcpmemory_get(ku_handle *ku, void **ppmem, int *psize)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    const ku_vdcpmap &vdcp = ku_internal(ku)->mapmem.vdcp;
    if (ppmem != nullptr)
        *ppmem = reinterpret_cast<void *>(vdcp.addr);
    if (psize != nullptr)
        *psize = static_cast<int>(vdcp.size);
    return KU_OK;
}

// Unmapping when nothing is mapped succeeds, so cleanup may call it unconditionally.
extern "C" int ku_vtrslave_vdcpmemory_unmap(ku_handle *ku)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    ku_vdcpmap &vdcp = h->mapmem.vdcp;
    if (vdcp.addr == 0)
        return KU_OK;
    const int st = ox_driver_unix_munmap(h->fd, static_cast<int>(vdcp.type),
                                         reinterpret_cast<char *>(vdcp.addr), static_cast<int>(vdcp.size), 0);
    // Cleared even if munmap fails: the handle forgets the mapping and can map again.
    vdcp = ku_vdcpmap{};
    return st;
}
