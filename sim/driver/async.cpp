// Pending requests of one descriptor: posting, waiting, cancelling and the
// two completion requests.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "driver/open_file.h"
#include "driver/records.h"

namespace zorsim {

uint32_t OpenFile::next_id()
{
    do {
        ++last_id_;
    } while (last_id_ == 0 || last_id_ == OXLINK_IDLE_MAGIC || find(last_id_));
    return last_id_;
}

OpenFile::Pending *OpenFile::find(uint32_t id)
{
    for (Pending &p : pending_)
        if (p.id == id)
            return &p;
    return nullptr;
}

void OpenFile::erase(uint32_t id)
{
    std::erase_if(pending_, [id](const Pending &p) { return p.id == id; });
    std::erase(completions_, id);
}

// The record is kept as posted; the board sees it only when the request
// completes, so a cancelled request has no effect on the board.
int OpenFile::post_pending(std::byte *record, uint32_t size, uint32_t code)
{
    if (pending_.size() >= max_pending)
        return KU_ERROR_DRIVER_RESOURCES;
    std::optional<Clock::time_point> complete_at;
    if (settings_.pending_ms >= 0)
        complete_at = Clock::now() + std::chrono::milliseconds(settings_.pending_ms);
    uint32_t id = next_id();
    pending_.push_back(Pending{id, code, State::Pending, KU_ACTIVE,
                               std::vector<std::byte>(record, record + size), complete_at, std::nullopt});
    store_u32(record, offsetof(oxlink_base, cmd_magic), id);
    // Completion is due at a time: waiters already asleep must learn of it.
    if (complete_at)
        cv_.notify_all();
    return KU_ACTIVE;
}

// A board that posts a request answers it at once and names the board
// time it completes at: the results wait in the kept record, the caller's
// record stays as posted.
int OpenFile::post_answered(std::byte *record, uint32_t size, uint32_t code, int status, uint64_t due_ns,
                            const std::vector<std::byte> &as_posted)
{
    if (pending_.size() >= max_pending)
        return KU_ERROR_DRIVER_RESOURCES;
    Board &board = *node_.board;
    std::optional<Clock::time_point> complete_at;
    if (board.realtime()) {
        uint64_t now = board.now_ns();
        complete_at = Clock::now() + std::chrono::nanoseconds(due_ns > now ? due_ns - now : 0);
    }
    uint32_t id = next_id();
    pending_.push_back(Pending{id, code, State::Pending, status,
                               std::vector<std::byte>(record, record + size), complete_at, due_ns});
    std::memcpy(record, as_posted.data(), size);
    store_u32(record, offsetof(oxlink_base, cmd_magic), id);
    cv_.notify_all();
    return KU_ACTIVE;
}

bool OpenFile::due(const Pending &p, Clock::time_point now) const
{
    if (p.state != State::Pending)
        return false;
    if (p.board_due_ns) {
        const Board &board = *node_.board;
        if (!board.keeps_time())
            return true;
        if (!board.realtime())
            return board.now_ns() >= *p.board_due_ns;
    }
    return p.complete_at && *p.complete_at <= now;
}

// The earliest board time at which a request of id (0: any) is due, for
// requests that complete in virtual board time.
std::optional<uint64_t> OpenFile::next_board_due(uint32_t id) const
{
    const Board &board = *node_.board;
    if (!board.keeps_time() || board.realtime())
        return std::nullopt;
    std::optional<uint64_t> next;
    for (const Pending &p : pending_)
        if (p.state == State::Pending && p.board_due_ns && (id == 0 || p.id == id) &&
            (!next || *p.board_due_ns < *next))
            next = p.board_due_ns;
    return next;
}

void OpenFile::complete_due(Clock::time_point now)
{
    bool any = false;
    for (Pending &p : pending_) {
        if (!due(p, now))
            continue;
        JournalEntry unused{};
        int status = p.status;
        if (!p.board_due_ns) {
            try {
                status = dispatch(p.record.data(), static_cast<uint32_t>(p.record.size()), p.code, unused);
            } catch (...) {
                status = KU_ERROR_DRIVER_MALLOC;
            }
            // A request that completes late does not wait a second time.
            node_.board->take_deferred();
        }
        p.state = State::Completed;
        p.status = status;
        completions_.push_back(p.id);
        any = true;
    }
    if (any)
        cv_.notify_all();
}

std::optional<OpenFile::Clock::time_point> OpenFile::next_completion() const
{
    std::optional<Clock::time_point> next;
    for (const Pending &p : pending_)
        if (p.state == State::Pending && p.complete_at && (!next || *p.complete_at < *next))
            next = p.complete_at;
    return next;
}

// Request 154: the final status of a request into cmd_reply.
int OpenFile::final_status(std::byte *record)
{
    complete_due(Clock::now());
    const Pending *p = find(load_u32(record, offsetof(oxlink_base, cmd_reply)));
    if (!p)
        return KU_ERROR_ASYNCNOTFOUND;
    switch (p->state) {
    case State::Completed:
        return p->status;
    case State::Cancelled:
        return KU_ERROR_CANCELED;
    default:
        return KU_ACTIVE;
    }
}

// Request 34: the completed record back into the posted one, never more
// than it was posted with, at rest again (its own size, code and the idle
// tag); the request is then gone.
int OpenFile::fetch_results(std::byte *record)
{
    complete_due(Clock::now());
    uint32_t id = load_u32(record, offsetof(oxlink_base, cmd_reply));
    Pending *p = find(id);
    if (!p)
        return KU_ERROR_ASYNCNOTFOUND;
    if (p->state == State::Cancelled)
        return KU_ERROR_CANCELED;
    if (p->state != State::Completed)
        return KU_ERROR_NOTREADY;
    size_t size = p->record.size();
    std::memcpy(record + sizeof(oxlink_base), p->record.data() + sizeof(oxlink_base),
                size - sizeof(oxlink_base));
    store_u32(record, offsetof(oxlink_base, cmd_size), static_cast<uint32_t>(size));
    store_u32(record, offsetof(oxlink_base, cmd_magic), OXLINK_IDLE_MAGIC);
    store_u32(record, offsetof(oxlink_base, cmd_code), p->code);
    erase(id);
    return KU_OK;
}

// Request 75.  The open request is not the caller's to cancel: it ends when
// the descriptor is closed.
int OpenFile::cancel(std::byte *record)
{
    uint32_t all = load_u32(record, offsetof(oxlink_unixcancel, cancel_all));
    uint32_t id = load_u32(record, offsetof(oxlink_unixcancel, irpmagic));
    int status = KU_OK;
    if (all != 0 || id == 0) {
        for (Pending &p : pending_)
            if (p.state == State::Pending)
                p.state = State::Cancelled;
    } else if (Pending *p = find(id); !p) {
        status = KU_ERROR_ASYNCNOTFOUND;
    } else if (p->state == State::Open) {
        status = KU_ERROR_PARAMETER;
    } else if (p->state == State::Pending) {
        p->state = State::Cancelled;
    }
    ++cancel_generation_;
    cv_.notify_all();
    return status;
}

ssize_t OpenFile::wait(const void *buffer, size_t count, off_t offset)
{
    if (!buffer) {
        errno = EFAULT;
        return -1;
    }
    if (count != 2 * sizeof(uint32_t) || offset != 0) {
        errno = EINVAL;
        return -1;
    }
    uint32_t id;
    int32_t timeout;
    std::memcpy(&id, buffer, sizeof(id));
    std::memcpy(&timeout, static_cast<const std::byte *>(buffer) + sizeof(id), sizeof(timeout));

    std::unique_lock lock(node_.mu);
    std::optional<Clock::time_point> deadline;
    if (timeout >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeout);
    // In virtual board time the timeout is board time too.
    const uint64_t board_deadline =
        node_.board->now_ns() + static_cast<uint64_t>(timeout < 0 ? 0 : timeout) * 1000000;
    const uint64_t generation = cancel_generation_;
    for (;;) {
        if (shut_down_) {
            errno = ECANCELED;
            return -1;
        }
        Clock::time_point now = Clock::now();
        complete_due(now);
        if (id != 0) {
            Pending *p = find(id);
            if (!p) {
                errno = EINVAL;
                return -1;
            }
            if (p->state == State::Completed) {
                std::erase(completions_, id);
                return static_cast<ssize_t>(count);
            }
            if (p->state == State::Cancelled) {
                erase(id);
                errno = ECANCELED;
                return -1;
            }
        } else {
            if (!completions_.empty()) {
                announced_ = completions_.front();
                completions_.pop_front();
                return static_cast<ssize_t>(count);
            }
            if (generation != cancel_generation_) {
                errno = ECANCELED;
                return -1;
            }
        }
        // A request due in virtual board time: the board's clock moves on
        // to it (or to the timeout) instead of the caller waiting.
        if (std::optional<uint64_t> due_ns = next_board_due(id)) {
            if (timeout >= 0 && *due_ns > board_deadline) {
                node_.board->advance_clock_to(board_deadline);
                errno = EAGAIN;
                return -1;
            }
            node_.board->advance_clock_to(*due_ns);
            continue;
        }
        if (deadline && now >= *deadline) {
            errno = EAGAIN;
            return -1;
        }
        std::optional<Clock::time_point> wake = next_completion();
        if (deadline && (!wake || *deadline < *wake))
            wake = deadline;
        if (wake)
            cv_.wait_until(lock, *wake);
        else
            cv_.wait(lock);
    }
}

ssize_t OpenFile::completed_id(void *buffer, size_t count, off_t offset)
{
    if (!buffer) {
        errno = EFAULT;
        return -1;
    }
    if (count < sizeof(uint32_t) || offset != 0) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard lock(node_.mu);
    std::memcpy(buffer, &announced_, sizeof(announced_));
    return sizeof(announced_);
}

void OpenFile::shut_down()
{
    shut_down_ = true;
    pending_.clear();
    completions_.clear();
    cv_.notify_all();
}

} // namespace zorsim
