/*
 * Gives tests a view of a node by looking it up by directory and working on it under its lock.
 */
#include "driver/inspect.h"

#include "driver/mappings.h"
#include "driver/registry.h"

namespace zorsim {

NodeStats node_stats(const std::string &dir)
{
    NodeStats stats;
    with_node(dir, [&](Node &node) {
        {
            std::lock_guard lock(node.mu);
            stats = node.journal.snapshot();
        }
        // Read after the node lock is released, under the tracker's own lock, so journal and
        // mapping figures are two separate snapshots.
        MappedTotals totals = mapped_totals(&node);
        stats.mappings = totals.mappings;
        stats.mapped_bytes = totals.bytes;
    });
    return stats;
}

void reset_node_stats(const std::string &dir)
{
    with_node(dir, [](Node &node) {
        std::lock_guard lock(node.mu);
        // Mapping figures survive a reset, as node_stats computes them afresh from the live
        // ranges.
        node.journal.reset();
    });
}

bool with_board(const std::string &dir, const std::function<void(Board &)> &f)
{
    bool found = false;
    with_node(dir, [&](Node &node) {
        std::lock_guard lock(node.mu);
        if (node.board) {
            f(*node.board);
            found = true;
        }
    });
    return found;
}

void forget_boards(const std::string &dir) { forget_nodes(dir); }

} // namespace zorsim
