// Whole-process cost of writing the built-in FPGA image into the eight
// flashes of a virtual Belmar2: once into blank flashes, once more over
// flashes that already hold it (a read pass only).  Each run is a process
// of its own, timed from fork to exit; it counts the requests the
// simulated driver received and hands the count back through a pipe.
//
//   kestrel_flash_bench            both runs on a fresh virtual board
//   kestrel_flash_bench --image FILE...
//                                  each file (a generated bitstream) into
//                                  the blank flashes of a fresh virtual
//                                  board; one line per file: image bytes,
//                                  seconds, driver requests (tab-separated)
//   (any other arguments, such as Google Benchmark options, are ignored)
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bootstrap.h"
#include "driver/inspect.h"
#include "kestrel.h"
#include "testing/sim_dir.h"

namespace {

struct RunResult {
    int status;
    uint64_t requests;
    uint64_t register_requests;
};

// The child: one updater session programming chip 1 with the built-in
// image, or with the bytes of image_path when one is given; its console
// sent to /dev/null.
int child(const char *node_dir, int report_fd, const char *image_path)
{
    std::vector<unsigned char> image;
    if (image_path != nullptr) {
        std::ifstream in(image_path, std::ios::binary | std::ios::ate);
        const std::streamoff bytes = in.tellg();
        if (!in || bytes <= 0)
            return 1;
        image.resize(static_cast<size_t>(bytes));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char *>(image.data()), bytes))
            return 1;
    }
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
        return 1;
    ::close(null_fd);

    RunResult result{};
    bs_handle *pbs = nullptr;
    result.status = bs_init_data(&pbs, nullptr, 0);
    if (result.status == KU_OK)
        result.status = bs_open(pbs, 0, 0);
    if (result.status == KU_OK) {
        unsigned int type = 0, version = 0, size = 0;
        char description[256] = {};
        unsigned char *buffer = nullptr;
        result.status = belmar2_bitfile(&pbs->cards[0], 1, &type, &version, description, &buffer, &size);
        if (!image.empty()) {
            buffer = image.data();
            size = static_cast<unsigned int>(image.size());
        }
        if (result.status == KU_OK)
            result.status = virtex7_program_interleaved(pbs, version, description, buffer, size);
        bs_close(pbs);
    }
    bs_free(pbs);
    const zorsim::NodeStats stats = zorsim::node_stats(node_dir);
    result.requests = stats.requests;
    result.register_requests = stats.code(OXLINK_REQ_DEBUG);
    return write(report_fd, &result, sizeof result) == sizeof result ? 0 : 1;
}

bool run(const std::string &node_dir, RunResult &result, double &seconds, const char *image_path = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd_text = std::to_string(fds[1]);
        execl("/proc/self/exe", "kestrel_flash_bench", "--child", node_dir.c_str(), fd_text.c_str(),
              image_path, static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool got = read(fds[0], &result, sizeof result) == sizeof result;
    ::close(fds[0]);
    return got && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : nullptr);
    if (argc >= 3 && std::strcmp(argv[1], "--image") == 0) {
        for (int i = 2; i < argc; ++i) {
            zorsim::testing::SimDir sim;
            sim.add_node("belmar", 0, {{"kind", "belmar2"}});
            RunResult result{};
            double seconds = 0;
            std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
            const auto bytes = static_cast<long long>(in.tellg());
            if (!run(sim.node_dir("belmar", 0), result, seconds, argv[i]) || result.status != KU_OK) {
                std::fprintf(stderr, "kestrel_flash_bench: programming %s failed (%d)\n", argv[i],
                             result.status);
                return 1;
            }
            std::printf("%lld\t%.6f\t%" PRIu64 "\n", bytes, seconds, result.requests);
        }
        return 0;
    }

    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0, {{"kind", "belmar2"}});
    const std::string node_dir = sim.node_dir("belmar", 0);

    std::printf("Built-in FPGA image (28,734,918 bytes) into the virtual Belmar2's flashes,\n"
                "one process per run, fork to exit:\n\n");
    std::printf("| Run | Result | Process time | Driver requests | Register requests | Time per request |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const char *name : {"blank flashes", "identical flashes"}) {
        RunResult result{};
        double seconds = 0;
        if (!run(node_dir, result, seconds)) {
            std::fprintf(stderr, "kestrel_flash_bench: the %s run failed\n", name);
            return 1;
        }
        std::printf("| %s | %d | %.2f s | %" PRIu64 " | %" PRIu64 " | %.0f ns |\n", name, result.status,
                    seconds, result.requests, result.register_requests,
                    result.requests ? seconds * 1e9 / static_cast<double>(result.requests) : 0.0);
        if (result.status != KU_OK)
            return 1;
    }
    return 0;
}
