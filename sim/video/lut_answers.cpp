// Colour look-up tables: placement and taking effect (104), direct blocks
// (131).  A table sent by DMA lies in its slot of frame memory
// (frame_memory.h) until an issue takes every slot's words into the
// tables in effect; direct blocks write the table in effect at once.
#include <algorithm>
#include <cstring>

#include "boards/board.h"
#include "driver/records.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

constexpr uint32_t wide_code = 5;  // the table of 4096 values
constexpr uint32_t issue_code = 6; // makes tables take effect; its direct blocks carry nothing
constexpr uint32_t direct_table = 1024;
constexpr uint32_t default_alignment = 4096;

uint32_t code_of(uint32_t command) { return command & 0xFF; }

} // namespace

uint32_t Video::lut_entries(uint32_t code) const
{
    if (state().lut_entries != 0)
        return state().lut_entries;
    return code == wide_code ? 4096 : 1024;
}

std::span<const uint32_t> Video::lut(uint32_t code) const
{
    if (code == 0 || code > lut_codes)
        return {};
    return luts_[code];
}

int Video::lut_offset(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_lutoffset>(record.data(), [&](oxlink_lutoffset &r) {
        if (r.issue == 1) {
            std::span<const std::byte> bytes = memory();
            if (bytes.empty())
                return static_cast<int>(KU_ERROR_DRIVER_MEMORY);
            for (uint32_t code = 1; code <= lut_codes; ++code) {
                const uint64_t slot = lut_slot(code);
                const uint64_t words = std::min<uint64_t>(lut_entries(code), (lut_slot(code + 1) - slot) / 4);
                std::vector<uint32_t> &table = luts_[code];
                table.resize(words);
                std::memcpy(table.data(), bytes.data() + slot, words * 4);
            }
            return static_cast<int>(KU_OK);
        }
        const uint32_t code = code_of(r.command);
        if (r.issue != 0 || code == 0 || code > lut_codes)
            return static_cast<int>(KU_ERROR_PARAMETER);
        const uint64_t slot = lut_slot(code);
        r.offset_low = static_cast<uint32_t>(slot);
        r.offset_high = static_cast<uint32_t>(slot >> 32);
        r.entries = lut_entries(code);
        r.dmaalignment = state().lut_alignment != 0 ? state().lut_alignment : default_alignment;
        return static_cast<int>(KU_OK);
    });
}

int Video::lut_data(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_lutdata>(record.data(), [&](oxlink_lutdata &r) {
        const uint32_t code = code_of(r.command);
        if (code == issue_code && r.lutid == 1)
            return static_cast<int>(KU_OK);
        if (code == 0 || code > lut_codes || r.lutid != 1 || r.entries > std::size(r.lut) ||
            r.offset > direct_table || r.entries > direct_table - r.offset)
            return static_cast<int>(KU_ERROR_PARAMETER);
        std::vector<uint32_t> &table = luts_[code];
        table.resize(std::max<size_t>(table.size(), direct_table));
        std::copy_n(r.lut, r.entries, table.begin() + r.offset);
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
