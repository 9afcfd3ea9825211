// The board interface of the simulated driver.
//
// The driver core (sim/driver) speaks the request protocol on the device
// node: it checks every record's size and magic, keeps the open state,
// pending requests, waits, cancels and mappings.  What a request does on
// the hardware is the board's: the core calls exactly one virtual function
// of the node's Board per request.  A board kind overrides only what its
// hardware has; everything else keeps the defaults below.
//
// Lifetime: one Board per node directory, built on the first open of the
// node in this process (see kinds.h) and kept while the process lives (or
// until the test helpers forget the directory), so its state outlives
// closing and reopening the node the way hardware does.  Every later open
// re-reads board.conf and passes the settings to reconfigure().
//
// Threads: the core calls a board only under the node's lock, so a board
// needs no locking of its own.  A call may block (a long flash job); other
// requests on the node wait meanwhile.  A request that waits for the
// board's time instead (a frame) says so with complete_at(): the core then
// waits without the node's lock, so other requests go on.
//
// Statuses: every call returns the value the driver puts into cmd_reply:
// KU_OK or a KU_ERROR_* code of vizovi.h.  Boards must not throw; should an
// exception escape anyway, the core answers KU_ERROR_DRIVER_MALLOC.
//
// Records: calls that take a record get a private copy of exactly the wire
// record (its size was checked by the core); the core copies back only the
// bytes after the 16-byte header and sets cmd_reply itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/settings.h"
#include "driver/virtual_time.h"
#include "vizovi.h"

namespace zorsim {

namespace video {
class Video;
}

// What a board is built from.
struct BoardContext {
    std::string dir;    // the node's directory; a board may keep state files here
    std::string family; // device family, e.g. "belmar"
    int number = 0;     // node number n of "/dev/<family><n>"
    Settings settings;  // every key of board.conf
};

class Board {
public:
    explicit Board(const BoardContext &context);
    virtual ~Board();
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // Called on every open of the node after the first, with board.conf as
    // it is now.  The default keeps the settings for settings().
    virtual void reconfigure(const Settings &settings);

    // Board registers: debug operations 54 (write) and 55 (read).
    // Default: KU_ERROR_NOTSUPPORTED.
    virtual int csr_read(uint32_t offset, uint32_t &value);
    virtual int csr_write(uint32_t offset, uint32_t value);

    // PCIe-switch registers: debug operations 112 (write) and 113 (read).
    // Default: KU_ERROR_NOTSUPPORTED.
    virtual int plx_read(uint32_t offset, uint32_t &value);
    virtual int plx_write(uint32_t offset, uint32_t value);

    // Every other debug operation of request 18: 73 flash information,
    // 85 set a debug option (text in data, datacount bytes), 87 clear the
    // debug options, and any operation the core does not know.
    // Default: 85 keeps its option text (up to its NUL, within datacount) and
    // 87 forgets all kept texts, both KU_OK; 85 with a datacount above 1024
    // gives KU_ERROR_PARAMETER; everything else KU_ERROR_NOTSUPPORTED.
    virtual int debug_operation(oxlink_debug &record);

    // Query (request 74).  Default: 2 gives the driver version, 126 the
    // serial number (both from board.conf); other codes KU_ERROR_NOTSUPPORTED.
    virtual int query(uint32_t code, uint32_t param, uint32_t &result);

    // Version listing (request 63): fill counts, version word, BCD date and
    // time, flags, module name and comment for record.deviceid and
    // record.moduleid.  Default: one device with one module "zorsim" of
    // version 5.0.0.7; other indexes KU_ERROR_PARAMETER.
    virtual int versions(oxlink_versions &record);

    // Firmware check (request 96).  Default: KU_ERROR_NOTSUPPORTED.
    virtual int firmware_check(oxlink_firmware_check &record);

    // Debug text (request 38): deliver at most record.size (<= 512) bytes
    // of text record.debugid into buffer and set size to the count.
    // Default: an empty text (size 0), KU_OK.
    virtual int debug_text(oxlink_debugdump &record);

    // Trace line (request 39), already cut at its NUL and at 512 bytes.
    // The core keeps the line for inspection.  Default: the line is appended
    // to trace.log in the node's directory (a line feed added unless it ends
    // in one), so a user can read what a program traced; KU_OK.
    virtual int trace_line(std::string_view line);

    // JTAG programming (request 78).  data_addr and description are
    // addresses in the calling process.  Default: KU_ERROR_NOTSUPPORTED.
    virtual int jtag(oxlink_jtag &record);

    // Any request code the core does not handle itself or route above
    // (options 71 among them): the whole record, header included, exactly
    // cmd_size bytes.  The board may change any byte after the header.
    // Default: the video requests go to the board's video side when it
    // carries one; everything else KU_ERROR_NOTSUPPORTED.
    virtual int request(uint32_t code, std::span<std::byte> record);

