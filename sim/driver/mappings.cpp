/*
 * Keeps a process-wide list of address ranges that map node memory, guarded by one mutex. Each
 * change also publishes the list's length in g_tracked_ranges, which lets unmapping skip the lock
 * while nothing is tracked. Totals per node are summed from the list on demand.
 */
#include "driver/mappings.h"

#include <atomic>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace zorsim {

namespace {

// Half-open and page-aligned at the end. The node pointer serves here only as a key to compare and
// is not followed.
struct Range {
    const Node *node;
    uintptr_t start;
    uintptr_t end;
};

struct Tracker {
    std::mutex mu;
    std::vector<Range> ranges;
};

// Never destroyed: munmap may come during static destruction.
Tracker &tracker()
{
    static Tracker *t = new Tracker;
    return *t;
}

uintptr_t page_end(uintptr_t start, size_t length)
{
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounds up because the kernel maps whole pages: with 4096-byte pages, start 0x7000 and length
    // 0x1001 end at 0x9000.
    return (start + length + page - 1) / page * page;
}

} // namespace

void track_mapping(const Node *node, void *address, size_t length)
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mu);
    uintptr_t start = reinterpret_cast<uintptr_t>(address);
    t.ranges.push_back(Range{node, start, page_end(start, length)});
    g_tracked_ranges.store(t.ranges.size());
}

void untrack_range(void *address, size_t length)
{
    Tracker &t = tracker();
    if (!any_mapping_tracked())
        return;
    uintptr_t start = reinterpret_cast<uintptr_t>(address);
    uintptr_t end = page_end(start, length);
    std::lock_guard lock(t.mu);
    // Rebuilds the list without the removed span, keeping what sticks out on either side. Taking
    // 0x2000-0x3000 out of 0x1000-0x5000 leaves 0x1000-0x2000 and 0x3000-0x5000, so one mapping
    // then counts as two.
    std::vector<Range> kept;
    for (const Range &r : t.ranges) {
        if (r.end <= start || r.start >= end) {
            kept.push_back(r);
            continue;
        }
        if (r.start < start)
            kept.push_back(Range{r.node, r.start, start});
        if (r.end > end)
            kept.push_back(Range{r.node, end, r.end});
    }
    t.ranges.swap(kept);
    g_tracked_ranges.store(t.ranges.size());
}

void untrack_node(const Node *node)
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mu);
    std::erase_if(t.ranges, [node](const Range &r) { return r.node == node; });
    g_tracked_ranges.store(t.ranges.size());
}

MappedTotals mapped_totals(const Node *node)
{
    Tracker &t = tracker();
    std::lock_guard lock(t.mu);
    MappedTotals totals;
    for (const Range &r : t.ranges) {
        if (r.node == node) {
            ++totals.mappings;
            totals.bytes += r.end - r.start;
        }
    }
    return totals;
}

} // namespace zorsim
