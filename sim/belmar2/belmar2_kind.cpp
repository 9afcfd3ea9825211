/*
 * Passes driver requests to one Belmar2Board and refuses them with no_board while none is open.
 * Construction and each reconfigure go through configure, which opens or updates the board and
 * then its video side; an error in either step drops the board, and the next configure opens it
 * afresh. Request counting, simulated time and the video clock all work through pointers into the
 * board's volatile state, so they must be withdrawn before the board is destroyed.
 */
#include "belmar2_kind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "video/video.h"

namespace zorsim::belmar2 {

namespace {

constexpr int no_board = KU_ERROR_DRIVER_HWCHECK;

// Fills the whole field with zeros first, so the text ends in a NUL and no old bytes remain behind
// it. Longer text is cut to size - 1 bytes; size must not be 0, or that subtraction wraps.
void copy_text(char *into, size_t size, std::string_view text)
{
    std::memset(into, 0, size);
    std::memcpy(into, text.data(), std::min(text.size(), size - 1));
}

} // namespace

Belmar2Kind::Belmar2Kind(const zorsim::BoardContext &context) : Board(context)
{
    configure(context.settings);
}

void Belmar2Kind::reconfigure(const zorsim::Settings &settings)
{
    Board::reconfigure(settings);
    configure(settings);
}

// Each step runs only while error is empty, so the first failure decides the message. Bad settings
// also close a board that was already open.
void Belmar2Kind::configure(const zorsim::Settings &conf)
{
    Settings settings;
    std::string error = apply_settings(conf.entries(), settings);
    if (error.empty()) {
        if (board_ == nullptr) {
            board_ = Belmar2Board::open(context().dir, settings, &error);
            // A run is what this process does with the board.
            if (board_ != nullptr)
                board_->context().vs->run_start_ns = board_->context().vs->clock_ns;
        } else {
            board_->reconfigure(settings);
        }
    }
    if (error.empty()) {
        uint64_t *clock = &board_->context().vs->clock_ns;
        if (video() == nullptr) {
            carry_video(video::Video::open(context().dir, conf, &error, clock));
        } else {
            // A video side that outlived a failed configure has had its clock taken away, so it is
            // bound to the current board's clock before it takes the settings.
            video()->use_clock(clock);
            error = video()->reconfigure(conf);
        }
    }
    if (!error.empty()) {
        // These pointers lead into state the board owns, so they are cleared before
        // board_.reset().
        count_requests_into(nullptr);
        keep_time_in(nullptr, 0, false);
        if (video() != nullptr)
            video()->use_clock(nullptr);
        board_.reset();
        std::fprintf(stderr, "zorsim: %s: %s\n", context().dir.c_str(), error.c_str());
        return;
    }
    count_requests_into(&board_->context().vs->requests);
    keep_time_in(&board_->context().vs->clock_ns, settings.request_ns, settings.realtime);
    // The count of a power-loss fault starts when it is first seen.
    int64_t loss = settings.power_loss_after.value;
    // Reading the same value again leaves a running count alone. A loss of 5 passes 6, a loss of 0
    // passes 1 and a negative one passes 0.
    if (loss != armed_power_loss_) {
        end_process_after(loss >= 0 ? static_cast<uint64_t>(loss) + 1 : 0, 137);
        armed_power_loss_ = loss;
    }
}

void Belmar2Kind::lose_power()
{
    // The board's own lose_power does not return, so the base version runs only when no board is
    // open.
    if (board_ != nullptr)
        board_->lose_power();
    Board::lose_power();
}

int Belmar2Kind::csr_read(uint32_t offset, uint32_t &value)
{
    if (board_ == nullptr)
        return no_board;
    return board_->csr_read(offset, value);
}

int Belmar2Kind::csr_write(uint32_t offset, uint32_t value)
{
    if (board_ == nullptr)
        return no_board;
    // Counted before the offset is checked, so a write the board refuses counts too.
    ++board_->context().vs->register_writes;
    return board_->csr_write(offset, value);
}

int Belmar2Kind::plx_read(uint32_t offset, uint32_t &value)
{
    if (board_ == nullptr)
        return no_board;
    return board_->plx_read(offset, value);
}

int Belmar2Kind::plx_write(uint32_t offset, uint32_t value)
{
    if (board_ == nullptr)
        return no_board;
    ++board_->context().vs->register_writes;
    return board_->plx_write(offset, value);
}

int Belmar2Kind::debug_operation(oxlink_debug &record)
{
    if (board_ == nullptr)
        return no_board;
    return Board::debug_operation(record);
}

int Belmar2Kind::query(uint32_t code, uint32_t param, uint32_t &result)
{
    if (board_ == nullptr)
        return no_board;
    switch (code) {
    case KU_QUERY_DEVTYPE:
        result = device_type;
        return KU_OK;
    case KU_QUERY_HW_EPLDVERSION:
        result = board_->versions().fpga;
        return KU_OK;
    default:
        return Board::query(code, param, result);
    }
}

int Belmar2Kind::request(uint32_t code, std::span<std::byte> record)
{
    if (board_ == nullptr)
        return no_board;
    return Board::request(code, record);
}

// Device 0: the driver's own module first, then the board's modules.
int Belmar2Kind::versions(oxlink_versions &record)
{
    if (board_ == nullptr)
        return no_board;
    // Module 0 is the driver itself, so ids 0 to 9 are valid for nine names: id 9 reads
    // module_names[8].
    if (record.deviceid != 0 || record.moduleid > module_names.size())
        return KU_ERROR_PARAMETER;
    uint32_t module = record.moduleid;
    if (module == 0) {
        int status = Board::versions(record);
        if (status != KU_OK)
            return status;
    } else {
        record.version = board_->module_version(module - 1);
        record.date = 0;
        record.time = 0;
        record.flags = 0;
        copy_text(record.module, sizeof record.module, module_names[module - 1]);
        copy_text(record.comment, sizeof record.comment, "");
    }
    // Set after the base call so that module 0 reports the same totals as the others: one device,
    // 9 + 1 = 10 modules.
    record.devicecount = 1;
    record.modulecount = static_cast<uint32_t>(module_names.size() + 1);
    return KU_OK;
}

} // namespace zorsim::belmar2
