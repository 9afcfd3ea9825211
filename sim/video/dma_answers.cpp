// Frame memory requests: DMA (77) between the caller's memory and frame
// memory, and where a frame's fields lie (49, and 107 for a jack's frame).
//
// A transfer is checked whole before a byte moves: every board range must
// lie inside frame memory (else KU_ERROR_DRIVER_MEMORY), every host line
// inside the caller's buffer (else KU_ERROR_MEM_BUFFERSIZE), and the
// caller's pages must be readable, or writable for a transfer to the
// host (else KU_ERROR_TRANSFER); board memory and the caller's memory are
// then untouched.  Copies go straight between the caller's memory and
// the mapping of frames.img, as a driver's DMA engine would between host
// pages and board memory.
#include <algorithm>
#include <cstring>
#include <vector>

#include "boards/board.h"
#include "driver/caller_memory.h"
#include "driver/records.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

__extension__ using u128 = unsigned __int128;

constexpr uint64_t page_size = 4096;
constexpr uint64_t round_page(uint64_t n) { return (n + page_size - 1) / page_size * page_size; }

// A board table's words are kept in its slot up to this many; a placement
// of more entries than a slot holds still answers, and a transfer of that
// size then fails its range check, as on a board with a smaller table.
constexpr uint64_t lut_slot_words = 65536;

// One line of a transfer: host address, board offset, bytes.
struct Segment {
    uint64_t host;
    uint64_t board;
    uint64_t size;
};

// The board offset of a DMA record: the high word's bits 0-15 and the low
// word; the bits above carry the transfer kind, which the direction flag
// already says.
uint64_t board_offset(const oxlink_dma &r) { return uint64_t{r.offseth & 0xFFFF} << 32 | r.offsetl; }

// The lines of a transfer, or a status when a range falls outside.
int plan(const oxlink_dma &r, uint64_t memory_size, std::vector<Segment> &lines)
{
    const uint64_t base = board_offset(r);
    uint64_t count;
    u128 host_start, host_pitch, board_start, board_pitch, length;
    switch (r.flags) {
    case KU_DMA_PLAIN:
        count = 1;
        host_start = 0;
        host_pitch = 0;
        board_start = base;
        board_pitch = 0;
        length = r.size;
        break;
    case KU_DMA_RECTANGLE:
        count = r.ysize;
        length = r.xsize;
        host_start = 0;
        host_pitch = r.xsize;
        board_start = u128{base} + u128{r.yoffset} * r.lineoffset + r.xoffset;
        board_pitch = r.lineoffset;
        break;
    case KU_DMA_LINES:
        count = r.ysize;
        length = r.xsize;
        host_start = r.lineoffset;
        host_pitch = r.xoffset;
        board_start = base;
        board_pitch = r.yoffset;
        break;
    default:
        return KU_ERROR_PARAMETER;
    }
    if (count == 0 || length == 0)
        return KU_OK;
    // Pitches are unsigned, so the last line reaches furthest on each side.
    const u128 host_end = host_start + (count - 1) * host_pitch + length;
    const u128 board_end = board_start + (count - 1) * board_pitch + length;
    if (host_end > r.size)
        return KU_ERROR_MEM_BUFFERSIZE;
    if (board_end > memory_size)
        return KU_ERROR_DRIVER_MEMORY;
    if (r.addr == 0 || u128{r.addr} + r.size > UINT64_MAX)
        return KU_ERROR_TRANSFER;
    lines.reserve(count);
    for (uint64_t k = 0; k < count; ++k)
        lines.push_back(Segment{static_cast<uint64_t>(r.addr + host_start + k * host_pitch),
                                static_cast<uint64_t>(board_start + k * board_pitch),
                                static_cast<uint64_t>(length)});
    return KU_OK;
}

