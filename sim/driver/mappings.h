// Live mappings of node memory, so tests can see what a program left mapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorsim {

class Node;

void track_mapping(const Node *node, void *address, size_t length);
void untrack_range(void *address, size_t length);
void untrack_node(const Node *node);

struct MappedTotals {
    uint64_t mappings = 0;
    uint64_t bytes = 0;
};
MappedTotals mapped_totals(const Node *node);

} // namespace zorsim
