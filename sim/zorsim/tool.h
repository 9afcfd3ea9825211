// The zorsim tool: makes, shows and changes directories of virtual
// Belmar2 boards, and runs programs against them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "usage.h"

namespace zorsim::tool {

// Exit statuses.
inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int usage_status = zor::cli::usage_status;

// An option of create as the command line lists it; value names what it
// takes, empty for a flag.
struct CreateOption {
    std::string_view name;
    std::string_view value;
    std::string_view help;
};
std::span<const CreateOption> create_options();

// The commands, given their checked command lines.  create takes its
// options (--boards and --board included) as (name, value) in
// command-line order; boards are given by index or name (belmar0).
int create(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &options);
int show(const std::string &dir, const std::vector<std::string> &boards,
         const std::vector<std::string> &compares);
int power_cycle(const std::string &dir, const std::vector<std::string> &boards);
int set(const std::string &dir, const std::string &board, const std::vector<std::string> &pairs);
int run(const std::string &dir, const std::vector<std::string> &command);
int keys();

// Prints "zorsim: <text>" on standard error; returns failed.
int fail(const std::string &text);
// Prints the reason and where the usage of the command is; returns usage_status.
int usage(std::string_view command, const std::string &text);

// The board directories of a directory: one per node of kind belmar2.
struct BoardDir {
    int number = 0;
    std::string path;
    std::string serial; // as board.conf gives it
};
std::vector<BoardDir> find_boards(const std::string &dir, std::string *error);
// Whether the command line's text names the board: its index (0) or its
// name (belmar0).
bool names_board(const BoardDir &board, std::string_view text);
// The board the command line names, or an error.
bool find_board(const std::string &dir, std::string_view name, BoardDir &out, std::string *error);
// A board's name, that of its directory and its node: belmar0.
inline std::string board_name(int number) { return "belmar" + std::to_string(number); }
inline std::string board_path(const std::string &dir, int number) { return dir + "/" + board_name(number); }

// Keys of board.conf that belong to the driver core and may be set.
bool is_core_key(std::string_view key);

} // namespace zorsim::tool
