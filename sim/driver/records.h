// Request records as the driver sees them: byte buffers of cmd_size bytes
// owned by the caller, read and written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vizovi.h"

namespace zorsim {

inline uint32_t load_u32(const std::byte *record, size_t offset) {
    uint32_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

inline void store_u32(std::byte *record, size_t offset, uint32_t value) {
    std::memcpy(record + offset, &value, sizeof(value));
}

// Completion requests 154 and 34 always carry this size.
inline constexpr uint32_t completion_record_size = 256;
// Largest record of a code the driver has no fixed size for.
inline constexpr uint32_t max_record_size = 65536;

struct RecordSize {
    uint32_t code;
    uint32_t size;
};

// Codes whose record size the driver knows; a record of another size is refused.
inline constexpr std::array record_sizes = {
    RecordSize{OXLINK_REQ_OPEN, sizeof(oxlink_open)},
    RecordSize{OXLINK_REQ_DEBUG, sizeof(oxlink_debug)},
    RecordSize{OXLINK_REQ_FETCH, completion_record_size},
    RecordSize{OXLINK_REQ_DEBUGTEXT, sizeof(oxlink_debugdump)},
    RecordSize{OXLINK_REQ_TRACE, sizeof(oxlink_debugdump)},
    RecordSize{OXLINK_REQ_VERSIONS, sizeof(oxlink_versions)},
    RecordSize{OXLINK_REQ_OPTION, sizeof(oxlink_option)},
    RecordSize{OXLINK_REQ_QUERY, sizeof(oxlink_query)},
    RecordSize{OXLINK_REQ_CANCEL, sizeof(oxlink_unixcancel)},
    RecordSize{OXLINK_REQ_JTAG, sizeof(oxlink_jtag)},
    RecordSize{OXLINK_REQ_MAPMEM, sizeof(oxlink_mapmem)},
    RecordSize{OXLINK_REQ_FIRMWARE_CHECK, sizeof(oxlink_firmware_check)},
    RecordSize{OXLINK_REQ_STATUS, completion_record_size},
    RecordSize{OXLINK_REQ_STREAMBUFFER_INFO, sizeof(oxlink_shared_streambuffer_info)},
};

inline constexpr std::array<uint32_t, 256> record_size_by_code = [] {
    std::array<uint32_t, 256> sizes{};
    for (const RecordSize &entry : record_sizes)
        sizes[entry.code] = entry.size;
    return sizes;
}();

// The fixed size of a code's record, 0 when the driver has none.
inline uint32_t record_size(uint32_t code) { return code < record_size_by_code.size() ? record_size_by_code[code] : 0; }

// Whether a record of this size is acceptable for its code.
inline bool record_size_fits(uint32_t code, uint32_t size) {
    uint32_t expected = record_size(code);
    return expected != 0 ? size == expected : size >= sizeof(oxlink_base) && size <= max_record_size;
}

// Runs f on a private copy of a record of type R and copies back all but
// the header, so a handler never sees or touches more than the record.
template <class R, class F> int copy_in_out(std::byte *record, F &&f) {
    R copy;
    std::memcpy(&copy, record, sizeof(R));
    int status = f(copy);
    std::memcpy(record + sizeof(oxlink_base), reinterpret_cast<const std::byte *>(&copy) + sizeof(oxlink_base),
                sizeof(R) - sizeof(oxlink_base));
    return status;
}

} // namespace zorsim
