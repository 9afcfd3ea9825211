// Board register query: the library stores the register's value straight
// into the caller's word, so a block read needs no copy per register.
#include <cstring>

#include "kestrel.h"

extern "C" int ku_csrq(ku_handle *ku, uint32_t offset, uint32_t *preply)
{
    oxlink_debug record;
    std::memset(&record, 0, sizeof record);
    record.base.cmd_size = sizeof record;
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.debug = OXLINK_DEBUG_CSR_QUERY;
    record.offset = offset;
    const auto address = reinterpret_cast<uintptr_t>(preply);
    record.value = static_cast<uint32_t>(address);
    record.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    return ox_driver_call(ku, OXLINK_REQ_DEBUG, &record);
}