// The caller's lines are checked against its mappings, all of them before
// a byte moves, then copied with plain memory access.  Sound because
// nothing in the driver changes those mappings between check and copy:
// the request runs under the node's lock and maps nothing.  Another thread
// of the program could still unmap or protect its buffer meanwhile; that
// is the program's own fault, as on a real driver, where the pinned pages
// take the data the program gave up; here that program gets the signal
// its own access would have raised.  So does a buffer mapped from a file
// past the file's end, which the mappings alone do not show.
int copy_lines(const std::vector<Segment> &lines, std::span<std::byte> memory, bool to_host)
{
    CallerMappings caller;
    const CallerAccess needed = to_host ? CallerAccess::write : CallerAccess::read;
    for (const Segment &s : lines)
        if (!caller.allow(s.host, s.size, needed))
            return KU_ERROR_TRANSFER;
    for (const Segment &s : lines) {
        auto *host = reinterpret_cast<std::byte *>(static_cast<uintptr_t>(s.host));
        if (to_host)
            std::memcpy(host, memory.data() + s.board, static_cast<size_t>(s.size));
        else
            std::memcpy(memory.data() + s.board, host, static_cast<size_t>(s.size));
    }
    return KU_OK;
}

// Tables of frame location: the memory setup commands of request 49 and
// the (range, value) pairs of request 107 that name a channel.  The board
// keeps one picture per frame, so every channel finds the same fields.
constexpr uint32_t setup_commands[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
constexpr uint32_t jack_video_range = 3;
constexpr uint32_t jack_channel_range = 2;
constexpr uint32_t jack_channel_values = 8;

} // namespace

uint64_t Video::lut_slot(uint32_t code) const
{
    const uint64_t frames_end = round_page(uint64_t{state().frames} * framesize());
    const uint64_t slot = round_page(std::min<uint64_t>(lut_entries(lut_codes), lut_slot_words) * 4);
    return frames_end + (code - 1) * slot;
}

uint64_t Video::memory_size() const { return lut_slot(lut_codes + 1); }

std::span<std::byte> Video::memory() const { return memory_->at_size(memory_size()); }

int Video::dma_transfer(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_dma>(record.data(), [&](oxlink_dma &r) {
        std::span<std::byte> bytes = memory();
        if (bytes.empty())
            return static_cast<int>(KU_ERROR_DRIVER_MEMORY);
        std::vector<Segment> lines;
        if (int status = plan(r, bytes.size(), lines); status != KU_OK || lines.empty())
            return status;
        return copy_lines(lines, bytes, r.bcard2host != 0);
    });
}

namespace {

// Fields of frame `frame`: interlaced frames hold two fields of half the
// frame each; a progressive frame is one field, and the second is empty.
void locate(uint64_t frame, uint32_t framesize, bool interlaced, uint32_t (&addr_low)[2], uint32_t (&size)[2],
            uint32_t (&addr_high)[2])
{
    const uint64_t base = frame * framesize;
    const uint64_t field1 = base;
    const uint64_t field2 = interlaced ? base + framesize / 2 : base;
    size[0] = interlaced ? framesize / 2 : framesize;
    size[1] = interlaced ? framesize / 2 : 0;
    addr_low[0] = static_cast<uint32_t>(field1);
    addr_high[0] = static_cast<uint32_t>(field1 >> 32);
    addr_low[1] = static_cast<uint32_t>(field2);
    addr_high[1] = static_cast<uint32_t>(field2 >> 32);
}

} // namespace

int Video::memory_setup(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_memorysetup>(record.data(), [&](oxlink_memorysetup &r) {
        if (std::find(std::begin(setup_commands), std::end(setup_commands), r.command) ==
                std::end(setup_commands) ||
            r.value >= state().frames)
            return static_cast<int>(KU_ERROR_PARAMETER);
        locate(r.value, framesize(), raster().interlaced, r.addr_low, r.size, r.addr_high);
        return static_cast<int>(KU_OK);
    });
}

// Taken at 68 bytes as well as 72: only the words below 56 are answered,
// and never past the record as sent.
int Video::jack_offset(std::span<std::byte> record, Board &) const
{
    oxlink_jackoffset r{};
    const size_t size = std::min(record.size(), sizeof r);
    std::memcpy(&r, record.data(), size);
    const bool channel = (r.range == jack_video_range && r.value == 0) ||
                         (r.range == jack_channel_range && r.value < jack_channel_values);
    if (!channel || r.jack >= jack_count || r.frame >= state().frames)
        return KU_ERROR_PARAMETER;
    locate(r.frame, framesize(), raster().interlaced, r.addr_low, r.size, r.addr_high);
    std::memcpy(record.data() + sizeof(oxlink_base),
                reinterpret_cast<const std::byte *>(&r) + sizeof(oxlink_base), size - sizeof(oxlink_base));
    return KU_OK;
}

} // namespace zorsim::video
