// Version listing of devices and modules, the library's own entry and the
// library/driver version check.
#include <cstdio>

#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Build stamp texts: "Mmm dd yyyy" and "hh:mm:ss", from the compiler unless
// the build names a fixed stamp (reproducible builds).  Only this file may
// read them, so that the library has one stamp.
#if defined(ZOR_BUILD_DATE) && defined(ZOR_BUILD_TIME)
constexpr const char build_date_text[] = ZOR_BUILD_DATE;
constexpr const char build_time_text[] = ZOR_BUILD_TIME;
#else
constexpr const char build_date_text[] = __DATE__;
constexpr const char build_time_text[] = __TIME__;
#endif
static_assert(sizeof(build_date_text) == 12, "build date text is \"Mmm dd yyyy\"");
static_assert(sizeof(build_time_text) == 9, "build time text is \"hh:mm:ss\"");

} // namespace

int32_t dateortime(int date)
{
    constexpr uint32_t build_date = ku_infosvc::bcd_date(build_date_text);
    constexpr uint32_t build_time = ku_infosvc::bcd_time(build_time_text);
    return static_cast<int32_t>(date != 0 ? build_date : build_time);
}

extern "C" int ku_version_status(ku_handle *ku, ku_version *pversion, int versionsize, int deviceid,
                                 int moduleid, int spare)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (pversion == nullptr)
        return KU_ERROR_PARAMETER;
    *pversion = ku_version{};

    // Module 0 is the library; module m >= 1 is the driver's module m-1.
    oxlink_versions rec;
    ku_record_init(&rec);
    rec.deviceid = static_cast<uint32_t>(deviceid);
    rec.moduleid = moduleid >= 1 ? static_cast<uint32_t>(moduleid - 1) : 0;
    if (int res = ox_driver_call(ku, OXLINK_REQ_VERSIONS, &rec); res != KU_OK)
        return res;

    pversion->release.version = ku_infosvc::exchange_release(rec.version);
    ku_infosvc::copy_field(pversion->module, sizeof pversion->module, rec.module, sizeof rec.module);
    ku_infosvc::copy_field(pversion->comment, sizeof pversion->comment, rec.comment, sizeof rec.comment);
    pversion->devicecount = static_cast<int32_t>(rec.devicecount);
    pversion->modulecount = static_cast<int32_t>(rec.modulecount + 1);
    pversion->time.time = static_cast<int32_t>(rec.time);
    pversion->date.date = static_cast<int32_t>(rec.date);
    pversion->flags = static_cast<int32_t>(rec.flags);
    if (moduleid != 0)
        return KU_OK;

    // The library's own entry keeps the driver's counts and flags.
    pversion->release.version = ku_library_release;
    ku_infosvc::copy_field(pversion->module, sizeof pversion->module, ku_library_module_name,
                           std::strlen(ku_library_module_name));
    pversion->comment[0] = '\0';
    pversion->time.time = dateortime(0);
    pversion->date.date = dateortime(1);
    return KU_OK;
}

extern "C" int ku_version_check(ku_handle *ku, int major, int minor, int patch, int fix)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    ku_version library{};
    if (int res = ku_version_status(ku, &library, sizeof library, 0, 0, 0); res != KU_OK)
        return res;
    // The application's version in the release layout.
    uint32_t application = static_cast<uint32_t>(minor) << 24 | static_cast<uint32_t>(major) << 16 |
                           static_cast<uint32_t>(fix) << 8 | static_cast<uint32_t>(patch);
    if (application != library.release.version)
        return KU_ERROR_PARAMETER;

    ku_version driver{};
    if (int res = ku_version_status(ku, &driver, sizeof driver, 0, 1, 0); res != KU_OK)
        return res;
    return driver.release.version == library.release.version ? KU_OK : KU_ERROR_PARAMETER;
}

extern "C" int ox_dll_version(ku_handle *ku, char *version, char *date)
{
    if (version != nullptr)
        std::snprintf(version, 8, "%d.%d.%d.%d", ku_library_major, ku_library_minor, ku_library_patch,
                      ku_library_fix);
    if (date != nullptr)
        std::memcpy(date, build_date_text, sizeof build_date_text);
    return KU_OK;
}

extern "C" int ku_get_version(ku_handle *ku, char *version, int id) { return KU_ERROR_NOTIMPLEMENTED; }
