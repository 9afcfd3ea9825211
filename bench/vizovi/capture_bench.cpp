// The colour-matrix conversion of a 1920 x 1080 frame in pixels per
// second, next to libyuv's ARGBToUYVY on the same size (an RGB to 4:2:2
// packer with hand-written vector code, linked by this benchmark alone) and
// next to memcpy of the frame; and a synchronous 1080p capture's whole
// cost (request, the virtual board drawing and copying the frame, the
// conversion when the board delivers RGB) next to copying one frame.
#include <benchmark/benchmark.h>

#include <libyuv/convert_from_argb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ku_internal.h"
#include "ku_mem_colour.h"
#include "testing/sim_dir.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr size_t pixels = size_t{width} * height;

// A frame of 4:2:2 groups with every code value in it.
std::vector<uint8_t> test_frame()
{
    std::vector<uint8_t> frame(pixels * 2);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    return frame;
}

void ColourConversion(benchmark::State &state)
{
    std::vector<uint8_t> frame = test_frame();
    for (auto _ : state) {
        // In place, so each pass converts the last one's output: the work
        // does not depend on the values.
        int type = ku_colour_convert(frame.data(), frame.size(), KU_MATRIX_RGB_FULL, KU_MATRIX_BT709_VIDEO);
        benchmark::DoNotOptimize(type);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(ColourConversion)->UseRealTime();

void LibyuvArgbToUyvy(benchmark::State &state)
{
    std::vector<uint8_t> argb(pixels * 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    std::vector<uint8_t> uyvy(pixels * 2);
    for (auto _ : state) {
        int res = libyuv::ARGBToUYVY(argb.data(), width * 4, uyvy.data(), width * 2, width, height);
        benchmark::DoNotOptimize(res);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uyvy.size()));
}
BENCHMARK(LibyuvArgbToUyvy)->UseRealTime();

void FrameCopy(benchmark::State &state)
{
    const std::vector<uint8_t> frame = test_frame();
    std::vector<uint8_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(FrameCopy)->UseRealTime();

// A synchronous capture of a 1080p frame from a virtual board in virtual
// time: no wait for the frame, only the work.
void Capture(benchmark::State &state, const char *matrixtype)
{
    zorsim::testing::SimDir sim;
    sim.add_node(
        "belmar", 0,
        {{"video", "on"}, {"request_ns", "0"}, {"videomode", "SMPTE274/25P"}, {"matrixtype", matrixtype}});
    ku_handle *ku = nullptr;
    if (ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0) != KU_OK)
        std::abort();
    ku_capture_info info{};
    if (ku_capture_status(ku, &info) != KU_OK)
        std::abort();
    std::vector<char> buffer(static_cast<size_t>(info.maxbuffersize));
    for (auto _ : state) {
        ku_capturebuffer c{};
        if (ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 4, 0, nullptr) != KU_OK)
            std::abort();
        benchmark::ClobberMemory();
    }
    ku_close(ku);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}
BENCHMARK_CAPTURE(Capture, YCbCr, "0")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Capture, RgbConverted, "1")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
