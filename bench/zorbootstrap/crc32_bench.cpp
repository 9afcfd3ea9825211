// Container checksum over the built-in FPGA image, next to GNU cksum (the
// same polynomial, most significant bit first) over the same file and
// zlib's crc32 (the same polynomial, least significant bit first) over the
// same bytes.
#include <benchmark/benchmark.h>

#include <random>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "bootstrap.h"
#include "crc32_paths.h"
#include "image_file.h"

extern char **environ;

namespace {

constexpr size_t fpga_image_size = 28'734'918;

const zor::bench::ImageFile &fpga_image()
{
    return zor::bench::image_file("ic1_top_2_6_22_1.bit", [] {
        std::vector<unsigned char> bytes(fpga_image_size);
        std::mt19937 gen(2016);
        for (auto &b : bytes)
            b = static_cast<unsigned char>(gen());
        return bytes;
    });
}

void label(benchmark::State &state, const zor::bench::ImageFile &image)
{
    state.SetLabel(image.builtin ? "built-in image" : "stand-in image");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(image.bytes.size()));
}

void BM_crc32(benchmark::State &state)
{
    const auto &image = fpga_image();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(image.bytes.data(), image.bytes.size()));
    label(state, image);
}

void BM_crc32_table_path(benchmark::State &state)
{
    const auto &image = fpga_image();
    for (auto _ : state)
        benchmark::DoNotOptimize(zor::crc32_paths::sliced(0, image.bytes.data(), image.bytes.size()));
    label(state, image);
}

void BM_zlib_crc32(benchmark::State &state)
{
    const auto &image = fpga_image();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32_z(0, image.bytes.data(), image.bytes.size()));
    label(state, image);
}

// One run of the cksum program on the file, output discarded; the file is
// in the page cache after the first run, like the image in memory above.
void BM_cksum_program(benchmark::State &state)
{
    const auto &image = fpga_image();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "cksum";
    std::string path = image.path;
    char *argv[] = {program, path.data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start cksum");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cksum failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    label(state, image);
}

} // namespace

BENCHMARK(BM_crc32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crc32_table_path)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zlib_crc32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cksum_program)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
