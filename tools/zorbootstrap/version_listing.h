// The driver's version listing, record by record: device 0, module 0 gives
// the number of devices; module 0 of each device gives its number of modules.
#pragma once

#include <optional>

#include "vizovi.h"

// Calls visit(record) for each record until it returns a status, which the
// walk then returns; a failed query ends the walk with its status.
template <typename Visit>
int walk_version_listing(ku_handle *ku, Visit &&visit)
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
                devicecount = record.devicecount;
            if (module == 0)
                modulecount = record.modulecount;
            if (std::optional<int> status = visit(record))
                return *status;
        }
    }
    return KU_OK;
}
