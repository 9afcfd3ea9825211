// Board register query: the library stores the register's value straight
// into the caller's word, so a block read needs no copy per register.
#include "kestrel.h"

namespace {

// A query carries nothing in the record's data area and the driver answers
// it in the status and result words only, so the data area of a cleared
// record stays zero from one query to the next.  A flash read pass sends
// one query per image word: each thread keeps one cleared record for them
// and sets every word before the data area again, which puts the same
// bytes on the wire as clearing all 1072 of them.
thread_local oxlink_debug query_record; // zero, its data area never written

} // namespace

extern "C" int ku_csrq(ku_handle *ku, uint32_t offset, uint32_t *preply)
{
    oxlink_debug &record = query_record;
    record.base = oxlink_base{sizeof record, OXLINK_IDLE_MAGIC, 0, 0};
    record.debug = OXLINK_DEBUG_CSR_QUERY;
    record.offset = offset;
    const auto address = reinterpret_cast<uintptr_t>(preply);
    record.value = static_cast<uint32_t>(address);
    record.result = 0;
    record.card = 0;
    record.resulthigh = 0;
    record.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    record.datacount = 0;
    return ox_driver_call(ku, OXLINK_REQ_DEBUG, &record);
}
