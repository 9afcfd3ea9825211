// The update routine of the older board family: each chip's image goes to
// the driver in one request, then the driver's listing must show it.
#include <cstdio>
#include <cstring>

#include "ospreyx.h"
#include "ospreyx_internal.h"

namespace {

void announce(const bs_handle *pbs, unsigned int version)
{
    std::printf("Upgrading card s/n %d to firmware %d.%d.%d.%d. This may take several minutes.\n",
                pbs->serial, ospreyx_major(version), ospreyx_minor(version), ospreyx_patch(version),
                ospreyx_fix(version));
    std::printf("Please make sure the computer is NOT powered down during the upgrade procedure.\n");
    std::printf("\n");
}

// Catalogue, programming, flash information and verify of one chip; the
// first nonzero status is the chip's result.  The catalogue's BS_NO_IMAGE
// is a result like any other here.
int update_chip(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid)
{
    char description[ospreyx_description_size] = {};
    unsigned char *buffer = nullptr;
    unsigned int buffersize = 0;
    unsigned int version = 0;
    unsigned int type = 0;
    int result = psetup->bitfile(psetup, chipid, &type, &version, description, &buffer, &buffersize);
    if (result != 0)
        return result;
    if (chipid == 0)
        announce(pbs, version);
    result = ospreyx_program(pbs, chipid + ospreyx_first_flash, version, description, buffer, buffersize);
    if (result == KU_OK)
        result = ospreyx_flash_info(pbs);
    if (result == KU_OK)
        result = ospreyx_verify(pbs, description, version);
    return result;
}

} // namespace

extern "C" int ospreyx_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid)
{
    std::printf("\n");
    if (singlechipid < ospreyx_chip_count)
        return update_chip(pbs, psetup, singlechipid);
    int result = 0;
    for (unsigned int chipid = 0; chipid < ospreyx_chip_count && result == 0; ++chipid)
        result = update_chip(pbs, psetup, chipid);
    return result;
}
