// zorsim power-cycle, set and keys.
#include <cstdio>
#include <memory>

#include "belmar2/belmar2_board.h"
#include "belmar2/settings.h"
#include "ospreyx/settings.h"
#include "tool.h"
#include "video/settings.h"

namespace zorsim::tool {

void print_reports(belmar2::Belmar2Board &board);

// Without names, every board of the directory is cycled. Names are all looked up before the first
// board is touched, so a mistyped one stops the command with nothing done; a name given twice is
// cycled twice.
int power_cycle(const std::string &dir, const std::vector<std::string> &names)
{
    std::string error;
    std::vector<BoardDir> boards;
    if (names.empty()) {
        boards = find_boards(dir, &error);
        if (boards.empty())
            return fail(error);
    }
    for (const std::string &name : names) {
        BoardDir b;
        if (!find_board(dir, name, b, &error))
            return fail(error);
        boards.push_back(b);
    }
    for (const BoardDir &b : boards) {
        // Boards are opened one by one, so a failure here leaves the earlier ones already cycled.
        std::unique_ptr<belmar2::Belmar2Board> board = belmar2::Belmar2Board::open(b.path, &error);
        if (board == nullptr)
            return fail(error);
        board->power_cycle();
        std::printf("/dev/belmar%d  power cycled\n", b.number);
        print_reports(*board);
    }
    return ok;
}

// Works in three passes: check all pairs, write them one by one, then reload the file and hand the
// result to the open board.
int set(const std::string &dir, const std::string &name, const std::vector<std::string> &args)
{
    BoardDir b;
    std::string error;
    if (!find_board(dir, name, b, &error))
        return fail(error);
    std::unique_ptr<belmar2::Belmar2Board> board = belmar2::Belmar2Board::open(b.path, &error);
    if (board == nullptr)
        return fail(error);

    // All pairs are checked before any is written.  An empty value puts
    // the key back to its default by removing it.
    std::vector<std::pair<std::string, std::string>> pairs;
    // A scratch copy. Pairs are tried on it in the order given, and the board's own settings stay
    // as they are until the write pass.
    belmar2::Settings check = board->settings();
    for (const std::string &kv : args) {
        // Splits at the first '=', so the value may contain more of them: "a=b=c" is key "a" with
        // value "b=c". "=x" and "x" are refused.
        size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
            return usage("set", zor::cli::bad_value("set", "KEY=VALUE", kv));
        std::string key = kv.substr(0, eq);
        std::string value = kv.substr(eq + 1);
        if (belmar2::is_board_key(key)) {
            // For an empty value only the key has to be known, since it will be removed; otherwise
            // set_setting judges the value. The assignment inside the condition keeps its message
            // for the next line.
            if (value.empty() ? !belmar2::is_known_setting(key)
                              : !(error = belmar2::set_setting(check, key, value)).empty())
                return fail(value.empty() ? "unknown key '" + key + "'" : error);
        } else if (!is_core_key(key)) {
            // Of the keys outside the board's own, only the video ones have their values checked;
            // the others need just a known name.
            return fail("unknown key '" + key + "' (zorsim keys lists the board's keys)");
        } else if (video::is_key(key) && !value.empty() &&
                   !(error = video::check_setting(key, value)).empty()) {
            return fail(error);
        }
        pairs.emplace_back(key, value);
    }

    std::string conf = b.path + "/" + belmar2::settings_file;
    for (const auto &[key, value] : pairs) {
        // Board keys with a value go through the open board. Removals, core keys and video keys
        // are edited in the file directly. An error here leaves the pairs before it written.
        if (belmar2::is_board_key(key) && !value.empty())
            error = board->set(key, value);
        else
            error = belmar2::update_settings_file(conf, key, value);
        if (!error.empty())
            return fail(error);
    }
    belmar2::Settings now;
    // Read back from the file so that removed keys return to their defaults in the open board too,
    // which the direct edits above do not bring about.
    error = belmar2::load_settings(conf, now);
    if (!error.empty())
        return fail(error);
    board->reconfigure(now);
    return ok;
}

int keys()
{
    std::printf("Keys of a virtual Belmar2's board.conf (zorsim set DIR BOARD KEY=VALUE;\n"
                "KEY= puts a key back to its default):\n\n");
    // The texts are printed with an explicit length, which printf takes as an int, so they need no
    // terminating zero.
    for (const belmar2::SettingInfo &info : belmar2::setting_infos())
        std::printf("  %.*s=%.*s\n      %.*s\n", static_cast<int>(info.name.size()), info.name.data(),
                    static_cast<int>(info.value.size()), info.value.data(), static_cast<int>(info.doc.size()),
                    info.doc.data());
    std::printf("\n  <N> is a flash chip 0-7, <C> a CPLD: main, ral or sdi3g.\n");
    std::printf(
        "\nKeys of an ospreyx board's board.conf (zorsim create --kind ospreyx --set KEY=VALUE):\n\n");
    for (const ospreyx::SettingInfo &info : ospreyx::setting_infos())
        std::printf("  %.*s=%.*s\n      %.*s\n", static_cast<int>(info.name.size()), info.name.data(),
                    static_cast<int>(info.value.size()), info.value.data(), static_cast<int>(info.doc.size()),
                    info.doc.data());
    std::printf("\n  The driver core's keys (serial, sleeping, openstatus, ...) are in sim/README.md.\n");
    return ok;
}

} // namespace zorsim::tool
