// The driver's version listing, record by record: device 0, module 0 gives
// the number of devices; module 0 of each device gives its number of modules.
#ifndef ZORTOOLS_VERSION_LISTING_H
#define ZORTOOLS_VERSION_LISTING_H

#include <cstdint>
#include <optional>

#include "vizovi.h"

namespace zortools {

// The most devices, and modules per device, that a driver reply can make
// the walk visit; a count below 1 counts as 1.
struct listing_bounds {
    int devices;
    int modules;
};
inline constexpr listing_bounds listed_at_most{64, 256};

constexpr int listed_count(int32_t count, int cap) { return count < 1 ? 1 : (count > cap ? cap : count); }

// The version word of a record: release holds it with bits 8-15 and 24-31
// exchanged.
constexpr uint32_t release_word(const ku_version &record)
{
    return record.release.v.patch | uint32_t{record.release.v.minor} << 8 |
           uint32_t{record.release.v.major} << 16 | uint32_t{record.release.v.fix} << 24;
}

// Calls visit(record, device, module) for each record until it returns a
// status, which the walk then returns; a failed query ends the walk with
// its status.
template <typename Visit>
int walk_version_listing(ku_handle *ku, Visit &&visit, listing_bounds bounds = listed_at_most)
{
    int devicecount = 1;
    for (int device = 0; device < devicecount; ++device) {
        int modulecount = 1;
        for (int module = 0; module < modulecount; ++module) {
            ku_version record{};
            int result = ku_version_status(ku, &record, sizeof record, device, module, 0);
            if (result != KU_OK)
                return result;
            if (device == 0 && module == 0)
                devicecount = listed_count(record.devicecount, bounds.devices);
            if (module == 0)
                modulecount = listed_count(record.modulecount, bounds.modules);
            if (std::optional<int> status = visit(record, device, module))
                return *status;
        }
    }
    return KU_OK;
}

} // namespace zortools

#endif
