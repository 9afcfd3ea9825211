// What the output shows: one operation-mode request per command.
#include "ku_internal.h"

namespace {

int send_opmode(ku_handle *ku, uint32_t opmode)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_opmode rec;
    ku_record_init(&rec);
    rec.opmode = opmode;
    return ox_driver_call(ku, OXLINK_REQ_OPMODE, &rec);
}

} // namespace

extern "C" int ku_stop(ku_handle *ku) { return send_opmode(ku, KU_OPMODE_BLACK); }

extern "C" int ku_black(ku_handle *ku) { return send_opmode(ku, KU_OPMODE_BLACK); }

extern "C" int ku_colorbar(ku_handle *ku) { return send_opmode(ku, KU_OPMODE_COLORBAR); }

extern "C" int ku_live(ku_handle *ku) { return send_opmode(ku, KU_OPMODE_LIVE); }

extern "C" int ku_showinput(ku_handle *ku, int showinput, int /*spare*/)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // Only the low byte chooses; callers pass flags above it.
    switch (showinput & 0xFF) {
    case 0:
    case 1:
        return send_opmode(ku, KU_OPMODE_LIVE);
    case 2:
        return send_opmode(ku, KU_OPMODE_INPUT);
    default:
        return KU_ERROR_PARAMETER;
    }
}
