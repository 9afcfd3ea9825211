// Asynchronous requests: post, poll, finish and cancel.
//
// Lock order: a class lock (drivercall for the default slot) before
// renderpoll.issuelock; renderpoll.lock is never held while a request is
// sent or awaited.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include "ku_internal.h"

namespace {

ku_overlapped_internal *request_state(ku_handle_state *h, ku_overlapped_internal *overlapped)
{
    return overlapped != nullptr ? overlapped : &h->locked.drivercall.overlapped;
}

class MutexGuard {
public:
    explicit MutexGuard(pthread_mutex_t *m) : m_(m) { pthread_mutex_lock(m_); }
    MutexGuard(const MutexGuard &) = delete;
    MutexGuard &operator=(const MutexGuard &) = delete;
    ~MutexGuard() { pthread_mutex_unlock(m_); }

private:
    pthread_mutex_t *m_;
};

// Collects a completed request: its final status (154) into the caller's
// record, then its results (34) into the posted record.
int collect(ku_handle_state *h, void *record, ku_overlapped_internal *ov)
{
    auto *posted = static_cast<oxlink_base *>(ov->Internal);
    const auto id = static_cast<int>(ov->Offset);
    int final_status = KU_OK;
    const int res = ox_driver_unix_asyncready(h->fd, id, posted, static_cast<int>(ov->OffsetHigh),
                                              h->vizovi.drivermagic, &final_status);
    // The completion requests borrowed the header: the record is at rest again.
    posted->cmd_size = ov->OffsetHigh;
    posted->cmd_magic = OXLINK_IDLE_MAGIC;
    static_cast<oxlink_base *>(record)->cmd_reply = static_cast<uint32_t>(final_status);
    if (res != KU_OK)
        return res;
    return final_status == KU_ACTIVE ? KU_OK : final_status;
}

// The end of a wait of timeout units (milliseconds) from now; none for a
// negative timeout, which waits for ever.
std::optional<timespec> deadline_after(int timeout)
{
    if (timeout < 0)
        return std::nullopt;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += timeout / 1000;
    t.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        ++t.tv_sec;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// What is left of a poll's timeout for the driver's own wait.
int remaining_ms(const std::optional<timespec> &deadline, int timeout)
{
    if (!deadline)
        return timeout;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t left = (deadline->tv_sec - now.tv_sec) * 1000 + (deadline->tv_nsec - now.tv_nsec) / 1000000;
    return left > 0 ? static_cast<int>(std::min<int64_t>(left, timeout)) : 0;
}

} // namespace

extern "C" int ox_driver_post(ku_handle *ku, int code, void *record, ku_overlapped_internal *overlapped)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    // The default slot is taken before the record is looked at: every post
    // is followed by ox_driver_ready, which gives the slot back.
    if (overlapped == nullptr)
        pthread_mutex_lock(&h->locked.drivercall.lock);
    ku_overlapped_internal *ov = request_state(h, overlapped);
    auto *p = static_cast<oxlink_base *>(record);
    if (p->cmd_magic != OXLINK_IDLE_MAGIC)
        return KU_ERROR_INTERNALMAGIC;

    const auto drivermagic = static_cast<uint32_t>(h->vizovi.drivermagic);
    p->cmd_code = static_cast<uint32_t>(code);
    int res;
    for (int sends = 0;;) {
        {
            MutexGuard issue(&h->renderpoll.issuelock);
            p->cmd_magic = drivermagic;
            ov->Internal = record;
            ov->OffsetHigh = p->cmd_size;
            int id = 0;
            res = ox_driver_unix_asyncioctl(h->fd, code, p, &id);
            if (res != KU_ERROR_IOCTL_FAILED)
                ov->Offset = static_cast<uint32_t>(id);
        }
        if (res != KU_ERROR_SLEEPING || ++sends == ku_sleeping_sends)
            break;
        // The pause is taken without issuelock: a poller waiting for it to
        // hand over a completion must not wait out a sleeping board.
        ku_usleep(ku, ku_sleeping_pause_us);
    }
    p->cmd_magic = OXLINK_IDLE_MAGIC;
    return res;
}

extern "C" int ox_driver_ready(ku_handle *ku, void *record, ku_overlapped_internal *overlapped, int res)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    ku_overlapped_internal *ov = request_state(h, overlapped);

    int result = res;
    bool went_to_driver = false;
    if (res == KU_ACTIVE) {
        if (ov->Offset == 0) {
            result = KU_ERROR_ASYNCNOTFOUND;
        } else {
            went_to_driver = true;
            int seen = static_cast<int>(ov->Offset);
            result = ox_driver_unix_asyncpoll(h->fd, seen, &seen, -1);
            if (result == KU_OK)
                result = collect(h, record, ov);
        }
    }
    {
        // A poller that saw this completion waits until it is collected.
        MutexGuard handover(&h->renderpoll.lock);
        if (went_to_driver)
            ++h->renderpoll.collections;
        if (h->renderpoll.magic != 0 && static_cast<uint32_t>(h->renderpoll.magic) == ov->Offset) {
            pthread_cond_broadcast(&h->renderpoll.cond);
            h->renderpoll.magic = 0;
            ov->Offset = 0;
        }
    }
    if (overlapped == nullptr)
        pthread_mutex_unlock(&h->locked.drivercall.lock);
    return result;
}

extern "C" int ox_driver_poll(ku_handle *ku, void * /*record*/, int timeout,
                              ku_overlapped_internal *overlapped)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    ku_handle_state *h = ku_internal(ku);
    ku_overlapped_internal *ov = request_state(h, overlapped);
    ku_renderpoll &rp = h->renderpoll;
    const std::optional<timespec> deadline = deadline_after(timeout);

    uint64_t collections = 0;
    int seen = 0;
    {
        // Another completion has been seen and not yet collected: its
        // finisher goes first, for as long as this poll may wait.
        MutexGuard handover(&rp.lock);
        while (rp.magic != 0 && static_cast<uint32_t>(rp.magic) != ov->Offset) {
            if (!deadline) {
                pthread_cond_wait(&rp.cond, &rp.lock);
            } else if (pthread_cond_timedwait(&rp.cond, &rp.lock, &*deadline) == ETIMEDOUT) {
                if (rp.magic != 0 && static_cast<uint32_t>(rp.magic) != ov->Offset)
                    return KU_ACTIVE;
            }
        }
        collections = rp.collections;
        seen = static_cast<int>(ov->Offset);
    }

    const int res = ox_driver_unix_asyncpoll(h->fd, seen, &seen, remaining_ms(deadline, timeout));

    // Lets a post in progress finish before its completion is handed over.
    pthread_mutex_lock(&rp.issuelock);
    pthread_mutex_unlock(&rp.issuelock);

    {
        MutexGuard handover(&rp.lock);
        if (static_cast<uint32_t>(seen) != ov->Offset)
            ov->Offset = static_cast<uint32_t>(seen);
        // Only a completion seen and still uncollected is handed over: a
        // finisher that collected it meanwhile would never clear it again.
        if (res == KU_OK && seen != 0 && rp.collections == collections)
            rp.magic = seen;
    }
    return res;
}

extern "C" int ox_driver_cancel(ku_handle *ku, ku_overlapped_internal *overlapped)
{
    if (ku == nullptr)
        return KU_ERROR_KUMAGIC;
    ku_handle_state *h = ku_internal(ku);
    const int id = overlapped != nullptr ? static_cast<int>(overlapped->Offset) : 0;
    ox_driver_unix_asynccancel(h->fd, id);
    return KU_OK;
}
