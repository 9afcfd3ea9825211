// Request records as the driver sees them: byte buffers of cmd_size bytes
// owned by the caller, read and written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/records.h"
#include "vizovi.h"

namespace zorsim {

inline uint32_t load_u32(const std::byte *record, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

inline void store_u32(std::byte *record, size_t offset, uint32_t value)
{
    std::memcpy(record + offset, &value, sizeof(value));
}

// Completion requests 154 and 34 always carry this size.
inline constexpr uint32_t completion_record_size = 256;
// Largest record of a code the driver has no fixed size for.
inline constexpr uint32_t max_record_size = 65536;

struct RecordSize {
    uint32_t code;
    uint32_t size;
    uint32_t other_size = 0; // a second accepted size, 0 when there is none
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
    // The video services.
    RecordSize{video::req_tick, sizeof(video::TickRecord)},
    RecordSize{video::req_version, sizeof(video::VersionRecord)},
    RecordSize{video::req_video, sizeof(video::VideoRecord)},
    RecordSize{video::req_opmode, 48},
    RecordSize{video::req_mastertcinfo, 120},
    RecordSize{video::req_masterinfo, sizeof(video::MasterInfoRecord)},
    RecordSize{video::req_slave, 24},
    RecordSize{video::req_slaveinfo_get, 156},
    RecordSize{video::req_slaveinfo_set, 156},
    RecordSize{video::req_memory, 36},
    RecordSize{video::req_memoryinfo, sizeof(video::MemoryInfoRecord)},
    RecordSize{video::req_memorysetup, 68},
    RecordSize{video::req_clock, sizeof(video::ClockRecord)},
    RecordSize{video::req_rasterinfo, sizeof(video::RasterInfoRecord)},
    RecordSize{video::req_dma, 80},
    RecordSize{video::req_menu, 108},
    RecordSize{video::req_slaveinfolistv3, 2128},
    RecordSize{video::req_capture, 192},
    RecordSize{video::req_monitorinfo, sizeof(video::MonitorInfoRecord)},
    RecordSize{video::req_timecode_feedback, sizeof(video::TimecodeFeedbackRecord)},
    RecordSize{video::req_option_at, 100},
    RecordSize{video::req_jack, 92},
    RecordSize{video::req_masterraw, 100},
    RecordSize{video::req_lutoffset, 52},
    RecordSize{video::req_captureinfo, 76},
    RecordSize{video::req_jackmemory, 1600},
    // The library sends the jack offset with the size 68 while the record
    // occupies 72; both are taken, and the answer never passes cmd_size.
    RecordSize{video::req_jackoffset, 72, 68},
    RecordSize{video::req_hwverify, sizeof(video::HwVerifyRecord)},
    RecordSize{video::req_kdmkey_load, 284},
    RecordSize{video::req_kdmkey_readback, 160},
    RecordSize{video::req_realtimeclock, sizeof(video::RealTimeClockRecord)},
    RecordSize{video::req_publickey, 560},
    RecordSize{video::req_random, 560},
    RecordSize{video::req_lutdata, 576},
    RecordSize{video::req_slaveinfo_vdcp, 2128},
    RecordSize{video::req_capture_wait, video::capture_wait_size},
    RecordSize{video::req_jack_matrix, 236},
    RecordSize{video::req_slavevdcphook, 2204},
    RecordSize{video::req_channel_resources, 80},
    RecordSize{video::req_hw_periph, 32800},
};

inline constexpr std::array<RecordSize, 256> record_size_by_code = [] {
    std::array<RecordSize, 256> sizes{};
    for (const RecordSize &entry : record_sizes) {
        if (entry.code >= sizes.size() || sizes[entry.code].size != 0)
            throw "a record size is listed twice or its code is out of range";
        sizes[entry.code] = entry;
    }
    return sizes;
}();

// The fixed size of a code's record, 0 when the driver has none.
inline uint32_t record_size(uint32_t code)
{
    return code < record_size_by_code.size() ? record_size_by_code[code].size : 0;
}

// Whether a record of this size is acceptable for its code.
inline bool record_size_fits(uint32_t code, uint32_t size)
{
    if (code >= record_size_by_code.size() || record_size_by_code[code].size == 0)
        return size >= sizeof(oxlink_base) && size <= max_record_size;
    const RecordSize &known = record_size_by_code[code];
    return size == known.size || (known.other_size != 0 && size == known.other_size);
}

// Runs f on a private copy of a record of type R and copies back all but
// the header, so a handler never sees or touches more than the record.
template <class R, class F>
int copy_in_out(std::byte *record, F &&f)
{
    R copy;
    std::memcpy(&copy, record, sizeof(R));
    int status = f(copy);
    std::memcpy(record + sizeof(oxlink_base),
                reinterpret_cast<const std::byte *>(&copy) + sizeof(oxlink_base),
                sizeof(R) - sizeof(oxlink_base));
    return status;
}

} // namespace zorsim
