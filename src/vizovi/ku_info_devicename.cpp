// Path of the device node behind a handle, for tools that list boards.
#include "ku_info.h"
#include "ku_internal.h"

extern "C" int ku_devicename(ku_handle *ku, char *name, int namesize)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (name == nullptr || namesize < 1)
        return KU_ERROR_PARAMETER;
    const ku_openstate &open = ku_internal(ku)->vizovi;
    ku_infosvc::copy_field(name, static_cast<size_t>(namesize), open.devicename, sizeof open.devicename);
    return KU_OK;
}
