// JEDEC conversion of the built-in main-CPLD file, next to a plain loop
// that only reads the same bytes (the text up to the field's closing "*").
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "bootstrap.h"
#include "image_file.h"

namespace {

constexpr size_t jedec_file_size = 1'471'776;

// Same shape as the built-in file: notes, the fuse field of 6,929 rows of
// 128 fuses, then further fields up to the same size.
std::vector<unsigned char> stand_in()
{
    std::string text = "\x02NOTE stand-in fuse map*\r\nQP332*\r\nQF1237312*\r\nG0*\r\nF0*\r\nL0000000\r\n";
    std::mt19937 gen(288);
    for (int row = 0; row < 6929; ++row) {
        for (int i = 0; i < 128; ++i)
            text += (gen() & 1) ? '1' : '0';
        text += "\r\n";
    }
    text += "*\r\nNOTE USER FLASH DATA*\r\nL0886912\r\n";
    while (text.size() + 130 < jedec_file_size)
        text += std::string(128, '0') + "\r\n";
    text.resize(jedec_file_size - 1, '0');
    text += '*';
    return {text.begin(), text.end()};
}

const zor::bench::ImageFile &jedec_file() { return zor::bench::image_file("ironwood_288.jed", stand_in); }

// Bytes that the conversion consumes: up to and with the first character
// after the start line that is neither a fuse nor a blank.
size_t consumed_bytes(const std::vector<unsigned char> &text)
{
    std::string_view s(reinterpret_cast<const char *>(text.data()), text.size());
    size_t at = s.find("\nL0000000");
    if (at == std::string_view::npos)
        return text.size();
    at = s.find_first_not_of("01\r\n\t ", s.find_first_of("\r\n", at + 1));
    return at == std::string_view::npos ? text.size() : at + 1;
}

void label(benchmark::State &state, const zor::bench::ImageFile &file, size_t bytes)
{
    state.SetLabel(std::string(file.builtin ? "built-in file" : "stand-in file") + ", " +
                   std::to_string(bytes) + " of " + std::to_string(file.bytes.size()) + " bytes read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_jed_to_bit(benchmark::State &state)
{
    const auto &file = jedec_file();
    std::vector<unsigned char> output(file.bytes.size());
    unsigned int filled = 0;
    for (auto _ : state) {
        bs_jed_to_bit(file.bytes.data(), file.bytes.size(), output.data(), output.size(), &filled);
        benchmark::DoNotOptimize(filled);
        benchmark::ClobberMemory();
    }
    if (filled == 0)
        state.SkipWithError("the file did not convert");
    state.counters["output_bytes"] = filled;
    label(state, file, consumed_bytes(file.bytes));
}

void BM_read_loop(benchmark::State &state)
{
    const auto &file = jedec_file();
    const size_t bytes = consumed_bytes(file.bytes);
    const unsigned char *p = file.bytes.data();
    for (auto _ : state) {
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += p[i];
        benchmark::DoNotOptimize(sum);
    }
    label(state, file, bytes);
}

} // namespace

BENCHMARK(BM_jed_to_bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_loop)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
