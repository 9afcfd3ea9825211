// The zorsim tool: makes, shows and changes directories of virtual
// Belmar2 boards, and runs programs against them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorsim::tool {

using Args = std::span<const std::string>;

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

int create(Args args);
int show(Args args);
int power_cycle(Args args);
int set(Args args);
int run(Args args);
int keys(Args args);

// Prints "zorsim: <text>" on standard error; returns kFailed.
int fail(const std::string &text);
// Prints the reason and the usage line of a command; returns kUsage.
int usage(const std::string &text);

// The board directories of a directory: one per node of kind belmar2.
struct BoardDir {
    int number = 0;
    std::string path;
    std::string serial; // as board.conf gives it
};
std::vector<BoardDir> find_boards(const std::string &dir, std::string &error);
// The board given as a node number on the command line, or an error.
bool find_board(const std::string &dir, std::string_view number, BoardDir &out, std::string &error);
inline std::string board_path(const std::string &dir, int number) {
    return dir + "/belmar" + std::to_string(number);
}

// Version word as major.minor.patch.fix.
std::string version_text(uint32_t word);

// Keys of board.conf that belong to the driver core and may be set.
bool is_core_key(std::string_view key);

} // namespace zorsim::tool
