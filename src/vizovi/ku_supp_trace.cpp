// Trace lines: one formatted line per request to the driver, which keeps
// them with its own debug output.
#include "ku_info.h"
#include "ku_internal.h"

extern "C" int ku_trace(ku_handle *ku, const char *format, ...)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (format == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_debugdump rec;
    ku_record_init(&rec);
    va_list args;
    va_start(args, format);
    // A longer line is cut to the record's 511 characters and terminator.
    int n = std::vsnprintf(rec.buffer, sizeof rec.buffer, format, args);
    va_end(args);
    if (n < 0) {
        n = 0;
        rec.buffer[0] = '\0';
    }
    rec.size = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(n), sizeof rec.buffer - 1));
    return ox_driver_call(ku, OXLINK_REQ_TRACE, &rec);
}
