// The frame-memory share and limits of every jack (request 106).
#include <algorithm>

#include "ku_internal.h"

namespace {

// Sets or queries the frame-memory shares of up to KU_JACK_MEMORY_MAX jacks with one driver
// request. put_request copies the caller's usage and limit values into the record, the driver call
// follows, and take_reply copies the resulting values back, after a set as well as after a query.
// The caller passes an array of pointers, one structure per jack, so the array and its entries are
// checked for null separately.
void put_request(oxlink_jackmemory_entry &e, const ku_jack_memoryinfo &m)
{
    e.usage_bytes = static_cast<uint32_t>(m.usage.bytes);
    e.usage_percent = static_cast<uint32_t>(m.usage.percent);
    e.limit_override = static_cast<uint32_t>(m.limit.override);
    e.limit_storagemode = static_cast<uint32_t>(m.limit.storagemode);
    e.limit_xsize = static_cast<uint32_t>(m.limit.xsize);
    e.limit_ysize = static_cast<uint32_t>(m.limit.ysize);
    e.limit_audiochannels = static_cast<uint32_t>(m.limit.audiochannels);
    e.limit_audiofreq = static_cast<uint32_t>(m.limit.audiofreq);
    e.limit_audiobits = static_cast<uint32_t>(m.limit.audiobits);
}

// The info values travel in this direction only; put_request doesn't send them.
void take_reply(ku_jack_memoryinfo &m, const oxlink_jackmemory_entry &e)
{
    m.usage.bytes = static_cast<int32_t>(e.usage_bytes);
    m.usage.percent = static_cast<int32_t>(e.usage_percent);
    m.limit.override = static_cast<int32_t>(e.limit_override);
    m.limit.storagemode = static_cast<int32_t>(e.limit_storagemode);
    m.limit.xsize = static_cast<int32_t>(e.limit_xsize);
    m.limit.ysize = static_cast<int32_t>(e.limit_ysize);
    m.limit.audiochannels = static_cast<int32_t>(e.limit_audiochannels);
    m.limit.audiofreq = static_cast<int32_t>(e.limit_audiofreq);
    m.limit.audiobits = static_cast<int32_t>(e.limit_audiobits);
    m.info.frames = static_cast<int32_t>(e.info_frames);
    m.info.videosize = static_cast<int32_t>(e.info_videosize);
    m.info.audiosize = static_cast<int32_t>(e.info_audiosize);
}

} // namespace

extern "C" int ku_jack_memorysetup(ku_handle *ku, int bquery, ku_jack_memoryinfo **info, int njacks,
                                   int *pjacks, int)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    // A null array is refused for a query, which would have nowhere to put its answer, but has a
    // meaning of its own when setting.
    if (bquery != 0 && info == nullptr)
        return KU_ERROR_BUFFER_NULL;
    // The unsigned cast catches negative counts too: -1 becomes 4294967295, above the maximum.
    // Zero passes.
    if (static_cast<unsigned>(njacks) > KU_JACK_MEMORY_MAX)
        return KU_ERROR_JACK_INVALID;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_jackmemory rec;
    ku_record_init(&rec);
    rec.bquery = static_cast<uint32_t>(bquery);
    rec.njacks = static_cast<uint32_t>(njacks);
    // A query sends just the flag and the count; the caller's structures aren't read.
    if (bquery == 0) {
        for (int i = 0; i < njacks; ++i) {
            // Without an array, each of the njacks entries asks for 100 percent.
            if (info == nullptr) {
                rec.jack[i].usage_percent = 100;
            } else if (info[i] == nullptr) {
                // Found before the driver call, so a missing entry rejects the whole set request.
                return KU_ERROR_BUFFER_NULL;
            } else {
                put_request(rec.jack[i], *info[i]);
            }
        }
    }
    if (int res = ox_driver_call(ku, OXLINK_REQ_JACKMEMORY, &rec); res != KU_OK)
        return res;
    // The caller gets the driver's own count, which may exceed the number of structures filled
    // below.
    if (pjacks != nullptr)
        *pjacks = static_cast<int>(rec.njacks);
    if (info == nullptr)
        return KU_OK;
    // The caller's array holds njacks pointers, whatever count the driver
    // reports.
    const uint32_t count =
        std::min({rec.njacks, static_cast<uint32_t>(njacks), uint32_t{KU_JACK_MEMORY_MAX}});
    // With njacks 2 and a driver count of 4, *pjacks is 4 and two structures are filled.
    for (uint32_t i = 0; i < count; ++i) {
        // This can be reached only in a query, since a set has already checked these pointers.
        // Structures before the null one have been filled by then.
        if (info[i] == nullptr)
            return KU_ERROR_BUFFER_NULL;
        take_reply(*info[i], rec.jack[i]);
    }
    return KU_OK;
}
