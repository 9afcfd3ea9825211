// Resources of an I/O channel: an optional set, then an optional read.
#include "ku_internal.h"

namespace {

constexpr int resources_version = 1;
constexpr uint32_t resources_read = 0;
constexpr uint32_t resources_set = 1;

int send_resources(ku_handle *ku, uint32_t command, int channel, uint32_t *resources)
{
    oxlink_channel_resources rec;
    ku_record_init(&rec);
    rec.command = command;
    rec.iochannel = static_cast<uint32_t>(channel);
    rec.resources = *resources;
    int res = ox_driver_call(ku, OXLINK_REQ_CHANNEL_RESOURCES, &rec);
    *resources = rec.resources;
    return res;
}

} // namespace

extern "C" int ku_channel_resources(ku_handle *ku, int version, int iochannel,
                                    const ku_channel_resourceinfo *pin, ku_channel_resourceinfo *pout)
{
    // A caller of another layout must not have its records touched, so the
    // version is checked even before the handle.
    if (version != resources_version)
        return KU_ERROR_VERSION;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    int channel = iochannel;
    if (channel < 0) {
        const int opened = ku_internal(ku)->vizovi.channelid; // channel + 1, 0 when none was named
        channel = opened > 0 ? opened - 1 : 0;
    }
    if (pin != nullptr && pin->v1.sdi.valid != 0) {
        uint32_t resources = static_cast<uint32_t>(pin->v1.sdi.resources);
        if (int res = send_resources(ku, resources_set, channel, &resources); res != KU_OK)
            return res;
    }
    if (pout == nullptr)
        return KU_OK;
    *pout = ku_channel_resourceinfo{};
    uint32_t resources = 0;
    int res = send_resources(ku, resources_read, channel, &resources);
    if (res == KU_OK) {
        pout->v1.sdi.valid = 1;
        pout->v1.sdi.resources = static_cast<int32_t>(resources);
    }
    return res;
}
