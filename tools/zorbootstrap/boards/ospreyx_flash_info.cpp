// The driver's flash-information request, sent after programming so that
// the driver reads the flash's state before its version is checked.
#include <cstring>

#include "ospreyx.h"

extern "C" int ospreyx_flash_info(bs_handle *pbs)
{
    oxlink_debug record;
    std::memset(&record, 0, sizeof record);
    record.base.cmd_size = sizeof record;
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.debug = OXLINK_DEBUG_FLASH_INFO;
    return ox_driver_call(pbs->ku, OXLINK_REQ_DEBUG, &record);
}
