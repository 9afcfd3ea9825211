// The DMA, frame location, frame timing and direct look-up table services
// against a driver whose every status and reply comes from the input
// (ScriptedBoard): synchronous and posted transfers in the three layouts,
// ku_memory_frameinfo(ex) in both forms, ku_vsyncwait with both info
// sizes, ku_currenttime(64) and ku_lut's direct path.  One handle serves
// every input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "scripted_handle.h"
#include "vizovi.h"

// A "sleeping" answer makes the library pause before each resend; here the
// pauses take no time.
extern "C" int ku_usleep(ku_handle *, int) { return KU_OK; }

namespace {

using zorfuzz::check;

void transfer(ku_handle *ku, FuzzedDataProvider &input)
{
    std::vector<char> buffer(input.ConsumeIntegralInRange<size_t>(1, 4096));
    const int size = static_cast<int>(buffer.size());
    const int to_board = input.ConsumeBool() ? 1 : 0;
    const bool posted = input.ConsumeBool();
    ku_overlapped ov{};
    ku_overlapped *pov = posted ? &ov : nullptr;
    int res;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        res = ku_memory_dma(ku, to_board, buffer.data(), input.ConsumeIntegral<int>(), size, pov);
        break;
    case 1:
        res = ku_memory_dmax(ku, to_board, buffer.data(), input.ConsumeIntegral<int>(),
                             input.ConsumeIntegral<int>(), size, pov);
        break;
    case 2:
        res = ku_memory_dmarect(ku, to_board, buffer.data(), size, 0, 0, 0, 16, size / 16, 16, 0, pov);
        break;
    default:
        res = ku_memory_dmaex(ku, to_board, buffer.data(), size, 0, 16, 0, 64, 16, size / 16, 0, pov);
        break;
    }
    if (posted)
        ku_memory_dma_ready(ku, &ov, res);
}

void frame_info(ku_handle *ku, FuzzedDataProvider &input)
{
    static constexpr int channels[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, -1};
    const int frame =
        input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 100) : input.ConsumeIntegral<int>();
    const int channel = input.PickValueInArray(channels);
    uint64_t a1 = 0xA5A5, a2 = 0xA5A5;
    int s1 = 0x5A5A, s2 = 0x5A5A;
    if (ku_memory_frameinfoex(ku, frame, channel, &a1, &s1, &a2, &s2) != KU_OK)
        check(a1 == 0xA5A5 && a2 == 0xA5A5 && s1 == 0x5A5A && s2 == 0x5A5A);
    int b1 = 0, b2 = 0;
    ku_memory_frameinfo(ku, frame, channel, &b1, &s1, &b2, &s2);
}

void vsync(ku_handle *ku, FuzzedDataProvider &input)
{
    ku_vsyncwait_info info;
    std::memset(&info, 0x5A, sizeof info);
    info.size = input.ConsumeBool() ? 72 : static_cast<int>(sizeof info);
    const int res = ku_vsyncwait(ku, input.ConsumeIntegralInRange(-1, 4), &info);
    if (res != KU_ERROR_PARAMETER)
        check(info.elements == 12 || info.elements == 17);
    // The short form never writes past its 72 bytes.
    if (info.size == 72)
        check(info.closetick_high == 0x5A5A5A5A);
}

void clock(ku_handle *ku, FuzzedDataProvider &input)
{
    uint64_t tick = 0, time = 0;
    ku_currenttime64(ku, input.ConsumeIntegral<int>(), &tick, &time);
    int tick32 = 0;
    uint32_t high = 0, low = 0;
    ku_currenttime(ku, 0, &tick32, input.ConsumeBool() ? &high : nullptr, &low);
}

void direct_lut(ku_handle *ku, FuzzedDataProvider &input)
{
    std::vector<int> table(1024);
    // The DMA path allocates what a placement reply asks for (up to 2 GiB),
    // more than a fuzzing process may; only its issue-only form runs here.
    const int lutid = input.ConsumeBool() ? 1 : 0;
    const int command = lutid == 1 && input.ConsumeBool() ? input.ConsumeIntegral<int>() : 6;
    ku_lut(ku, command, table.data(), lutid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ScriptedHandle &f = zorfuzz::scripted_handle();
    FuzzedDataProvider input(data, size);
    f.board->script(&input);
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            transfer(f.ku, input);
            break;
        case 1:
            frame_info(f.ku, input);
            break;
        case 2:
            vsync(f.ku, input);
            break;
        case 3:
            clock(f.ku, input);
            break;
        default:
            direct_lut(f.ku, input);
            break;
        }
    }
    f.board->script(nullptr);
    return 0;
}
