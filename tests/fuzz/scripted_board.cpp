#include "scripted_board.h"

#include <cstring>

namespace zorfuzz {

namespace {

// The core's own bookkeeping of open, cancel and completion stays sound:
// the handle lives across many inputs.
bool core_protocol(uint32_t code)
{
    return code == OXLINK_REQ_OPEN || code == OXLINK_REQ_CANCEL || code == OXLINK_REQ_STATUS ||
           code == OXLINK_REQ_FETCH;
}

} // namespace

// Mostly KU_OK, so that the library gets to read the replies; else any
// status a driver could put into cmd_reply, "pending" (-1) included.
int ScriptedBoard::scripted_status()
{
    auto choice = input_->ConsumeIntegral<uint8_t>();
    if (choice < 0xC0)
        return KU_OK;
    if (choice < 0xFC)
        return input_->ConsumeIntegral<uint8_t>();
    if (choice == 0xFC)
        return KU_ACTIVE;
    return input_->ConsumeIntegral<int32_t>();
}

int ScriptedBoard::answer(uint32_t code, std::span<std::byte> record, int status)
{
    if (!input_ || core_protocol(code))
        return status;
    // A choice per request: keep the board's reply or replace it.
    bool replace = input_->ConsumeIntegral<uint8_t>() >= 0x40 || input_->remaining_bytes() == 0;
    int scripted = scripted_status();
    if (replace) {
        std::byte *payload = record.data() + sizeof(oxlink_base);
        size_t size = record.size() - sizeof(oxlink_base);
        std::memset(payload, 0, size);
        input_->ConsumeData(payload, size);
    }
    return scripted;
}

// Nothing is written to the node's directory.
int ScriptedBoard::trace_line(std::string_view) { return KU_OK; }

} // namespace zorfuzz
