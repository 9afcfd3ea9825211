// Asynchronous requests: post, poll, finish and cancel.
//
// Lock order: a class lock (drivercall for the default slot) before
// renderpoll.issuelock; renderpoll.lock is never held while a request is
// sent or awaited.
#include "ku_internal.h"

namespace {

ku_overlapped_internal *request_state(_ku_handle *h, ku_overlapped_internal *overlapped)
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
int collect(_ku_handle *h, void *record, ku_overlapped_internal *ov)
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

} // namespace

extern "C" int ox_driver_post(ku_handle *ku, int code, void *record,
                              ku_overlapped_internal *overlapped)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    _ku_handle *h = ku_internal(ku);
    // The default slot is taken before the record is looked at: every post
    // is followed by ox_driver_ready, which gives the slot back.
    if (overlapped == nullptr)
        pthread_mutex_lock(&h->locked.drivercall.lock);
    ku_overlapped_internal *ov = request_state(h, overlapped);
    auto *p = static_cast<oxlink_base *>(record);
    if (p->cmd_magic != OXLINK_IDLE_MAGIC)
        return KU_ERROR_INTERNALMAGIC;

    const auto drivermagic = static_cast<uint32_t>(h->vizovi.drivermagic);
    int res;
    {
        MutexGuard issue(&h->renderpoll.issuelock);
        p->cmd_code = static_cast<uint32_t>(code);
        for (int sends = 0;;) {
            p->cmd_magic = drivermagic;
            ov->Internal = record;
            ov->OffsetHigh = p->cmd_size;
            int id = 0;
            res = ox_driver_unix_asyncioctl(h->fd, code, p, &id);
            if (res != KU_ERROR_IOCTL_FAILED)
                ov->Offset = static_cast<uint32_t>(id);
            if (res != KU_ERROR_SLEEPING || ++sends == ku_sleeping_sends)
                break;
            ku_usleep(ku, ku_sleeping_pause_us);
        }
    }
    p->cmd_magic = OXLINK_IDLE_MAGIC;
    return res;
}

extern "C" int ox_driver_ready(ku_handle *ku, void *record, ku_overlapped_internal *overlapped,
                               int res)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    _ku_handle *h = ku_internal(ku);
    ku_overlapped_internal *ov = request_state(h, overlapped);

    int result = res;
    if (res == KU_ACTIVE) {
        if (ov->Offset == 0) {
            result = KU_ERROR_ASYNCNOTFOUND;
        } else {
            int seen = static_cast<int>(ov->Offset);
            result = ox_driver_unix_asyncpoll(h->fd, seen, &seen, -1);
            if (result == KU_OK)
                result = collect(h, record, ov);
        }
    }
    {
        // A poller that saw this completion waits until it is collected.
        MutexGuard handover(&h->renderpoll.lock);
        if (h->renderpoll.magic != 0 &&
            static_cast<uint32_t>(h->renderpoll.magic) == ov->Offset) {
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
    _ku_handle *h = ku_internal(ku);
    ku_overlapped_internal *ov = request_state(h, overlapped);
    ku_renderpoll &rp = h->renderpoll;

    {
        // Another completion has been seen and not yet collected: give its
        // finisher one turn before waiting again.
        MutexGuard handover(&rp.lock);
        if (rp.magic != 0 && static_cast<uint32_t>(rp.magic) != ov->Offset)
            pthread_cond_wait(&rp.cond, &rp.lock);
    }

    int seen = static_cast<int>(ov->Offset);
    const int res = ox_driver_unix_asyncpoll(h->fd, seen, &seen, timeout);
    if (static_cast<uint32_t>(seen) != ov->Offset)
        ov->Offset = static_cast<uint32_t>(seen);

    // Lets a post in progress finish before its completion is handed over.
    pthread_mutex_lock(&rp.issuelock);
    pthread_mutex_unlock(&rp.issuelock);

    {
        MutexGuard handover(&rp.lock);
        rp.magic = seen;
    }
    return res;
}

extern "C" int ox_driver_cancel(ku_handle *ku, ku_overlapped_internal *overlapped)
{
    if (ku == nullptr)
        return KU_ERROR_KUMAGIC;
    _ku_handle *h = ku_internal(ku);
    const int id = overlapped != nullptr ? static_cast<int>(overlapped->Offset) : 0;
    ox_driver_unix_asynccancel(h->fd, id);
    return KU_OK;
}
