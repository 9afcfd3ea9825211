// Colour look-up tables: sent directly in blocks, or placed by the board
// and moved there by DMA.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>

#include "ku_internal.h"

namespace {

constexpr uint32_t table_code_all = 0;  // tables 1, 2 and 3 from one caller table
constexpr uint32_t table_code_wide = 5; // the DMA path's table of 4096 values
constexpr uint32_t table_code_issue = 6;
constexpr uint32_t direct_entries = 1024;
constexpr uint32_t wide_entries = 4096;
constexpr uint32_t block_entries = 128;

// Format 0 holds 10-bit values, which the board keeps at the top of its
// words; format 1 is already the board's.
constexpr unsigned direct_shift[] = {14, 8};
constexpr unsigned dma_shift[] = {6, 0};

uint32_t table_code(int command) { return static_cast<uint32_t>(command) & 0xFF; }
uint32_t value_format(int command) { return (static_cast<uint32_t>(command) >> 16) & 0xF; }
bool format_known(uint32_t format) { return format < std::size(direct_shift); }

int issue(ku_handle *ku, int command, uint32_t issue_flag, oxlink_lutoffset *r)
{
    ku_record_init(r);
    r->command = static_cast<uint32_t>(command);
    r->issue = issue_flag;
    return ox_driver_call(ku, OXLINK_REQ_LUTOFFSET, r);
}

int load_direct(ku_handle *ku, int command, const int *ptable)
{
    const bool values = table_code(command) != table_code_issue;
    if (values && (!format_known(value_format(command)) || ptable == nullptr))
        return KU_ERROR_PARAMETER;
    const unsigned shift = values ? direct_shift[value_format(command)] : 0;
    int res = KU_OK;
    for (uint32_t offset = 0; offset < direct_entries; offset += block_entries) {
        oxlink_lutdata r;
        ku_record_init(&r);
        r.command = static_cast<uint32_t>(command);
        r.offset = offset;
        r.entries = block_entries;
        r.lutid = 1;
        if (values)
            for (uint32_t j = 0; j < block_entries; ++j)
                r.lut[j] = static_cast<uint32_t>(ptable[offset + j]) << shift;
        res = ox_driver_call(ku, OXLINK_REQ_LUTDATA, &r);
        if (res != KU_OK)
            return res;
    }
    return res;
}

struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};

// A placement the caller's table can fill: a whole positive number of
// board words per caller value, a byte count the DMA call's int size
// holds, and an alignment the allocator can give.
bool placement_fits(const oxlink_lutoffset &r, uint32_t table_size)
{
    const uint32_t align = r.dmaalignment;
    return r.entries != 0 && r.entries % table_size == 0 && r.entries <= INT32_MAX / 4 && align != 0 &&
           (align & (align - 1)) == 0;
}

// One table: ask where it goes, expand the caller's values to the board's
// count and move them there.  `buffered` tells whether an earlier table of
// the same load needed a buffer of its own.
int load_one(ku_handle *ku, int command, const int *ptable, uint32_t table_size, bool &buffered)
{
    oxlink_lutoffset place;
    if (int res = issue(ku, command, 0, &place); res != KU_OK)
        return res;
    const uint32_t format = value_format(command);
    if (!format_known(format) || !placement_fits(place, table_size))
        return KU_ERROR_PARAMETER;

    const uint32_t step = place.entries / table_size;
    const uint32_t bytes = place.entries * 4;
    const uint32_t align = place.dmaalignment;
    const bool in_place = format == 1 && reinterpret_cast<uintptr_t>(ptable) % align == 0 &&
                          place.entries == table_size && !buffered;
    std::unique_ptr<uint32_t, free_deleter> buffer;
    const void *words = ptable;
    if (!in_place) {
        const size_t rounded = (size_t{bytes} + align - 1) / align * align;
        buffer.reset(static_cast<uint32_t *>(
            std::aligned_alloc(align < alignof(uint32_t) ? alignof(uint32_t) : align, rounded)));
        if (buffer == nullptr)
            return KU_ERROR_MALLOC;
        const unsigned shift = dma_shift[format];
        for (uint32_t i = 0; i < place.entries; ++i)
            buffer.get()[i] = static_cast<uint32_t>(ptable[i / step]) << shift;
        words = buffer.get();
        buffered = true;
    }
    // The DMA call takes a writable pointer for both directions; host to
    // board only reads it.
    return ku_memory_dmax(ku, 1, static_cast<char *>(const_cast<void *>(words)),
                          static_cast<int>(place.offset_high), static_cast<int>(place.offset_low),
                          static_cast<int>(bytes), nullptr);
}

int load_dma(ku_handle *ku, int command, const int *ptable)
{
    if (ptable == nullptr)
        return KU_ERROR_PARAMETER;
    const uint32_t code = table_code(command);
    const uint32_t table_size = code == table_code_wide ? wide_entries : direct_entries;
    const auto with_code = [&](uint32_t c) {
        return static_cast<int>((static_cast<uint32_t>(command) & ~0xFFu) | c);
    };
    const int single[] = {command};
    const int all[] = {with_code(1), with_code(2), with_code(3)};
    const std::span<const int> tables = code == table_code_all ? std::span<const int>(all) : single;
    bool buffered = false;
    for (int table : tables)
        if (int res = load_one(ku, table, ptable, table_size, buffered); res != KU_OK)
            return res;
    oxlink_lutoffset r;
    return issue(ku, command, 1, &r);
}

} // namespace

extern "C" int ku_lut(ku_handle *ku, int command, int *ptable, int lutid)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (lutid == 1)
        return load_direct(ku, command, ptable);
    if (lutid != 0)
        return KU_ERROR_PARAMETER;
    if (table_code(command) == table_code_issue) {
        oxlink_lutoffset r;
        return issue(ku, command, 1, &r);
    }
    return load_dma(ku, command, ptable);
}
