// Driver debug text and debug options.
#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Reads the driver's debug text in pieces and passes debug options on to it. Both text calls share
// read_debugtext, which differs for them only in the debugid it sends. The option calls keep no
// state here: setting fills one record with the text, and clearing is a bare command.
constexpr int debugtext_piece = sizeof(oxlink_debugdump::buffer);  // 512
constexpr size_t debugoption_max = sizeof(oxlink_debug::data) - 1; // leaves the terminator

// No terminator is appended, so the count is what tells the caller where the text ends. A
// buffersize of 0 allows a null buffer and gives KU_OK with a count of 0, without a request.
int read_debugtext(ku_handle *ku, int debugid, char *buffer, int buffersize, int *pbuffercount)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (buffer == nullptr && buffersize > 0)
        return KU_ERROR_PARAMETER;
    int total = 0;
    while (total < buffersize) {
        oxlink_debugdump rec;
        ku_record_init(&rec);
        const int wanted = std::min(debugtext_piece, buffersize - total);
        rec.size = static_cast<uint32_t>(wanted);
        rec.debugid = static_cast<uint32_t>(debugid);
        // A failure in a later piece reports a count of 0 too, although the earlier pieces are
        // already in the buffer.
        if (int res = ox_driver_call(ku, OXLINK_REQ_DEBUGTEXT, &rec); res != KU_OK) {
            if (pbuffercount != nullptr)
                *pbuffercount = 0;
            return res;
        }
        // Never more than was asked for, whatever the driver claims.
        const int delivered = static_cast<int>(std::min(rec.size, static_cast<uint32_t>(wanted)));
        std::memcpy(buffer + total, rec.buffer, static_cast<size_t>(delivered));
        total += delivered;
        // A piece shorter than 512 means the text has ended. With a buffersize of 1000 the second
        // request asks for 488, so the loop ends there as well.
        if (delivered < debugtext_piece)
            break;
    }
    if (pbuffercount != nullptr)
        *pbuffercount = total;
    return KU_OK;
}

} // namespace

extern "C" int ku_debugprint(ku_handle *ku, char *buffer, int buffersize, int *pbuffercount)
{
    return read_debugtext(ku, 0, buffer, buffersize, pbuffercount);
}

extern "C" int ku_debugdump(ku_handle *ku, int debugid, char *buffer, int buffersize, int *pbuffercount)
{
    return read_debugtext(ku, debugid, buffer, buffersize, pbuffercount);
}

extern "C" int ku_debugoption(ku_handle *ku, const char *option)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (option == nullptr)
        return KU_ERROR_PARAMETER;
    // Questions and proxy settings are not the driver's business.
    const std::string_view text(option);
    // Tested before the length, so a text of this kind returns KU_OK however long it is, and
    // nothing is sent.
    if (text.find('?') != std::string_view::npos || text.find("proxy") != std::string_view::npos)
        return KU_OK;
    if (text.size() > debugoption_max)
        return KU_ERROR_PARAMETER;

    oxlink_debug rec;
    ku_record_init(&rec);
    rec.debug = OXLINK_DEBUG_OPTION_SET;
    rec.datacount = static_cast<uint32_t>(text.size());
    std::memcpy(rec.data, text.data(), text.size());
    return ox_driver_call(ku, OXLINK_REQ_DEBUG, &rec);
}

extern "C" int ku_debugoption_clear(ku_handle *ku)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    return static_cast<int>(ox_debug_call(ku, OXLINK_DEBUG_OPTION_CLEAR, 0, 0, nullptr));
}
