// The nodes known to this process, by directory.  Nodes are kept while the
// process lives, like boards in a machine, unless forgotten.
#pragma once

#include <functional>
#include <string>

#include "driver/node.h"

namespace zorsim {

// The node of a directory, created empty on first use.
Node &node_for(const std::string &dir);

// Runs f on the node of dir under the registry lock; false when unknown.
bool with_node(const std::string &dir, const std::function<void(Node &)> &f);

// Drops the nodes in dir and below that have no open descriptor.
void forget_nodes(const std::string &dir);

} // namespace zorsim
