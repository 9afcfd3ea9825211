/*
 * Gives a test its own tree of simulated nodes and points the process at it through ZORSIM_DIR.
 * Each node is a directory with a board.conf, and no copy of the settings is kept here: set, unset
 * and install_board read the file back through read_conf, and changes go out whole through
 * write_conf. Boards in the driver are found by that directory's path, so they are forgotten
 * before their files are removed.
 */
#include "testing/sim_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "driver/node_config.h"
#include "driver/registry.h"
#include "driver/settings.h"
#include "driver/virtual_time.h"

extern "C" int zorsim_interposer_present(void);

namespace zorsim::testing {

namespace fs = std::filesystem;

SimDir::SimDir()
{
    (void)zorsim_interposer_present();
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and
    // holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "zorsim-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("zorsim: cannot create a temporary directory");
    path_ = pattern;
    // The machine's system folder, where programs under the simulator keep
    // their system files.
    fs::create_directory(path_ + "/etc");
    // An unset variable leaves previous_ empty, which the destructor tells apart from one set to
    // empty text. The copy is taken before setenv, which may invalidate getenv's pointer.
    if (const char *old = std::getenv("ZORSIM_DIR"))
        previous_ = old;
    setenv("ZORSIM_DIR", path_.c_str(), 1);
}

SimDir::~SimDir()
{
    if (previous_)
        setenv("ZORSIM_DIR", previous_->c_str(), 1);
    else
        unsetenv("ZORSIM_DIR");
    forget_boards(path_);
    // The boards are gone: this thread's sleeps are real again.
    zorsim::vtime::sleeps_virtual = false;
    zorsim::vtime::slept_ns = 0;
    std::error_code ignored;
    // With an error_code a failed removal is passed over; an exception leaving a destructor would
    // end the program.
    fs::remove_all(path_, ignored);
}

std::string SimDir::node_dir(std::string_view family, int number) const
{
    return path_ + "/" + std::string(family) + std::to_string(number);
}

std::string SimDir::device_path(std::string_view family, int number)
{
    return "/dev/" + std::string(family) + std::to_string(number);
}

void SimDir::add_node(std::string_view family, int number, const KeyValues &settings)
{
    fs::create_directories(node_dir(family, number));
    // Defaults come first so that a caller's pair with the same key replaces them in place,
    // leaving one line per key. Of duplicate keys in settings the last wins. Adding a node again
    // rewrites its board.conf from these pairs alone.
    KeyValues all = {
        {"family", std::string(family)}, {"number", std::to_string(number)}, {"kind", "minimal"}};
    for (const auto &[key, value] : settings) {
        bool replaced = false;
        for (auto &entry : all)
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced)
            all.emplace_back(key, value);
    }
    write_conf(family, number, all);
}

void SimDir::remove_node(std::string_view family, int number)
{
    forget_boards(node_dir(family, number));
    fs::remove_all(node_dir(family, number));
}

void SimDir::set(std::string_view family, int number, std::string_view key, std::string_view value)
{
    // read_conf throws for a node that was not added, so a mistyped family or number fails here
    // instead of creating a file.
    KeyValues all = read_conf(family, number);
    bool replaced = false;
    for (auto &entry : all)
        if (entry.first == key) {
            entry.second = value;
            replaced = true;
        }
    if (!replaced)
        all.emplace_back(std::string(key), std::string(value));
    write_conf(family, number, all);
}

void SimDir::unset(std::string_view family, int number, std::string_view key)
{
    KeyValues all = read_conf(family, number);
    std::erase_if(all, [&](const auto &entry) { return entry.first == key; });
    write_conf(family, number, all);
}

NodeStats SimDir::stats(std::string_view family, int number) const
{
    return node_stats(node_dir(family, number));
}

void SimDir::reset_stats(std::string_view family, int number) { reset_node_stats(node_dir(family, number)); }

void SimDir::install_board(std::string_view family, int number, std::unique_ptr<Board> board)
{
    std::string kind = "minimal";
    // Reading board.conf first makes a node that was not added throw before the driver's node is
    // looked up.
    for (const auto &[key, value] : read_conf(family, number))
        if (key == "kind")
            kind = value;
    Node &node = node_for(node_dir(family, number));
    std::lock_guard lock(node.mu);
    if (node.open_files > 0)
        throw std::runtime_error("zorsim: install_board on an open node");
    // The next open finds a board of the configured kind and keeps it.
    node.board = std::move(board);
    node.kind = kind;
}

bool SimDir::with_board(std::string_view family, int number, const std::function<void(Board &)> &f)
{
    // The qualified name picks the driver's function; inside this class a bare with_board would
    // find the member.
    return zorsim::with_board(node_dir(family, number), f);
}

// Written aside and renamed, so an open never reads half a file.
void SimDir::write_conf(std::string_view family, int number, const KeyValues &settings)
{
    std::string file = node_dir(family, number) + "/" + board_conf_name;
    // The temporary file sits in the node's own directory because rename replaces a file in one
    // step only within one file system.
    std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto &[key, value] : settings)
            out << key << '=' << value << '\n';
        if (!out)
            throw std::runtime_error("zorsim: cannot write " + temporary);
    }
    // The block above has closed the stream by now, so its buffered lines are written out before
    // the file takes its final name.
    fs::rename(temporary, file);
}

KeyValues SimDir::read_conf(std::string_view family, int number) const
{
    std::ifstream in(node_dir(family, number) + "/" + board_conf_name);
    if (!in)
        throw std::runtime_error("zorsim: node " + std::string(family) + std::to_string(number) +
                                 " was not added");
    std::ostringstream text;
    text << in.rdbuf();
    auto settings = Settings::parse(text.str(), nullptr);
    if (!settings)
        throw std::runtime_error("zorsim: bad board.conf of " + std::string(family) + std::to_string(number));
    return settings->entries();
}

} // namespace zorsim::testing
