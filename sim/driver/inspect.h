// In-process inspection of the simulated driver, for tests.  Nodes are
// named by their directory (see zorsim::testing::SimDir::node_dir).
#pragma once

#include <functional>
#include <string>

#include "boards/board.h"
#include "driver/stats.h"

namespace zorsim {

// What the node received so far; all zero for a node never opened.
NodeStats node_stats(const std::string &dir);
void reset_node_stats(const std::string &dir);

// Runs f on the node's board under the node's lock, e.g. to look at or
// preset its state; false when the node was never opened.
bool with_board(const std::string &dir, const std::function<void(Board &)> &f);

// Forgets the boards of dir and its subdirectories that have no open
// descriptor, so a later open builds them afresh.
void forget_boards(const std::string &dir);

} // namespace zorsim
