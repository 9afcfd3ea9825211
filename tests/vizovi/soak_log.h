// What one thread of a long run did: how often it made each call, and the
// calls whose answers were wrong, each with what was wrong.  A log belongs
// to its thread until the thread is joined, so it needs no lock.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace soak {

class ThreadLog {
public:
    explicit ThreadLog(std::string name) : name_(std::move(name)) {}

    // Counts one call of `what` and records a failure when `ok` is false.
    bool check(const char *what, bool ok, const std::string &detail = {})
    {
        ++calls_[what];
        if (!ok)
            fail(what, detail);
        return ok;
    }

    // A failure found after the call was counted (a wrong byte, a tick
    // going back).
    void fail(const char *what, const std::string &detail)
    {
        ++failures_;
        if (kept_.size() < kept_limit)
            kept_.push_back(std::string(what) + ": " + detail);
    }

    const std::string &name() const { return name_; }
    uint64_t failures() const { return failures_; }
    const std::map<std::string, uint64_t> &calls() const { return calls_; }

    void print(std::ostream &out) const
    {
        out << name_ << ":";
        for (const auto &[what, count] : calls_)
            out << " " << what << "=" << count;
        out << "; failures " << failures_ << "\n";
        for (const std::string &f : kept_)
            out << "  " << name_ << " " << f << "\n";
    }

private:
    // The first failures tell what went wrong; the count tells how often.
    static constexpr size_t kept_limit = 20;

    std::string name_;
    std::map<std::string, uint64_t> calls_;
    uint64_t failures_ = 0;
    std::vector<std::string> kept_;
};

} // namespace soak
