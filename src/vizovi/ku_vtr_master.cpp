// Master and slave settings (option request, commands 4 to 7) and the
// deck's timecode.
#include "ku_internal.h"
#include "ku_vtr.h"

namespace {

// The record serves both directions: the get calls read the value from it once the request is
// back, which is why the caller owns it.
int send_option(ku_handle *ku, uint32_t command, int option, int value, oxlink_option *rec)
{
    ku_record_init(rec);
    rec->command = command;
    rec->option = static_cast<uint32_t>(option);
    rec->value = static_cast<uint32_t>(value);
    return ox_driver_call(ku, OXLINK_REQ_OPTION, rec);
}

} // namespace

// ku_vtrcontrol64() sends both its in point and its play or record command through here, as opcode
// and value.
extern "C" int ku_vtrmaster(ku_handle *ku, int opcode, int value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_option rec;
    return send_option(ku, OXLINK_OPTION_MASTER_SET, opcode, value, &rec);
}

extern "C" int ku_vtrmaster_get(ku_handle *ku, int opcode, int *pvalue, int *pvalue_high)
{
    oxlink_option rec;
    // Prepared before the handle check, because the outputs below are read from it even when no
    // request was sent.
    ku_record_init(&rec);
    int res = ku_check_handle(ku);
    // Only a null handle leaves the outputs untouched. Any other handle error skips the request,
    // still writes them and is returned at the end.
    if (res == KU_ERROR_KUNULL)
        return res;
    if (res == KU_OK)
        res = send_option(ku, OXLINK_OPTION_MASTER_GET, opcode, 0, &rec);
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    if (pvalue_high != nullptr)
        *pvalue_high = static_cast<int>(rec.value_high);
    return res;
}

extern "C" int ku_vtrslave_set(ku_handle *ku, int option, int value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_option rec;
    return send_option(ku, OXLINK_OPTION_SLAVE_SET, option, value, &rec);
}

extern "C" int ku_vtrslave_get(ku_handle *ku, int option, int *pvalue)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_option rec;
    const int res = send_option(ku, OXLINK_OPTION_SLAVE_GET, option, 0, &rec);
    // Written whatever the request returned, but a handle that fails its check leaves it alone,
    // unlike in ku_vtrmaster_get().
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    return res;
}

// Handles errors as ku_vtrmaster_get() does: past a null handle, every output given is written,
// and the status tells whether the values came from the board.
extern "C" int ku_vtrmaster_info(ku_handle *ku, int *ptimecode, int *puserbytes, char *pinfobits,
                                 uint64_t *ptick, uint64_t *pclock)
{
    oxlink_mastertcinfo rec;
    ku_record_init(&rec);
    int res = ku_check_handle(ku);
    if (res == KU_ERROR_KUNULL)
        return res;
    if (res == KU_OK)
        res = ox_driver_call(ku, OXLINK_REQ_MASTERTCINFO, &rec);
    if (ptimecode != nullptr)
        *ptimecode = static_cast<int>(rec.timecode);
    if (puserbytes != nullptr)
        *puserbytes = static_cast<int>(rec.userbytes);
    // The buffer must hold as many bytes as the record's infobits; no terminating zero is added.
    if (pinfobits != nullptr)
        for (size_t i = 0; i < sizeof rec.infobits; ++i)
            pinfobits[i] = static_cast<char>(rec.infobits[i]);
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    if (ptick != nullptr)
        *ptick = uint64_t{rec.tick_high} << 32 | rec.tick_low;
    if (pclock != nullptr)
        *pclock = uint64_t{rec.clock_high} << 32 | rec.clock_low;
    return res;
}
