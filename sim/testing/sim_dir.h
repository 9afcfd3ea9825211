// A fresh directory of simulated boards for one test.
//
//   zorsim::testing::SimDir sim;                      // temp dir, ZORSIM_DIR set
//   sim.add_node("belmar", 0, {{"serial", "1234"}});  // kind "minimal" by default
//   sim.set("belmar", 0, "sleeping", "2");
//   ... open "/dev/belmar0" ...
//   EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_QUERY), 1u);
//
// The constructor sets ZORSIM_DIR for this process; the destructor restores
// the previous value, forgets the boards and removes the directory.
// Settings are board.conf keys (sim/README.md); they are written at once
// and read by the driver at the node's next open.  Linking zorsim_testing
// links the interposer into the test.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boards/board.h"
#include "driver/inspect.h"
#include "driver/stats.h"

namespace zorsim::testing {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

class SimDir {
public:
    SimDir();
    ~SimDir();
    SimDir(const SimDir &) = delete;
    SimDir &operator=(const SimDir &) = delete;

    const std::string &path() const { return path_; }

    // Adds node "/dev/<family><number>" with the given settings; family,
    // number and kind (default "minimal") are written for you.
    void add_node(std::string_view family, int number, const KeyValues &settings = {});
    void remove_node(std::string_view family, int number);

    void set(std::string_view family, int number, std::string_view key, std::string_view value);
    void unset(std::string_view family, int number, std::string_view key);

    // The node's directory (where its board.conf is) and device path.
    std::string node_dir(std::string_view family, int number) const;
    static std::string device_path(std::string_view family, int number);

    // What the driver received on the node (counters, recent requests,
    // trace lines, debug options, live mappings).
    NodeStats stats(std::string_view family, int number) const;
    void reset_stats(std::string_view family, int number);

    // Puts a board the test built in place of the node's kind: it answers
    // from the next open on, while board.conf keeps naming the same kind.
    // The node must have been added and must not be open.
    void install_board(std::string_view family, int number, std::unique_ptr<Board> board);

    // Runs f on the node's board; false when the node was never opened.
    bool with_board(std::string_view family, int number, const std::function<void(Board &)> &f);

private:
    void write_conf(std::string_view family, int number, const KeyValues &settings);
    KeyValues read_conf(std::string_view family, int number) const;

    std::string path_;
    std::optional<std::string> previous_;
};

} // namespace zorsim::testing
