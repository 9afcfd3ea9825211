// Finding the virtual boards of a directory.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "belmar2/settings.h"
#include "tool.h"
#include "video/settings.h"

namespace zorsim::tool {

namespace {

// Core keys that may be given to set and create (sim/README.md).
constexpr std::string_view core_keys[] = {
    "serial",        "cardtype",      "driverversion",     "trace",          "busy",
    "busy.errno",    "openstatus",    "sleeping",          "sleeping.code",  "pending",
    "pending.ms",    "streambuffers", "streambuffer.size", "statusmap.size", "vdcp.size",
    "videomap.size", "fail_request",
};

} // namespace

// The driver core's keys and the video side's, which the belmar2 kind
// carries; the video values are checked as an open would.
bool is_core_key(std::string_view key)
{
    // set and create ask this only after the board's own keys did not match, and refuse a key that
    // neither knows.
    return std::find(std::begin(core_keys), std::end(core_keys), key) != std::end(core_keys) ||
           video::is_key(key);
}

// Looks at the direct subdirectories only and returns the boards sorted by number. An empty result
// comes with *error set, so error must not be null.
std::vector<BoardDir> find_boards(const std::string &dir, std::string *error)
{
    std::vector<BoardDir> boards;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) {
        *error = dir + ": " + ec.message();
        return boards;
    }
    for (const auto &entry : it) {
        if (!entry.is_directory(ec))
            continue;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string path = entry.path().string();
        // A non-empty return is an error text. A directory whose settings cannot be read is passed
        // over, not reported.
        if (!belmar2::read_settings_file(path + "/" + belmar2::settings_file, pairs).empty())
            continue;
        bool belmar2 = false;
        // Number -1 stands for "no number key seen", and such a directory is dropped below.
        BoardDir board{-1, path, "0"};
        // Later pairs overwrite earlier ones, so the last value of a repeated key counts.
        for (const auto &[key, value] : pairs) {
            if (key == "kind")
                belmar2 = value == "belmar2";
            if (key == "number")
                board.number = std::atoi(value.c_str());
            if (key == "serial")
                board.serial = value;
        }
        if (belmar2 && board.number >= 0)
            boards.push_back(board);
    }
    // Directory iteration has no defined order, so sorting is what makes listings and
    // whole-directory commands repeatable.
    std::sort(boards.begin(), boards.end(),
              [](const BoardDir &a, const BoardDir &b) { return a.number < b.number; });
    if (boards.empty())
        *error = dir + ": no virtual Belmar2 boards here";
    return boards;
}

// The match is exact text: "3" names board 3, "03" does not.
bool names_board(const BoardDir &board, std::string_view text)
{
    return text == std::to_string(board.number) || text == board_name(board.number);
}

bool find_board(const std::string &dir, std::string_view name, BoardDir &out, std::string *error)
{
    std::vector<BoardDir> boards = find_boards(dir, error);
    for (const BoardDir &b : boards) {
        if (names_board(b, name)) {
            out = b;
            return true;
        }
    }
    // With no boards at all, the message that find_boards left is kept because it says more.
    if (!boards.empty())
        *error = dir + ": no board " + std::string(name);
    return false;
}

} // namespace zorsim::tool
