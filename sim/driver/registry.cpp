/*
 * Keeps one node per directory string in a process-wide map. Its mutex is taken before a node's
 * own, and code that holds a node's lock must not call in here, or the two orders could deadlock.
 */
#include "driver/registry.h"

#include <map>
#include <memory>
#include <mutex>

#include "driver/mappings.h"

namespace zorsim {

namespace {

struct Registry {
    std::mutex mu;
    std::map<std::string, std::unique_ptr<Node>> nodes;
};

// Never destroyed: descriptors may still be used during static destruction.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

} // namespace

Node &node_for(const std::string &dir)
{
    Registry &r = registry();
    std::lock_guard lock(r.mu);
    // operator[] inserts a null pointer for a new directory, filled below. Nodes live behind
    // pointers, so returned references survive later insertions.
    std::unique_ptr<Node> &node = r.nodes[dir];
    if (!node)
        node = std::make_unique<Node>(dir);
    return *node;
}

bool with_node(const std::string &dir, const std::function<void(Node &)> &f)
{
    Registry &r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.nodes.find(dir);
    if (it == r.nodes.end())
        return false;
    // f must not call back into the registry, because the mutex is not recursive.
    f(*it->second);
    return true;
}

void forget_nodes(const std::string &dir)
{
    Registry &r = registry();
    std::lock_guard lock(r.mu);
    for (auto it = r.nodes.begin(); it != r.nodes.end();) {
        const std::string &path = it->first;
        // The '/' test keeps "/a/bc" out when dir is "/a/b".
        bool inside =
            path == dir || (path.starts_with(dir) && path.size() > dir.size() && path[dir.size()] == '/');
        bool idle;
        {
            // Released before the erase below, which destroys this mutex along with the node.
            std::lock_guard node_lock(it->second->mu);
            idle = it->second->open_files == 0;
        }
        if (inside && idle) {
            untrack_node(it->second.get());
            it = r.nodes.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace zorsim
