/*
 * Supplies the answer a board kind gives when it overrides nothing: refusals for registers, JTAG
 * and the firmware check, plain results for queries, versions and trace lines. Video requests are
 * passed on to the attached video side, if there is one. The bookkeeping behind count_request() is
 * here too: it moves the board clock first and then counts down to a requested power loss, so the
 * clock already includes the request that ends the process.
 */
#include "boards/board.h"

#include "driver/virtual_time.h"
#include "video/video.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace zorsim {

Board::Board(const BoardContext &context) : context_(context) {}

// Defined here because the header only forward-declares video::Video, and destroying the
// unique_ptr needs the complete type.
Board::~Board() = default;

void Board::reconfigure(const Settings &settings) { context_.settings = settings; }

int Board::csr_read(uint32_t, uint32_t &) { return KU_ERROR_NOTSUPPORTED; }
int Board::csr_write(uint32_t, uint32_t) { return KU_ERROR_NOTSUPPORTED; }
int Board::plx_read(uint32_t, uint32_t &) { return KU_ERROR_NOTSUPPORTED; }
int Board::plx_write(uint32_t, uint32_t) { return KU_ERROR_NOTSUPPORTED; }

int Board::debug_operation(oxlink_debug &record)
{
    switch (record.debug) {
    case OXLINK_DEBUG_OPTION_SET: {
        // Checked first because datacount bounds the strnlen below, which must not run past the
        // data array.
        if (record.datacount > sizeof(record.data))
            return KU_ERROR_PARAMETER;
        const char *text = reinterpret_cast<const char *>(record.data);
        debug_options_.emplace_back(text, strnlen(text, record.datacount));
        return KU_OK;
    }
    case OXLINK_DEBUG_OPTION_CLEAR:
        debug_options_.clear();
        return KU_OK;
    default:
        return KU_ERROR_NOTSUPPORTED;
    }
}

int Board::query(uint32_t code, uint32_t, uint32_t &result)
{
    switch (code) {
    case KU_QUERY_DRIVERVERSION:
        result = settings().u32_or("driverversion", 0x00050000);
        return KU_OK;
    case KU_QUERY_SERIALNUMBER:
        result = settings().u32_or("serial", 0);
        return KU_OK;
    default:
        return KU_ERROR_NOTSUPPORTED;
    }
}

int Board::versions(oxlink_versions &record)
{
    if (record.deviceid != 0 || record.moduleid != 0)
        return KU_ERROR_PARAMETER;
    record.devicecount = 1;
    record.modulecount = 1;
    record.version = 0x07050000; // 5.0.0.7
    record.date = 0;
    record.time = 0;
    record.flags = 0;
    std::memset(record.module, 0, sizeof(record.module));
    std::memset(record.comment, 0, sizeof(record.comment));
    // Copies six letters without a NUL, so the memset of the field has to come before it.
    std::memcpy(record.module, "zorsim", 6);
    return KU_OK;
}

int Board::firmware_check(oxlink_firmware_check &) { return KU_ERROR_NOTSUPPORTED; }

int Board::answer(uint32_t, std::span<std::byte>, int status) { return status; }

int Board::debug_text(oxlink_debugdump &record)
{
    record.size = 0;
    return KU_OK;
}

int Board::trace_line(std::string_view line)
{
    std::string path = context_.dir + "/trace.log";
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> log(std::fopen(path.c_str(), "a"), std::fclose);
    if (!log)
        return KU_OK; // the line is still in the journal
    // The line is a view with no promised terminator, hence the explicit length. An empty line
    // becomes a bare line feed, and testing empty() first keeps back() from being called on it.
    std::fwrite(line.data(), 1, line.size(), log.get());
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', log.get());
    return KU_OK;
}

int Board::jtag(oxlink_jtag &) { return KU_ERROR_NOTSUPPORTED; }

int Board::request(uint32_t code, std::span<std::byte> record)
{
    if (video_ != nullptr && video::Video::answers(code))
        return video_->request(code, record, *this);
    return KU_ERROR_NOTSUPPORTED;
}

void Board::carry_video(std::unique_ptr<video::Video> video) { video_ = std::move(video); }

// With requests = 3, count_request() counts 2, 1, 0 and ends the process on the third call. A
// count of 0 is skipped by its test.
void Board::end_process_after(uint64_t requests, int exit_status)
{
    power_loss_countdown_ = requests;
    power_loss_status_ = exit_status;
}

// _exit runs no destructors or atexit handlers and flushes no stdio buffers.
void Board::lose_power() { _exit(power_loss_status_); }

// Needs a non-null clock_ns_, which count_request() checks before calling.
void Board::advance_clock()
{
    uint64_t step = request_ns_;
    if (realtime_) {
        auto real = std::chrono::steady_clock::now().time_since_epoch();
        uint64_t now =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(real).count());
        // Zero marks the first real-time request, which has no predecessor to measure from. With
        // request_ns 1000, a gap of 5000 ns adds 5000 and a gap of 300 ns adds 1000.
        if (last_real_ns_ != 0 && now - last_real_ns_ > step)
            step = now - last_real_ns_;
        last_real_ns_ = now;
        vtime::sleeps_virtual = false;
        vtime::slept_ns = 0;
    } else {
        // Takes the sleeps collected since the last request, so a program that slept sees the
        // board's time move on without having waited.
        step += vtime::take_slept();
        vtime::sleeps_virtual = true;
    }
    *clock_ns_ += step;
}

} // namespace zorsim
