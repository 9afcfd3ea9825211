// Register access call: one debug request per board or switch register
// access.
#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Register reads and writes carry nothing in the record's data area and
// the driver answers them in the status and result words only, so the data
// area of a cleared record stays zero from one of them to the next.  A
// firmware update sends some 21 million of them: each thread keeps one
// cleared record for them and sets every word before the data area again,
// which puts the same bytes on the wire as clearing all 1072 of them.
bool carries_no_data(uint32_t op)
{
    switch (op) {
    case OXLINK_DEBUG_CSR_WRITE:
    case OXLINK_DEBUG_CSR_READ:
    case OXLINK_DEBUG_PLX_WRITE:
    case OXLINK_DEBUG_PLX_READ:
        return true;
    default:
        return false;
    }
}

thread_local oxlink_debug register_record; // zero, its data area never written

oxlink_debug *cleared_register_record()
{
    oxlink_debug *rec = &register_record;
    rec->base = oxlink_base{sizeof(oxlink_debug), OXLINK_IDLE_MAGIC, 0, 0};
    rec->debug = 0;
    rec->offset = 0;
    rec->value = 0;
    rec->result = 0;
    rec->card = 0;
    rec->resulthigh = 0;
    rec->valuehigh = 0;
    rec->datacount = 0;
    return rec;
}

uint32_t send(ku_handle *ku, oxlink_debug *rec, uint32_t op, uint32_t offset, uint32_t value,
              uint32_t *result)
{
    rec->debug = op;
    rec->offset = offset;
    rec->value = value;
    int res = ox_driver_call(ku, OXLINK_REQ_DEBUG, rec);
    // Also after a failure: the caller sees 0 unless the driver wrote it.
    if (result != nullptr)
        *result = rec->result;
    return static_cast<uint32_t>(res);
}

} // namespace

extern "C" uint32_t ox_debug_call(ku_handle *ku, uint32_t op, uint32_t offset, uint32_t value,
                                  uint32_t *result)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return static_cast<uint32_t>(res);
    if (carries_no_data(op))
        return send(ku, cleared_register_record(), op, offset, value, result);
    oxlink_debug rec;
    ku_record_init(&rec);
    return send(ku, &rec, op, offset, value, result);
}