    // Called for every accepted request once it is answered (by the core or
    // by one of the functions above), with the whole record as it goes back
    // to the caller and the status for cmd_reply; returns the status to send.
    // A board may change any byte after the header here, as a faulty driver
    // might.  Default: both stay as they are.
    virtual int answer(uint32_t code, std::span<std::byte> record, int status);

    // The board's video side, null when it carries none.
    video::Video *video() { return video_.get(); }

    // Called from inside request(): the request is answered (record and
    // status as the call leaves them) only at board time `at_ns`.  With
    // `posted` false the caller's ioctl waits for it (a vertical-sync
    // wait); with `posted` true the request comes back pending and
    // completes then (a capture, a DMA), whatever pending key is set.  In
    // virtual time the wait takes no real time: the board's clock jumps to
    // at_ns; in real time it really waits.  A board without a clock
    // answers at once.
    void complete_at(uint64_t at_ns, bool posted = false) { deferred_ = Deferred{at_ns, posted}; }
    struct Deferred {
        uint64_t at_ns;
        bool posted;
    };
    // For the core: the completion time the last call asked for, once.
    std::optional<Deferred> take_deferred() { return std::exchange(deferred_, std::nullopt); }

    // The board's time in nanoseconds (0 when it keeps none), whether it
    // runs in real time, and moving it forward (never back) to at_ns.
    uint64_t now_ns() const { return clock_ns_ != nullptr ? *clock_ns_ : 0; }
    bool keeps_time() const { return clock_ns_ != nullptr; }
    bool realtime() const { return realtime_; }
    void advance_clock_to(uint64_t at_ns)
    {
        if (clock_ns_ != nullptr && *clock_ns_ < at_ns)
            *clock_ns_ = at_ns;
    }

    // The bytes of the node's mapped area of a map type (0 to 10), as
    // programs see them through mmap: the VDCP memory (3 to 6), the
    // stream buffers (7 to 10).  Empty when the area cannot be made.
    std::span<std::byte> area(int type) { return area_source_ ? area_source_(type) : std::span<std::byte>(); }
    // For the core: where area() gets the node's memory.
    void reach_areas(std::function<std::span<std::byte>(int)> source) { area_source_ = std::move(source); }

    const BoardContext &context() const { return context_; }
    const Settings &settings() const { return context_.settings; }

    // Debug option texts set by operation 85 since the last 87, oldest first.
    const std::vector<std::string> &debug_options() const { return debug_options_; }

    // Power loss: the process ends at once (_exit with exit_status) when
    // the requests-th request from now reaches the board, before it is
    // answered.  0 turns it off.
    void end_process_after(uint64_t requests, int exit_status);

    // Number of requests that reached this board's node and passed the
    // core's checks (refused records are not counted).
    uint64_t requests_seen() const { return requests_seen_; }

    // Also counts every accepted request into *counter (null: no longer),
    // e.g. a word in a file the board keeps, so that another process can
    // read how many requests a program sent.
    void count_requests_into(uint64_t *counter) { request_counter_ = counter; }

    // Called by the core for every accepted request, before the board's
    // function; cheap on purpose.
    void count_request()
    {
        ++requests_seen_;
        if (request_counter_ != nullptr)
            ++*request_counter_;
        if (clock_ns_ != nullptr)
            advance_clock();
        else
            vtime::sleeps_virtual = false;
        if (power_loss_countdown_ != 0 && --power_loss_countdown_ == 0)
            lose_power();
    }

    // Virtual time: every accepted request advances *clock_ns (null: the
    // board keeps no time) by request_ns, and by the sleeps its thread made
    // since its last request, which the interposer then no longer really
    // waits for (driver/virtual_time.h).  With realtime, sleeps are real and
    // the clock advances by the real time between requests (at least
    // request_ns).
    void keep_time_in(uint64_t *clock_ns, uint64_t request_ns, bool realtime)
    {
        clock_ns_ = clock_ns;
        request_ns_ = request_ns;
        realtime_ = realtime;
    }

protected:
    // The board carries this video side from now on (null: none).
    void carry_video(std::unique_ptr<video::Video> video);

    // Ends the process for end_process_after().  A board may override it to
    // leave its state as a power cut would; the override must not return.
    [[noreturn]] virtual void lose_power();

private:
    void advance_clock();

    BoardContext context_;
    std::vector<std::string> debug_options_;
    uint64_t requests_seen_ = 0;
    uint64_t *request_counter_ = nullptr;
    uint64_t power_loss_countdown_ = 0;
    int power_loss_status_ = 0;
    uint64_t *clock_ns_ = nullptr;
    uint64_t request_ns_ = 0;
    bool realtime_ = false;
    uint64_t last_real_ns_ = 0;
    std::unique_ptr<video::Video> video_;
    std::optional<Deferred> deferred_;
    std::function<std::span<std::byte>(int)> area_source_;
};

} // namespace zorsim
