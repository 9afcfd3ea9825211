// Saving one option into a 1,000-line options file (ku_option_file_write:
// read, rewrite into a temporary file, sync, rename, under the file's lock)
// next to `cp` writing the same bytes, one process per copy as a user runs
// it, and next to the same bytes written in this process without a sync
// (the floor of any rewrite).  HOME is a folder of the benchmark's own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_board.h"
#include "vizovi.h"

extern char **environ;

namespace {

constexpr int lines = 1000;

// A home folder holding a .zor.rc of `lines` lines in ten card sections;
// removed with the object.
class Home {
public:
    Home()
    {
        char name[] = "/tmp/zor-optionfile-bench-XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        dir_ = name;
        file_ = dir_ + "/.zor.rc";
        std::ofstream out(file_);
        for (int i = 0; i < lines; ++i) {
            if (i % 100 == 0)
                out << "[card" << i / 100 << "]\n";
            else
                out << 1000 + i << '=' << i << '\n';
        }
        setenv("HOME", dir_.c_str(), 1);
    }
    ~Home() { std::filesystem::remove_all(dir_); }
    Home(const Home &) = delete;
    Home &operator=(const Home &) = delete;
    const std::string &dir() const { return dir_; }
    const std::string &file() const { return file_; }

private:
    std::string dir_;
    std::string file_;
};

class OpenBoard : public zorbench::OpenBoard {
public:
    OpenBoard() : zorbench::OpenBoard(zorsim::testing::KeyValues{{"video", "on"}}) {}
};

void OptionFileSave1000Lines(benchmark::State &state)
{
    Home home;
    OpenBoard board;
    int value = 0;
    for (auto _ : state)
        if (ku_option_file_write(board.ku(), 0, 1050, ++value) != KU_OK)
            state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(home.file()));
}

void CpSameBytes(benchmark::State &state)
{
    Home home;
    const std::string copy = home.dir() + "/copy.rc";
    char cp[] = "cp";
    for (auto _ : state) {
        char *argv[] = {cp, const_cast<char *>(home.file().c_str()), const_cast<char *>(copy.c_str()),
                        nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cp failed");
    }
}

void WriteSameBytesNoSync(benchmark::State &state)
{
    Home home;
    const std::string copy = home.dir() + "/copy.rc";
    for (auto _ : state) {
        std::ifstream in(home.file(), std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!out.flush())
            state.SkipWithError("write failed");
    }
}

} // namespace

BENCHMARK(OptionFileSave1000Lines)->UseRealTime();
BENCHMARK(CpSameBytes)->UseRealTime();
BENCHMARK(WriteSameBytesNoSync)->UseRealTime();
BENCHMARK_MAIN();
