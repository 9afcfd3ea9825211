// What the simulated driver received on one node, for tests to inspect.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zorsim {

// One request as the driver received it.  op, offset and value are the
// debug fields of request 18 (0 for other codes); reply is the status put
// into cmd_reply.
struct JournalEntry {
    uint32_t code;
    uint32_t op;
    uint32_t offset;
    uint32_t value;
    int32_t reply;
};

struct NodeStats {
    uint64_t opens = 0; // descriptors opened on the node
    uint64_t closes = 0;
    uint64_t requests = 0;                   // records that reached the driver, refused ones included
    uint64_t refused = 0;                    // refused for their size or magic
    std::array<uint64_t, 256> by_code{};     // per request code; codes above 255 at 255
    std::array<uint64_t, 256> by_debug_op{}; // per debug operation of request 18
    std::vector<JournalEntry> recent;        // the last requests, oldest first (at most 4096)
    std::vector<std::string> trace_lines;    // request 39 lines (the last 256)
    std::vector<std::string> debug_options;  // texts of debug operation 85 (the last 256)
    uint64_t mappings = 0;                   // live mappings of the node's memory
    uint64_t mapped_bytes = 0;

    uint64_t code(uint32_t c) const { return by_code[c < 255 ? c : 255]; }
    uint64_t debug_op(uint32_t op) const { return by_debug_op[op < 255 ? op : 255]; }
};

// The node's record of requests: counters and a ring of recent entries,
// preallocated so that recording a request allocates nothing.
class Journal {
public:
    static constexpr size_t recent_limit = 4096;
    static constexpr size_t text_limit = 256;

    Journal();

    void record(const JournalEntry &entry, bool refused)
    {
        ++stats_.requests;
        stats_.refused += refused ? 1 : 0;
        ++stats_.by_code[entry.code < 255 ? entry.code : 255];
        if (entry.code == 18)
            ++stats_.by_debug_op[entry.op < 255 ? entry.op : 255];
        ring_[next_ % recent_limit] = entry;
        ++next_;
    }
    void opened() { ++stats_.opens; }
    void closed() { ++stats_.closes; }
    void trace_line(std::string line);
    void debug_option(std::string text);

    NodeStats snapshot() const;
    void reset();

private:
    NodeStats stats_; // recent is kept in ring_ instead
    std::vector<JournalEntry> ring_;
    uint64_t next_ = 0;
};

} // namespace zorsim
