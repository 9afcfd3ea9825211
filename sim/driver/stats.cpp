/*
 * Keeps the journal's bounded histories and copies them out together with the counters.
 */
#include "driver/stats.h"

namespace zorsim {

namespace {

void keep_last(std::vector<std::string> &texts, std::string text, size_t limit)
{
    // Drops the oldest text first, so the order stays oldest to newest.
    if (texts.size() >= limit)
        texts.erase(texts.begin());
    texts.push_back(std::move(text));
}

} // namespace

Journal::Journal() : ring_(recent_limit) {}

void Journal::trace_line(std::string line) { keep_last(stats_.trace_lines, std::move(line), text_limit); }

void Journal::debug_option(std::string text) { keep_last(stats_.debug_options, std::move(text), text_limit); }

NodeStats Journal::snapshot() const
{
    NodeStats copy = stats_;
    size_t count = next_ < recent_limit ? next_ : recent_limit;
    copy.recent.reserve(count);
    // After 5000 requests this copies entries 904 to 4999, starting at slot 904, which holds the
    // oldest.
    for (uint64_t i = next_ - count; i < next_; ++i)
        copy.recent.push_back(ring_[i % recent_limit]);
    return copy;
}

void Journal::reset()
{
    stats_ = NodeStats();
    // Old ring entries stay in place but are out of snapshot's reach.
    next_ = 0;
}

} // namespace zorsim
