// The driver's hardware self-check.
#include "ku_internal.h"

// Sends one self-check request and hands the driver's answer over field by field as signed
// numbers. The handle and the output pointer are checked first, so a call refused by either check
// leaves the caller's record untouched.
extern "C" int ku_hwverify(ku_handle *ku, ku_hwverify_rec *hwverify, int spare)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (hwverify == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_hwverify rec;
    ku_record_init(&rec);
    const int res = ox_driver_call(ku, OXLINK_REQ_HWVERIFY, &rec);
    // Written whatever the status: a request that failed leaves zeros.
    hwverify->version = 1;
    hwverify->queryindex = static_cast<int32_t>(rec.queryindex);
    hwverify->queryparam = static_cast<int32_t>(rec.queryparam);
    hwverify->expectedvalue = static_cast<int32_t>(rec.expectedvalue);
    hwverify->actualvalue = static_cast<int32_t>(rec.actualvalue);
    hwverify->divisor = static_cast<int32_t>(rec.divisor);
    return res;
}
