// Capture against a driver whose every reply comes from the input
// (ScriptedBoard): geometry, matrix types, storage mode and the audio area
// are whatever the driver claims, and the library must keep the muting and
// the colour conversion inside the caller's buffer.  A step: a byte picks
// the call, the next bytes its buffer size, flags and version, and the
// replies of its requests follow.  One handle serves every input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "scripted_handle.h"
#include "vizovi.h"

extern "C" int ku_usleep(ku_handle *, int) { return KU_OK; }

namespace {

using zorfuzz::check;

// A caller buffer of exactly the size the call is told, on the heap, so
// that the sanitizer sees a write past it; filled with a pattern.
std::vector<char> pattern_buffer(int size)
{
    std::vector<char> b(static_cast<size_t>(size));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 13 + 1);
    return b;
}

void capture(ku_handle *ku, FuzzedDataProvider &input, bool extended)
{
    const int size = input.ConsumeIntegralInRange(0, 1 << 16);
    const int flags = static_cast<int>(input.ConsumeIntegral<uint32_t>() & 0x1F);
    const int version = input.ConsumeIntegralInRange(-1, 9);
    std::vector<char> buffer = pattern_buffer(size);
    const std::vector<char> before = buffer;
    char *data = buffer.empty() ? nullptr : buffer.data();
    int res;
    ku_capturebuffer c{};
    if (extended) {
        res = ku_captureex(ku, data, size, &c, version, flags, nullptr);
    } else {
        int xsize = 0, ysize = 0, tick = 0;
        uint32_t high = 0, low = 0;
        res = ku_capture(ku, data, size, 0, &xsize, &ysize, &tick, &high, &low, flags, nullptr);
    }
    // The board of this target writes no picture: only the library's
    // muting and conversion can change the buffer, and neither runs after
    // an error or when told not to.
    if (res != KU_OK ||
        ((flags & KU_CAPTURE_FLAG_NOCONVERT) != 0 && (flags & KU_CAPTURE_FLAG_AUDIOMUTE) == 0) ||
        (!extended && (flags & KU_CAPTURE_FLAG_NOCONVERT) != 0))
        check(buffer == before);
}

void capture_async(ku_handle *ku, FuzzedDataProvider &input)
{
    const int size = input.ConsumeIntegralInRange(0, 4096);
    std::vector<char> buffer = pattern_buffer(size);
    ku_overlapped ov{};
    int res = ku_captureex(ku, buffer.empty() ? nullptr : buffer.data(), size, nullptr, 7, 0, &ov);
    res = ox_driver_ready(ku, ov.temp, &ov.overlapped, res);
    int xsize = 0, ysize = 0, tick = 0;
    uint32_t high = 0, low = 0;
    uint64_t tick64 = 0, clock = 0;
    const int res64 = ku_capture_ready64(ku, &ov, &xsize, &ysize, &tick64, &clock);
    check(res64 == KU_OK); // the record is a capture whatever the driver said
    const int res32 = ku_capture_ready(ku, &ov, &xsize, &ysize, &tick, &high, &low);
    check(res32 == (tick64 >> 32 != 0 ? KU_ERROR_32BITOVERFLOW : KU_OK));
    check((uint64_t{high} << 32 | low) == clock);
    (void)res;
}

void capture_status(ku_handle *ku)
{
    ku_capture_info info{};
    if (ku_capture_status(ku, &info) != KU_OK)
        check(info.version == 1 && info.maxxsize == 720 && info.lineoffset == 1440);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ScriptedHandle &f = zorfuzz::scripted_handle();
    FuzzedDataProvider input(data, size);
    f.board->script(&input);
    for (int step = 0; step < 6 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            capture(f.ku, input, false);
            break;
        case 1:
            capture(f.ku, input, true);
            break;
        case 2:
            capture_async(f.ku, input);
            break;
        default:
            capture_status(f.ku);
            break;
        }
    }
    f.board->script(nullptr);
    return 0;
}
