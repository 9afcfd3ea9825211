// Reliability figures of the options-file writer, run by hand (not a test:
// it takes a while and its figures go into a report):
//
//   build/tests/vizovi/optionfile_reliability [KILLS]
//
// 1. Eight processes each save 200 different options into one file at
//    once; every one of the 1,600 must be there afterwards.
// 2. A saver is killed (SIGKILL) at random points while it rewrites the
//    file, KILLS times (default 300); after each kill the file must be
//    whole (every line a header or an option, ending in a line feed) and
//    every option must hold its old value or its new one.
// Exit status 0 when every check held.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "ku_clib_optionfile.h"
#include "testing/sim_dir.h"
#include "vizovi.h"

namespace {

constexpr int savers = 8;
constexpr int options_each = 200;
constexpr int kill_options = 50;

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The options of card 0 in content, or false when a line is neither a
// header nor an option, or the content does not end in a line feed.
bool parse_whole(const std::string &content, std::map<int, int> &options)
{
    if (content.empty() || content.back() != '\n')
        return false;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        int code = 0;
        int value = 0;
        if (ku_optionfile::header_card(line) == 0)
            continue;
        if (!ku_optionfile::parse_option(line, code, value) || options.count(code) != 0)
            return false;
        options[code] = value;
    }
    return true;
}

int concurrent_savers(ku_handle *ku, const std::string &file)
{
    std::remove(file.c_str());
    pid_t pids[savers];
    for (int s = 0; s < savers; ++s) {
        pids[s] = fork();
        if (pids[s] == 0) {
            int failures = 0;
            for (int i = 0; i < options_each; ++i)
                failures += ku_option_file_write(ku, 0, 10000 * (s + 1) + i, s * 1000 + i) != KU_OK ? 1 : 0;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    int failed_savers = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed_savers += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    std::map<int, int> options;
    const bool whole = parse_whole(read_text(file), options);
    int present = 0;
    for (int s = 0; s < savers; ++s)
        for (int i = 0; i < options_each; ++i) {
            auto it = options.find(10000 * (s + 1) + i);
            present += it != options.end() && it->second == s * 1000 + i ? 1 : 0;
        }
    std::printf("concurrent savers: %d processes x %d options: %d of %d present, %d lost; file whole: %s; "
                "savers failed: %d\n",
                savers, options_each, present, savers * options_each, savers * options_each - present,
                whole ? "yes" : "no", failed_savers);
    return present == savers * options_each && whole && failed_savers == 0 ? 0 : 1;
}

int killed_savers(ku_handle *ku, const std::string &file, int kills)
{
    // Kills land anywhere in the first few saves after the saver started:
    // a save takes what one rewrite with its fsync takes here.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        ku_option_file_write(ku, 0, 1, i);
    const auto save_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count() /
        5;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<long> delay_us(0, 4 * save_us);
    int bad_files = 0;
    int bad_values = 0;
    int all_old = 0;
    int all_new = 0;
    int mixed = 0;
    int failed_saves = 0;
    for (int round = 1; round <= kills; ++round) {
        const int old_value = round * 10;
        const int new_value = round * 10 + 1;
        std::string content = "[card0]\n";
        for (int o = 1; o <= kill_options; ++o)
            content += std::to_string(o) + "=" + std::to_string(old_value) + "\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        int ready[2];
        if (pipe(ready) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            (void)write(ready[1], "r", 1);
            for (;;)
                for (int o = 1; o <= kill_options; ++o)
                    if (int res = ku_option_file_write(ku, 0, o, new_value); res != KU_OK)
                        _exit(res);
        }
        close(ready[1]);
        char byte = 0;
        (void)read(ready[0], &byte, 1);
        close(ready[0]);
        // A real wait: the simulator makes sleeps of a process with a board virtual.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            ++failed_saves; // the saver stopped on an error before it was killed
        std::map<int, int> options;
        if (!parse_whole(read_text(file), options) || options.size() != kill_options) {
            ++bad_files;
            continue;
        }
        int olds = 0;
        int news = 0;
        for (const auto &[code, value] : options) {
            olds += value == old_value ? 1 : 0;
            news += value == new_value ? 1 : 0;
        }
        bad_values += kill_options - olds - news;
        (olds == kill_options ? all_old : news == kill_options ? all_new : mixed) += 1;
    }
    std::printf("one save: %ld us\n", static_cast<long>(save_us));
    std::printf("killed savers: %d kills; files empty, truncated or unparsable: %d; options with neither "
                "value: %d; files all old %d, all new %d, partly saved %d\n",
                kills, bad_files, bad_values, all_old, all_new, mixed);
    std::printf("savers that stopped on an error: %d\n", failed_saves);
    return bad_files == 0 && bad_values == 0 && failed_saves == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0, {{"video", "on"}, {"option_store", "off"}});
    setenv("HOME", sim.path().c_str(), 1);
    ku_handle *ku = nullptr;
    if (ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0) != KU_OK) {
        std::fprintf(stderr, "optionfile_reliability: no board\n");
        return 2;
    }
    // The super-user writes the system file, everybody else the user's.
    const std::string file = getuid() == 0 ? sim.path() + "/etc/zor.rc" : sim.path() + "/.zor.rc";
    int status = concurrent_savers(ku, file);
    status |= killed_savers(ku, file, kills);
    ku_close(ku);
    return status;
}
