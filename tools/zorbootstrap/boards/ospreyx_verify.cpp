// After programming, the driver's version listing must show the new
// version in the "flash" module that names the image's description.
#include <cstring>

#include "ospreyx.h"
#include "ospreyx_internal.h"

namespace {

constexpr char flash_module[] = "flash";

// The driver's texts need not be terminated within their fields.
bool is_flash_module(const ku_version &record)
{
    return strnlen(record.module, sizeof record.module) == sizeof flash_module - 1 &&
           std::memcmp(record.module, flash_module, sizeof flash_module - 1) == 0;
}

bool comment_names(const ku_version &record, const char *description)
{
    char comment[sizeof record.comment + 1] = {};
    std::memcpy(comment, record.comment, sizeof record.comment);
    return std::strstr(comment, description) != nullptr;
}

bool release_matches(const ku_version &record, unsigned int version)
{
    return record.release.v.major == ospreyx_major(version) &&
           record.release.v.minor == ospreyx_minor(version) &&
           record.release.v.patch == ospreyx_patch(version) && record.release.v.fix == ospreyx_fix(version);
}

} // namespace

extern "C" int ospreyx_verify(bs_handle *pbs, char *description, unsigned int version)
{
    const char *wanted = description != nullptr ? description : "";
    int devicecount = 1;
    for (int device = 0; device < devicecount; ++device) {
        int modulecount = 1;
        for (int module = 0; module < modulecount; ++module) {
            ku_version record;
            std::memset(&record, 0, sizeof record);
            int result = ku_version_status(pbs->ku, &record, sizeof record, device, module, 0);
            if (result != KU_OK)
                return result;
            if (device == 0 && module == 0)
                devicecount = record.devicecount;
            if (module == 0)
                modulecount = record.modulecount;
            if (is_flash_module(record) && comment_names(record, wanted) && !release_matches(record, version))
                return KU_ERROR_FLASH_VERIFY;
        }
    }
    return KU_OK;
}
