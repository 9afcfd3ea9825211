/*
 * Serves the request records that a caller passes to ioctl on one open descriptor. A record goes
 * through checks of header, size and tag, then through handle, which answers the requests about
 * the descriptor itself and applies the configured sleeping, failing and pending replies, and then
 * through dispatch to the board. Once a record is accepted for processing its outcome goes into
 * cmd_reply and ioctl returns 0; -1 with errno is left for null or too short records and closed
 * descriptors. The node's mutex, taken in ioctl, guards the descriptor state, the board and the
 * journal throughout.
 */
#include "driver/open_file.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "driver/records.h"

namespace zorsim {

OpenFile::OpenFile(Node &node, const DriverSettings &settings, uint32_t magic)
    : node_(node), settings_(settings),
      // Without an open request every request carries the idle tag.
      magic_(settings.openstatus == KU_ERROR_NOTIMPLEMENTED ? OXLINK_IDLE_MAGIC : magic),
      magic_active_(settings.openstatus == KU_ERROR_NOTIMPLEMENTED), sleeping_left_(settings.sleeping)
{
}

bool OpenFile::magic_accepted(uint32_t code, uint32_t magic) const
{
    // Open and cancel must work before an open request has succeeded, so they carry the idle tag
    // whatever magic_ is.
    if (code == OXLINK_REQ_OPEN || code == OXLINK_REQ_CANCEL)
        return magic == OXLINK_IDLE_MAGIC;
    // False for every other code until open_request activates the tag, or from the start when the
    // settings have no open request.
    return magic_active_ && magic == magic_;
}

int OpenFile::ioctl(void *argument)
{
    auto *record = static_cast<std::byte *>(argument);
    if (!record) {
        errno = EFAULT;
        return -1;
    }
    uint32_t size = load_u32(record, 0);
    if (size < sizeof(oxlink_base)) {
        errno = EINVAL;
        return -1;
    }
    uint32_t magic = load_u32(record, 4);
    uint32_t code = load_u32(record, 8);
    JournalEntry entry{code, 0, 0, 0, 0};

    // Posted requests keep their record as posted; only the codes a board
    // may post (capture, DMA) pay for the copy, and only a record of the
    // right size is read.
    std::vector<std::byte> as_posted;
    if ((code == video::req_capture || code == video::req_dma) && record_size_fits(code, size))
        as_posted.assign(record, record + size);

    // Taken before shut_down_ is read, so a close either precedes the request entirely or finds it
    // finished or waiting in wait_for_board.
    std::unique_lock lock(node_.mu);
    if (shut_down_) {
        errno = EBADF;
        return -1;
    }
    int status;
    // Cleared only once both size and tag have passed, so the journal counts either failure as
    // refused, while an error from the handlers is not.
    bool refused = true;
    // The size comes first: a record with both a wrong size and a wrong tag gets
    // KU_ERROR_BUFFERSIZE. After this check the handlers may rely on a fixed-size record being
    // complete.
    if (!record_size_fits(code, size)) {
        status = KU_ERROR_BUFFERSIZE;
    } else if (!magic_accepted(code, magic)) {
        status = KU_ERROR_INTERNALMAGIC;
    } else {
        refused = false;
        node_.board->count_request();
        try {
            status = handle(record, size, code, entry);
            if (auto deferred = node_.board->take_deferred()) {
                // as_posted is empty for all but the two copied codes and size is at least that of
                // the header, so the comparison also tells whether a copy was made. Without one
                // the caller waits here instead.
                if (deferred->posted && as_posted.size() == size)
                    status = post_answered(record, size, code, status, deferred->at_ns, as_posted);
                else
                    status = wait_for_board(lock, deferred->at_ns, status);
            }
            // Comes after any wait, so the board sees the final status, including
            // KU_ERROR_CANCELED from a descriptor closed meanwhile.
            status = node_.board->answer(code, std::span<std::byte>(record, size), status);
        } catch (...) {
            // An exception must not leave through the ioctl interface; it becomes a status, and
            // the record is still answered and journalled below.
            status = KU_ERROR_DRIVER_MALLOC;
        }
    }
    store_u32(record, offsetof(oxlink_base, cmd_reply), static_cast<uint32_t>(status));
    entry.reply = status;
    // The lock is held again after a wait, so a request that waited is recorded behind those that
    // finished in the meantime.
    node_.journal.record(entry, refused);
    return 0;
}

int OpenFile::handle(std::byte *record, uint32_t size, uint32_t code, JournalEntry &entry)
{
    // These four act on the descriptor's own state and return before the configured replies below,
    // so those can neither delay them nor make them fail.
    switch (code) {
    case OXLINK_REQ_OPEN:
        return open_request(record);
    case OXLINK_REQ_CANCEL:
        return cancel(record);
    case OXLINK_REQ_STATUS:
        return final_status(record);
    case OXLINK_REQ_FETCH:
        return fetch_results(record);
    default:
        break;
    }
    // A sleeping_code of 0 matches every code. With sleeping 2 and code 0, the first two requests
    // to arrive here get KU_ERROR_SLEEPING and the third goes on.
    if (sleeping_left_ != 0 && (settings_.sleeping_code == 0 || settings_.sleeping_code == code)) {
        --sleeping_left_;
        return KU_ERROR_SLEEPING;
    }
    // The first entry for the code wins, and the board is not asked at all.
    for (const DriverSettings::FailRequest &f : settings_.fail_request)
        if (f.code == code)
            return f.status;
    if (settings_.pending_code != 0 && code == settings_.pending_code)
        return post_pending(record, size, code);
    return dispatch(record, size, code, entry);
}

// Everything that completes without waiting; also runs a pending request
// when it completes.
int OpenFile::dispatch(std::byte *record, uint32_t size, uint32_t code, JournalEntry &entry)
{
    Board &board = *node_.board;
    switch (code) {
    case OXLINK_REQ_DEBUG:
        return debug_request(record, entry);
    case OXLINK_REQ_QUERY: {
        uint32_t result = 0;
        int status = board.query(load_u32(record, offsetof(oxlink_query, query)),
                                 load_u32(record, offsetof(oxlink_query, param)), result);
        // Stored on failure too; the value is then 0 unless the board set it.
        store_u32(record, offsetof(oxlink_query, result), result);
        return status;
    }
    case OXLINK_REQ_VERSIONS:
        return copy_in_out<oxlink_versions>(record, [&](oxlink_versions &r) { return board.versions(r); });
    case OXLINK_REQ_FIRMWARE_CHECK:
        return copy_in_out<oxlink_firmware_check>(
            record, [&](oxlink_firmware_check &r) { return board.firmware_check(r); });
    case OXLINK_REQ_DEBUGTEXT:
        return copy_in_out<oxlink_debugdump>(record, [&](oxlink_debugdump &r) {
            int status = board.debug_text(r);
            // Limits the reported size to the buffer, so a reader who trusts it stays inside the
            // record.
            if (r.size > sizeof(r.buffer))
                r.size = sizeof(r.buffer);
            return status;
        });
    case OXLINK_REQ_TRACE:
        return trace_request(record);
    case OXLINK_REQ_JTAG:
        return copy_in_out<oxlink_jtag>(record, [&](oxlink_jtag &r) { return board.jtag(r); });
    case OXLINK_REQ_MAPMEM:
        return mapping_geometry(record);
    case OXLINK_REQ_STREAMBUFFER_INFO:
        return streambuffer_info(record);
    default:
        // Works directly on the caller's record, header included, unlike the cases that use
        // copy_in_out.
        return board.request(code, std::span<std::byte>(record, size));
    }
}

// A request that ends at a board time: in virtual time the board's clock
// jumps there; in real time the caller waits without the node's lock, so
// other requests on the node go on, and a close of the descriptor ends the
// wait.
int OpenFile::wait_for_board(std::unique_lock<std::mutex> &lock, uint64_t at_ns, int status)
{
    Board &board = *node_.board;
    if (!board.keeps_time())
        return status;
    if (!board.realtime()) {
        board.advance_clock_to(at_ns);
        return status;
    }
    uint64_t now = board.now_ns();
    // The subtraction is unsigned and would wrap for a time already past. With now at 5000, a
    // target of 8000 waits 3000 ns and one of 4000 waits 0.
    Clock::time_point deadline = Clock::now() + std::chrono::nanoseconds(at_ns > now ? at_ns - now : 0);
    // The wait releases the lock and may wake early, spuriously or for another event on cv_, so
    // both conditions are tested again each round.
    while (!shut_down_ && Clock::now() < deadline)
        cv_.wait_until(lock, deadline);
    return shut_down_ ? KU_ERROR_CANCELED : status;
}

int OpenFile::open_request(std::byte *record)
{
    if (open_requested_)
        return KU_ERROR_ALREADY_OPENED;
    // Returns before anything is changed, so the descriptor does not count as opened and its tag
    // stays inactive.
    if (settings_.openstatus != open_pending && settings_.openstatus != KU_OK)
        return settings_.openstatus;
    open_requested_ = true;
    magic_active_ = true;
    store_u32(record, offsetof(oxlink_open, drivermagic), magic_);
    store_u32(record, offsetof(oxlink_open, opened), 1);
    store_u32(record, offsetof(oxlink_open, zoroemtrace), settings_.trace);
    store_u32(record, offsetof(oxlink_open, driverversion), settings_.driverversion);
    store_u32(record, offsetof(oxlink_open, serialnumber), settings_.serial);
    store_u32(record, offsetof(oxlink_open, cardtype), settings_.cardtype);
    // cardindex and channelid stay as asked: this node is that card.
    if (settings_.openstatus == KU_OK)
        return KU_OK;
    // The open request stays pending while the descriptor is open.
    uint32_t id = next_id();
    pending_.push_back(Pending{id, OXLINK_REQ_OPEN, State::Open, KU_ACTIVE, {}, std::nullopt, std::nullopt});
    // Overwrites the tag in the header with the id, by which the caller can refer to the pending
    // open later.
    store_u32(record, offsetof(oxlink_base, cmd_magic), id);
    return KU_ACTIVE;
}

int OpenFile::debug_request(std::byte *record, JournalEntry &entry)
{
    uint32_t op = load_u32(record, offsetof(oxlink_debug, debug));
    uint32_t offset = load_u32(record, offsetof(oxlink_debug, offset));
    uint32_t value = load_u32(record, offsetof(oxlink_debug, value));
    // Filled in before the operation runs, so the journal has the fields even if the board fails
    // or throws.
    entry.op = op;
    entry.offset = offset;
    entry.value = value;
    Board &board = *node_.board;
    uint32_t result = 0;
    int status;
    switch (op) {
    case OXLINK_DEBUG_CSR_WRITE:
        return board.csr_write(offset, value);
    case OXLINK_DEBUG_CSR_READ:
        status = board.csr_read(offset, result);
        store_u32(record, offsetof(oxlink_debug, result), result);
        return status;
    case OXLINK_DEBUG_PLX_WRITE:
        return board.plx_write(offset, value);
    case OXLINK_DEBUG_PLX_READ:
        status = board.plx_read(offset, result);
        store_u32(record, offsetof(oxlink_debug, result), result);
        return status;
    default:
        // Other operations may use the whole record, so they get a copy; the register cases above
        // need only the few fields already loaded.
        return copy_in_out<oxlink_debug>(record, [&](oxlink_debug &r) {
            if (op == OXLINK_DEBUG_OPTION_SET) {
                const char *text = reinterpret_cast<const char *>(r.data);
                // The text need not end in a zero byte and datacount comes from the caller, so the
                // scan stops at the smaller of datacount and the buffer size.
                size_t limit = r.datacount < sizeof(r.data) ? r.datacount : sizeof(r.data);
                node_.journal.debug_option(std::string(text, strnlen(text, limit)));
            }
            return board.debug_operation(r);
        });
    }
}

int OpenFile::trace_request(std::byte *record)
{
    const char *text = reinterpret_cast<const char *>(record + offsetof(oxlink_debugdump, buffer));
    std::string line(text, strnlen(text, sizeof(oxlink_debugdump::buffer)));
    int status = node_.board->trace_line(line);
    // Moved only after the board has read the line; it is journalled whatever status the board
    // returned.
    node_.journal.trace_line(std::move(line));
    return status;
}

int OpenFile::mapping_geometry(std::byte *record)
{
    return copy_in_out<oxlink_mapmem>(record, [&](oxlink_mapmem &r) {
        uint32_t size;
        switch (r.command) {
        case 0:
            size = settings_.videomap_size;
            break;
        case 10:
            size = settings_.statusmap_size;
            break;
        case 14:
            size = settings_.vdcp_size;
            break;
        case 16:
            // Valid indexes run from 0 to streambuffers - 1: with 4 buffers, index 4 is refused.
            // The early return leaves the copy unchanged, so the caller's fields come back as
            // sent.
            if (r.index >= settings_.streambuffers)
                return static_cast<int>(KU_ERROR_PARAMETER);
            size = settings_.streambuffer_size;
            break;
        default:
            return static_cast<int>(KU_ERROR_PARAMETER);
        }
        r.size = size;
        r.minaddr = 0;
        r.maxaddr = size;
        r.alignment = 4096;
        return static_cast<int>(KU_OK);
    });
}

int OpenFile::streambuffer_info(std::byte *record)
{
    store_u32(record, offsetof(oxlink_shared_streambuffer_info, count), settings_.streambuffers);
    return KU_OK;
}

// The qualified name selects the free function; unqualified, the name would find this member
// instead.
uint32_t OpenFile::area_size(int type) const { return zorsim::area_size(settings_, type); }

} // namespace zorsim
