// The board's real-time clock.
#include "ku_internal.h"

extern "C" int ku_realtimeclock(ku_handle *ku, int clocktype, ku_clock_info *pclock, int flags)
{
    // The record is cleared before the handle's tag is looked at, so a
    // closed handle still leaves the caller a defined record.
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (pclock == nullptr)
        return KU_ERROR_PARAMETER;
    *pclock = ku_clock_info{};
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_realtimeclock rec;
    ku_record_init(&rec);
    rec.flags = static_cast<uint32_t>(flags);
    const int res = ox_driver_call(ku, OXLINK_REQ_REALTIMECLOCK, &rec);
    // A clock that was never set still reports its values.
    if (res != KU_OK && res != KU_ERROR_WRONG_TIME)
        return res;
    pclock->year = static_cast<int32_t>(rec.year);
    pclock->month = static_cast<int32_t>(rec.month);
    pclock->day = static_cast<int32_t>(rec.day);
    pclock->weekday = static_cast<int32_t>(rec.weekday);
    pclock->hours = static_cast<int32_t>(rec.hours);
    pclock->minutes = static_cast<int32_t>(rec.minutes);
    pclock->seconds = static_cast<int32_t>(rec.seconds);
    pclock->microseconds = static_cast<int32_t>(rec.microseconds);
    return res;
}
