// A block of monitor information.
#include <algorithm>
#include <cstring>

#include "ku_internal.h"

namespace {

// Smaller buffers are refused before anything is sent.
constexpr int smallest_monitor_buffer = 128;

} // namespace

extern "C" int ku_monitorinfo(ku_handle *ku, int map, void *buffer, int buffersize)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (buffersize < smallest_monitor_buffer)
        return KU_ERROR_BUFFERSIZE;
    if (buffer == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_monitorinfo rec;
    ku_record_init(&rec);
    rec.map = static_cast<uint32_t>(map);
    const int res = ox_driver_call(ku, OXLINK_REQ_MONITORINFO, &rec);
    // Copied whatever the status: a request that failed leaves zeros.
    std::memcpy(buffer, rec.buffer, std::min(static_cast<size_t>(buffersize), sizeof(rec.buffer)));
    return res;
}
