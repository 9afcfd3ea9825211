// Register access call: one debug request per board or switch register
// access.
#include "ku_info.h"
#include "ku_internal.h"

extern "C" uint32_t ox_debug_call(ku_handle *ku, uint32_t op, uint32_t offset, uint32_t value,
                                  uint32_t *result)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return static_cast<uint32_t>(res);
    // A fresh record for every request: a driver may write into the data
    // area when it answers, and those bytes must never travel with the next
    // request (to this board or another).  Clearing 1 KiB costs little next
    // to the driver call.
    oxlink_debug rec;
    ku_record_init(&rec);
    rec.debug = op;
    rec.offset = offset;
    rec.value = value;
    int res = ox_driver_call(ku, OXLINK_REQ_DEBUG, &rec);
    // Also after a failure: the caller sees 0 unless the driver wrote it.
    if (result != nullptr)
        *result = rec.result;
    return static_cast<uint32_t>(res);
}
