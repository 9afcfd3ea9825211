// The driver's state of one open descriptor of a node: its magic, its open
// request and its pending requests.  Every member function runs under the
// node's lock (the public ones take it themselves).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "driver/node.h"
#include "driver/node_config.h"

namespace zorsim {

class OpenFile {
public:
    // At most this many requests may be pending on one descriptor.
    static constexpr size_t max_pending = 1024;

    OpenFile(Node &node, const DriverSettings &settings, uint32_t magic);

    Node &node() { return node_; }

    // ioctl(fd, 0, record): 0 with the status in cmd_reply, or -1 with errno
    // when the record cannot be read at all (null, cmd_size below 16).
    int ioctl(void *record);

    // pwrite of {id, timeout in ms} at offset 0: waits for a completion.
    ssize_t wait(const void *buffer, size_t count, off_t offset);

    // pread of 4 bytes at offset 0: the id of the last completion that a
    // wait for id 0 reported.
    ssize_t completed_id(void *buffer, size_t count, off_t offset);

    // The descriptor is being closed: pending requests end, waiters wake
    // with ECANCELED, later requests fail with EBADF.  Called under the lock.
    void shut_down();

    // Size of map type 0 to 10 as this open's settings give it.
    uint32_t area_size(int type) const;

private:
    using Clock = std::chrono::steady_clock;

    enum class State {
        Open,
        Pending,
        Completed,
        Cancelled
    };
    struct Pending {
        uint32_t id;
        uint32_t code;
        State state;
        int32_t status;
        std::vector<std::byte> record; // the posted record, results after completion
        std::optional<Clock::time_point> complete_at;
        // A request the board answered when it was posted, due at this
        // board time (Board::complete_at with posted set).
        std::optional<uint64_t> board_due_ns;
    };

    bool magic_accepted(uint32_t code, uint32_t magic) const;
    int handle(std::byte *record, uint32_t size, uint32_t code, JournalEntry &entry);
    int dispatch(std::byte *record, uint32_t size, uint32_t code, JournalEntry &entry);
    int open_request(std::byte *record);
    int debug_request(std::byte *record, JournalEntry &entry);
    int trace_request(std::byte *record);
    int mapping_geometry(std::byte *record);
    int streambuffer_info(std::byte *record);

    // Pending requests, waits, cancel and completion (async.cpp).
    int post_pending(std::byte *record, uint32_t size, uint32_t code);
    int post_answered(std::byte *record, uint32_t size, uint32_t code, int status, uint64_t due_ns,
                      const std::vector<std::byte> &as_posted);
    int wait_for_board(std::unique_lock<std::mutex> &lock, uint64_t at_ns, int status);
    bool due(const Pending &p, Clock::time_point now) const;
    std::optional<uint64_t> next_board_due(uint32_t id) const;
    int final_status(std::byte *record);
    int fetch_results(std::byte *record);
    int cancel(std::byte *record);
    void complete_due(Clock::time_point now);
    std::optional<Clock::time_point> next_completion() const;
    Pending *find(uint32_t id);
    void erase(uint32_t id);
    uint32_t next_id();

    Node &node_;
    const DriverSettings settings_;
    const uint32_t magic_;
    bool magic_active_; // requests are accepted with magic_
    bool open_requested_ = false;
    uint32_t sleeping_left_;
    uint32_t last_id_ = 0;
    uint32_t announced_ = 0;           // id reported by the last wait for any completion
    std::deque<uint32_t> completions_; // completed ids no wait has reported yet
    std::vector<Pending> pending_;
    uint64_t cancel_generation_ = 0;
    bool shut_down_ = false;
    std::condition_variable cv_;
};

} // namespace zorsim
