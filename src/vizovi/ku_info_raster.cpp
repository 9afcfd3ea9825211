// One entry of the driver's raster table.
#include <algorithm>
#include <cstring>

#include "ku_internal.h"

// Fetches one raster entry by its id and fits its head to the size of the caller's buffer, giving
// the table's entry count on the side.
extern "C" int ku_raster_status(ku_handle *ku, int rasterid, void *raster, int rastersize, int *nrasters,
                                int spare)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (raster == nullptr || rastersize < 0)
        return KU_ERROR_PARAMETER;
    oxlink_rasterinfo rec;
    ku_record_init(&rec);
    rec.rasterid = static_cast<uint32_t>(rasterid);
    const int res = ox_driver_call(ku, OXLINK_REQ_RASTERINFO, &rec);
    // Copied whatever the status: a request that failed leaves zeros.
    const size_t want = static_cast<size_t>(rastersize);
    // A buffer smaller than RM_HEAD gets the head cut, a larger one gets zeros behind it. With a
    // rastersize of 0 both steps write nothing, yet nrasters is still filled.
    const size_t copied = std::min(want, sizeof(RM_HEAD));
    auto *out = static_cast<unsigned char *>(raster);
    std::memcpy(out, &rec.rmhead, copied);
    std::memset(out + copied, 0, want - copied);
    if (nrasters != nullptr)
        *nrasters = static_cast<int>(rec.nrasters);
    return res;
}
