// zorctl check: frame timing, a DMA round trip through frame memory and a
// capture.  The DMA check reads the bytes it uses first and writes them
// back.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.h"

namespace zorctl::check {
namespace {

constexpr int dma_bytes = 4096;

// The jack form of a frame number: bit 31 set, the jack in bits 16-19.
constexpr int jack_frame(int jack, int frame) { return INT_MIN | jack << 16 | frame; }

// Joins the two signed halves into one 64-bit tick. Each half goes through uint32_t first, since a
// negative low half would otherwise be sign-extended over the high one: high 1 and low -1 give
// 0x1FFFFFFFF, not all ones.
uint64_t vsync_tick(const ku_vsyncwait_info &v)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(v.tick_high)) << 32 | static_cast<uint32_t>(v.tick);
}

// Moves the whole vector, so its size sets the length in both directions and must be right before
// the call. The address is passed as two 32-bit halves: 0x180000000 becomes high 1 and low
// 0x80000000, which as an int is negative but has the same bits.
int dma(ku_handle *ku, bool to_board, std::vector<char> &bytes, uint64_t addr)
{
    return ku_memory_dmax(ku, to_board ? 1 : 0, bytes.data(), static_cast<int>(addr >> 32),
                          static_cast<int>(static_cast<uint32_t>(addr)), static_cast<int>(bytes.size()),
                          nullptr);
}

} // namespace

Result frame_timing(Context &c)
{
    ku_vsyncwait_info first{}, second{};
    first.size = second.size = sizeof first;
    if (int res = ku_vsyncwait(c.ku, 0, &first); res != KU_OK)
        return failure("ku_vsyncwait", res);
    if (int res = ku_vsyncwait(c.ku, 0, &second); res != KU_OK)
        return failure("ku_vsyncwait", res);
    // An equal tick is wrong too: two waits that end on the same tick did not see a new frame.
    if (vsync_tick(second) <= vsync_tick(first))
        return wrong("the tick did not advance from one frame to the next");
    uint64_t tick = 0, clock = 0;
    if (int res = ku_currenttime64(c.ku, 0, &tick, &clock); res != KU_OK)
        return failure("ku_currenttime64", res);
    // The clock is read after the second wait, so its tick may equal that frame's tick but cannot
    // lie before it.
    if (tick < vsync_tick(second))
        return wrong("the clock's tick is behind the last frame's");
    int size1 = 0, size2 = 0;
    if (int res = ku_memory_frameinfoex(c.ku, 0, 1, nullptr, &size1, nullptr, &size2); res != KU_OK)
        return failure("ku_memory_frameinfoex", res);
    if (size1 <= 0)
        return wrong("frame 0 has no first field");
    int jack_size = 0;
    // For jack 0 and frame 0 the frame number is INT_MIN itself; the top bit alone tells it from
    // the plain frame 0 asked for above.
    if (int res = ku_memory_frameinfoex(c.ku, jack_frame(0, 0), 1, nullptr, &jack_size, nullptr, nullptr);
        res != KU_OK)
        return failure("ku_memory_frameinfoex (jack)", res);
    if (jack_size <= 0)
        return wrong("jack 0's frame 0 has no first field");
    return works();
}

// Runs in a fixed order: read the old bytes, write the pattern, read it back, write the old bytes,
// read those back. The first problem found becomes the result, and later steps do not replace it.
Result dma_round_trip(Context &c)
{
    ku_info info{};
    if (int res = ku_status(c.ku, &info); res != KU_OK)
        return failure("ku_status", res);
    if (info.setup.nframes <= 0)
        return skipped("no frame memory");
    uint64_t addr = 0;
    int size = 0;
    // Frames count from 0, so the last one is nframes - 1; the test above keeps this from becoming
    // -1.
    if (int res = ku_memory_frameinfoex(c.ku, info.setup.nframes - 1, 1, &addr, &size, nullptr, nullptr);
        res != KU_OK)
        return failure("ku_memory_frameinfoex", res);
    // A field of 1000000 bytes is cut to 4096, one of 512 is used whole. A negative size becomes
    // 0, caught by the next test, instead of turning into a huge size_t.
    std::vector<char> old(static_cast<size_t>(std::clamp(size, 0, dma_bytes)));
    if (old.empty())
        return wrong("the last frame has no field");
    // A failure here may return at once, since nothing has been written to the frame yet. After
    // this point each path has to reach the write of the old bytes.
    if (int res = dma(c.ku, false, old, addr); res != KU_OK)
        return failure("ku_memory_dmax", res);
    std::vector<char> pattern(old.size()), back(old.size());
    // The complement differs from the old contents in every byte (0x00 becomes 0xFF), so a write
    // that never reached the frame cannot pass the comparison.
    std::transform(old.begin(), old.end(), pattern.begin(), [](char b) { return static_cast<char>(~b); });
    std::optional<Result> result;
    // Holds the status of the write, or of the read when the write succeeded; the read is not
    // tried after a failed write.
    int moved = dma(c.ku, true, pattern, addr);
    if (moved == KU_OK)
        moved = dma(c.ku, false, back, addr);
    if (moved != KU_OK)
        result = failure("ku_memory_dmax", moved);
    else if (back != pattern)
        result = wrong("the bytes read back differ from those written");
    // The old bytes go back whatever happened on the way.
    if (int res = dma(c.ku, true, old, addr); res != KU_OK && !result)
        result = failure("ku_memory_dmax", res);
    // Reuses the back buffer, which is no longer needed for the pattern. It is skipped once a
    // result is set, so the earlier and more telling problem is the one shown.
    if (!result && (dma(c.ku, false, back, addr) != KU_OK || back != old))
        result = wrong("the frame's bytes were not put back");
    return result.value_or(works(std::to_string(old.size()) + " bytes"));
}

Result capture(Context &c)
{
    ku_capture_info geometry{};
    if (int res = ku_capture_status(c.ku, &geometry); res != KU_OK)
        return failure("ku_capture_status", res);
    ku_info info{};
    if (int res = ku_status(c.ku, &info); res != KU_OK)
        return failure("ku_status", res);
    // Has to precede the buffer's construction: a negative size cast to size_t would ask for an
    // enormous allocation.
    if (geometry.maxbuffersize <= 0)
        return wrong("the board needs a buffer of " + std::to_string(geometry.maxbuffersize) + " bytes");
    std::vector<char> buffer(static_cast<size_t>(geometry.maxbuffersize));
    ku_capturebuffer picture{};
    if (int res = ku_captureex(c.ku, buffer.data(), static_cast<int>(buffer.size()), &picture, 4, 0, nullptr);
        res != KU_OK)
        return failure("ku_captureex", res);
    const std::string size = std::to_string(picture.xsize) + " x " + std::to_string(picture.ysize);
    if (picture.xsize != info.xsize || picture.ysize != info.ysize)
        return wrong(size + " for a mode of " + std::to_string(info.xsize) + " x " +
                     std::to_string(info.ysize));
    return works(size);
}

} // namespace zorctl::check
