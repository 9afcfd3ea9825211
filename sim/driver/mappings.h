// Live mappings of node memory, so tests can see what a program left mapped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zorsim {

class Node;

// Number of tracked ranges; read without a call by the interposer, which
// skips untracking while it is 0.
inline std::atomic<size_t> g_tracked_ranges{0};

inline bool any_mapping_tracked() { return g_tracked_ranges.load(std::memory_order_relaxed) != 0; }

void track_mapping(const Node *node, void *address, size_t length);
void untrack_range(void *address, size_t length);
void untrack_node(const Node *node);

struct MappedTotals {
    uint64_t mappings = 0;
    uint64_t bytes = 0;
};
MappedTotals mapped_totals(const Node *node);

} // namespace zorsim
