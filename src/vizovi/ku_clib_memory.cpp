// Frame memory commands: points, position, repeat mode and preset, one
// memory request each.
#include "ku_internal.h"

int ox_memory_command(ku_handle *ku, uint32_t command, uint64_t value, uint32_t flags)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_memory rec;
    ku_record_init(&rec);
    rec.command = command;
    rec.value = static_cast<uint32_t>(value);
    rec.value_high = static_cast<uint32_t>(value >> 32);
    rec.flags = flags;
    return ox_driver_call(ku, OXLINK_REQ_MEMORY, &rec);
}

namespace {

// A frame number goes out as its 32-bit word: -1 is 0xFFFFFFFF, high word 0.
int send_memory(ku_handle *ku, uint32_t command, int value, int flags = 0)
{
    return ox_memory_command(ku, command, static_cast<uint32_t>(value), static_cast<uint32_t>(flags));
}

} // namespace

extern "C" int ku_preset(ku_handle *ku, int preset) { return send_memory(ku, KU_MEMORY_PRESET, preset); }

extern "C" int ku_inpoint(ku_handle *ku, int frame) { return send_memory(ku, KU_MEMORY_INPOINT, frame); }

extern "C" int ku_outpoint(ku_handle *ku, int frame) { return send_memory(ku, KU_MEMORY_OUTPOINT, frame); }

extern "C" int ku_goto(ku_handle *ku, int frame) { return send_memory(ku, KU_MEMORY_GOTO, frame); }

extern "C" int ku_position(ku_handle *ku, int frame, int /*field*/, int repeat, int flags)
{
    // A repeat mode is only worth setting at a position the board took.
    if (int res = send_memory(ku, KU_MEMORY_GOTO, frame, flags); res != KU_OK)
        return res;
    return send_memory(ku, KU_MEMORY_REPEAT, repeat);
}
