// The open board of a session: opening, closing, its identity and the
// firmware versions of its modules.
#include <cstdio>
#include <cstring>

#include "open_program.h"
#include "session_internal.h"
#include "version_listing.h"

namespace {

// Opens a board and caches what it reports: bs_open puts the driver handle in pbs->ku, and
// bs_get_device_info has bs_read_device_info fill the identity fields and rebuild the chipversions
// list. bs_get_chip_version answers from that list without asking the device, so it reflects the
// last read.
struct identity_query {
    int code;
    const char *name;
    int bs_handle::*field;
};

constexpr identity_query identity_queries[] = {
    {KU_QUERY_DEVTYPE, "KU_QUERY_DEVTYPE", &bs_handle::devtype},
    {KU_QUERY_SERIALNUMBER, "KU_QUERY_SERIALNUMBER", &bs_handle::serial},
    {KU_QUERY_HW_EPLDVERSION, "KU_QUERY_HW_EPLDVERSION", &bs_handle::version},
};

void add_chipversion(bs_handle *pbs, const ku_version &record)
{
    // The caller keeps chipversioncount below the limit; nothing is checked here.
    bs_chipversion &entry = pbs->chipversions[pbs->chipversioncount++];
    // The module text need not be terminated within its 32 bytes.
    size_t length = strnlen(record.module, sizeof(record.module));
    std::memcpy(entry.name, record.module, length);
    // A module text that fills all 32 bytes puts the terminator at index 32, so entry.name needs
    // 33.
    entry.name[length] = '\0';
    entry.version = static_cast<int>(zortools::release_word(record));
}

} // namespace

extern "C" int bs_open(bs_handle *pbs, unsigned int cardindex, unsigned int cardtype)
{
    if (!pbs)
        return KU_ERROR_PARAMETER;
    char openstring[64] = {};
    // Card index 2 gives "PCI,card:2".
    if (cardtype == 0)
        std::snprintf(openstring, sizeof(openstring), "PCI,card:%d", static_cast<int>(cardindex));
    int result = ku_openex(&pbs->ku, openstring, zortools::open_program, 0, 0, 0);
    if (result == KU_OK) {
        pbs->cardindex = static_cast<int>(cardindex);
        // The handle is already open here, so an error from this read still leaves the caller a
        // board to close.
        return bs_get_device_info(pbs);
    }
    // An absent board is an ordinary answer when indexes are tried in turn, so it is returned
    // without a message.
    if (result != KU_ERROR_DEVICENOTFOUND)
        std::printf("ku_openex(%s) failed: %s\n", openstring, ku_geterrortext(result));
    return result;
}

extern "C" void bs_close(bs_handle *pbs)
{
    if (!pbs)
        return;
    ku_close(pbs->ku);
    pbs->ku = nullptr;
    pbs->devtype = 0;
    pbs->serial = 0;
    pbs->version = 0;
}

// Sets *pfailed only when an identity query fails. An error from the version listing leaves it
// alone, so the caller must preset it to null and gets no query name for that case.
int bs_read_device_info(bs_handle *pbs, const char **pfailed)
{
    if (!pbs)
        return KU_ERROR_PARAMETER;
    for (const identity_query &query : identity_queries) {
        int result = ku_query(pbs->ku, query.code, 0, &(pbs->*query.field));
        if (result != KU_OK) {
            *pfailed = query.name;
            return result;
        }
    }

    // Reset only after the identity queries succeed; if one fails, the earlier list stays.
    pbs->chipversioncount = 0;
    return zortools::walk_version_listing(pbs->ku,
                                          [pbs](const ku_version &record, int, int) -> std::optional<int> {
                                              add_chipversion(pbs, record);
                                              // Tested after the add, so the record that takes the
                                              // last place ends the walk with KU_OK and further
                                              // modules are left out without an error.
                                              if (pbs->chipversioncount >= BS_MAX_CHIPVERSIONS)
                                                  return KU_OK;
                                              return std::nullopt;
                                          });
}

extern "C" int bs_get_device_info(bs_handle *pbs)
{
    const char *failed = nullptr;
    int result = bs_read_device_info(pbs, &failed);
    if (failed)
        std::printf("ku_query(%s) failed: %s\n", failed, ku_geterrortext(result));
    return result;
}

extern "C" unsigned int bs_get_chip_version(bs_handle *pbs, const char *name)
{
    if (!pbs || !name)
        return 0;
    for (int i = 0; i < pbs->chipversioncount && i < BS_MAX_CHIPVERSIONS; ++i)
        if (std::strcmp(pbs->chipversions[i].name, name) == 0)
            return static_cast<unsigned int>(pbs->chipversions[i].version);
    // Zero stands for an unknown name as well as for a recorded version of 0.
    return 0;
}
