// Where a frame's two fields lie in board memory.
#include <cstdint>

#include "ku_internal.h"

namespace {

// channel → command of the memory setup request (frame ≥ 0) and
// (range, value) of the jack offset request (frame < 0; jack 0 is none).
struct channel_code {
    int channel;
    uint32_t command;
    bool jack;
    // The range and value pair is sent only for a negative frame. Rows with jack false hold zeros
    // here that never reach the driver.
    uint32_t range;
    uint32_t value;
};

// The lookup needs an exact match, so OR-ed channel bits such as 3 find no row. Channels 0 and 1
// give the same request.
constexpr channel_code channel_codes[] = {
    {0, 1, true, 3, 0},    {1, 1, true, 3, 0},    {2, 3, true, 2, 0},     {4, 4, true, 2, 1},
    {8, 2, false, 0, 0},   {16, 7, false, 0, 0},  {64, 5, true, 2, 2},    {128, 6, true, 2, 3},
    {256, 10, true, 2, 4}, {512, 11, true, 2, 5}, {1024, 12, true, 2, 6}, {2048, 13, true, 2, 7},
};

const channel_code *find_channel(int channel)
{
    for (const channel_code &c : channel_codes)
        if (c.channel == channel)
            return &c;
    return nullptr;
}

// Widening before the shift matters: a 32-bit value shifted left by 32 would be undefined.
uint64_t address(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

} // namespace

extern "C" int ku_memory_frameinfoex(ku_handle *ku, int frame, int channel, uint64_t *pfield1addr,
                                     int *pfield1size, uint64_t *pfield2addr, int *pfield2size)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    const channel_code *code = find_channel(channel);
    // Channels 8 and 16 work with stored frames only, so with a negative frame they are refused
    // before the driver is asked.
    if (code == nullptr || (frame < 0 && !code->jack))
        return KU_ERROR_PARAMETER;

    uint64_t addr[2];
    uint32_t size[2];
    if (frame >= 0) {
        oxlink_memorysetup r;
        ku_record_init(&r);
        r.command = code->command;
        r.value = static_cast<uint32_t>(frame);
        if (int res = ox_driver_call(ku, OXLINK_REQ_MEMORYSETUP, &r); res != KU_OK)
            return res;
        for (int i = 0; i < 2; ++i) {
            addr[i] = address(r.addr_high[i], r.addr_low[i]);
            size[i] = r.size[i];
        }
    } else {
        // A negative frame is a packed word: bits 0 to 15 give the frame, bits 16 to 19 the jack,
        // and the sign bit selects this branch. For example 0x80020005 asks for frame 5 of jack 2,
        // and -1 gives frame 0xFFFF of jack 15.
        const auto word = static_cast<uint32_t>(frame);
        oxlink_jackoffset r;
        ku_record_init(&r);
        // Sent as the shorter record: every field read back lies below 56.
        r.base.cmd_size = KU_JACKOFFSET_SENT_SIZE;
        r.frame = word & 0xFFFF;
        r.jack = (word >> 16) & 0xF;
        r.range = code->range;
        r.value = code->value;
        if (int res = ox_driver_call(ku, OXLINK_REQ_JACKOFFSET, &r); res != KU_OK)
            return res;
        for (int i = 0; i < 2; ++i) {
            addr[i] = address(r.addr_high[i], r.addr_low[i]);
            size[i] = r.size[i];
        }
    }
    // Results are stored only after the driver call succeeded, so an error leaves the caller's
    // variables as they were. Each pointer may be null on its own.
    if (pfield1addr != nullptr)
        *pfield1addr = addr[0];
    if (pfield1size != nullptr)
        *pfield1size = static_cast<int>(size[0]);
    if (pfield2addr != nullptr)
        *pfield2addr = addr[1];
    if (pfield2size != nullptr)
        *pfield2size = static_cast<int>(size[1]);
    return KU_OK;
}

extern "C" int ku_memory_frameinfo(ku_handle *ku, int frame, int channel, int *pfield1addr, int *pfield1size,
                                   int *pfield2addr, int *pfield2size)
{
    uint64_t field1 = 0;
    uint64_t field2 = 0;
    int res = ku_memory_frameinfoex(ku, frame, channel, &field1, pfield1size, &field2, pfield2size);
    if (res != KU_OK)
        return res;
    if (pfield1addr != nullptr)
        *pfield1addr = static_cast<int>(static_cast<uint32_t>(field1));
    if (pfield2addr != nullptr)
        *pfield2addr = static_cast<int>(static_cast<uint32_t>(field2));
    // The low words are already stored when overflow is reported: a field at 0x100002000 yields
    // 0x2000 with the error. A high address counts even if that field's pointer is null.
    return (field1 >> 32) != 0 || (field2 >> 32) != 0 ? KU_ERROR_32BITOVERFLOW : KU_OK;
}
