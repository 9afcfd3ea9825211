#include "driver/stats.h"

namespace zorsim {

namespace {

void keep_last(std::vector<std::string> &texts, std::string text, size_t limit) {
    if (texts.size() >= limit)
        texts.erase(texts.begin());
    texts.push_back(std::move(text));
}

} // namespace

Journal::Journal() : ring_(kRecent) {}

void Journal::trace_line(std::string line) { keep_last(stats_.trace_lines, std::move(line), kTexts); }

void Journal::debug_option(std::string text) { keep_last(stats_.debug_options, std::move(text), kTexts); }

NodeStats Journal::snapshot() const {
    NodeStats copy = stats_;
    size_t count = next_ < kRecent ? next_ : kRecent;
    copy.recent.reserve(count);
    for (uint64_t i = next_ - count; i < next_; ++i)
        copy.recent.push_back(ring_[i % kRecent]);
    return copy;
}

void Journal::reset() {
    stats_ = NodeStats();
    next_ = 0;
}

} // namespace zorsim
