// Board peripherals through the driver, and the two control entry points
// that only report that they are not implemented.
#include <cstring>
#include <memory>
#include <new>

#include "ku_internal.h"

namespace {

constexpr uint32_t periph_version = 1;
constexpr uint32_t periph_read = 0;
constexpr uint32_t periph_write = 1;
constexpr int32_t trace_success = 2; // trace flag that also reports successes

bool size_fits(int size) { return size >= 1 && size <= KU_PERIPH_MAXSIZE; }

// The record is 32 KiB: kept off the caller's stack, which may be a small
// thread stack, and zeroed in place rather than through ku_record_init's
// temporary.  Null when there is no memory.
std::unique_ptr<oxlink_hw_periph> periph_record(uint32_t command, int cmd, int size)
{
    std::unique_ptr<oxlink_hw_periph> rec(new (std::nothrow) oxlink_hw_periph());
    if (!rec)
        return rec;
    rec->base.cmd_size = sizeof(oxlink_hw_periph);
    rec->base.cmd_magic = OXLINK_IDLE_MAGIC;
    rec->version = periph_version;
    rec->command = command;
    rec->subcommand = static_cast<uint32_t>(cmd);
    rec->size = static_cast<uint32_t>(size);
    return rec;
}

// Sends the record; a driver that moved another number of bytes than
// asked answered a different request, so nothing of it can be used.
int send_periph(ku_handle *ku, oxlink_hw_periph &rec, int size)
{
    int res = ox_driver_call(ku, OXLINK_REQ_HW_PERIPH, &rec);
    if (res == KU_OK && rec.size != static_cast<uint32_t>(size))
        res = KU_ERROR_DRIVER_MISMATCH;
    return res;
}

int traced(ku_handle *ku, const char *call, int res)
{
    const int32_t flags = ku_internal(ku)->trace;
    if ((res != KU_OK && flags != 0) || (res == KU_OK && (flags & trace_success) != 0))
        ku_trace(ku, "%s(ku) = %s\n", call, ku_geterrortext(res));
    return res;
}

} // namespace

extern "C" int ku_periph_get(ku_handle *ku, int cmd, void *data, int *p_size)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (data == nullptr || p_size == nullptr || !size_fits(*p_size))
        return KU_ERROR_PARAMETER;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    const int size = *p_size;
    std::unique_ptr<oxlink_hw_periph> rec = periph_record(periph_read, cmd, size);
    if (!rec)
        return KU_ERROR_MALLOC;
    int res = send_periph(ku, *rec, size);
    if (res == KU_OK)
        std::memcpy(data, rec->buffer, static_cast<size_t>(size));
    return traced(ku, "ku_hw_periph_get", res);
}

extern "C" int ku_periph_set(ku_handle *ku, int cmd, const void *data, int size)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (data == nullptr || !size_fits(size))
        return KU_ERROR_PARAMETER;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    std::unique_ptr<oxlink_hw_periph> rec = periph_record(periph_write, cmd, size);
    if (!rec)
        return KU_ERROR_MALLOC;
    std::memcpy(rec->buffer, data, static_cast<size_t>(size));
    return traced(ku, "ku_hw_periph_set", send_periph(ku, *rec, size));
}

extern "C" int ku_periph_ctrl(ku_handle *ku, int /*cmd*/, void * /*data*/, int /*size*/)
{
    return ku == nullptr ? KU_ERROR_KUNULL : KU_ERROR_NOTIMPLEMENTED;
}

extern "C" int ku_matrixfilter(ku_handle * /*ku*/, int /*inputfilter*/, int * /*pinputfilter*/,
                               int /*inputdivisor*/, int /*outputfilter*/, int * /*poutputfilter*/,
                               int /*outputdivisor*/)
{
    return KU_ERROR_NOTIMPLEMENTED;
}
