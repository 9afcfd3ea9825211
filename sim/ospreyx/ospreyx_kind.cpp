/*
 * Answers a board's requests from its parsed settings and its flash files. configure() fills
 * settings_ or leaves it empty, and each request handler tests that first. jtag() passes a request
 * to program(), which checks it, copies the caller's buffers and writes through flashes_. The
 * listing, query and flash-information paths read the files anew each time, so they show a
 * finished write at once. jtag_since_open_ links jtag() to versions(): the first sets it, the
 * second uses it for a configured fault, and configure() clears it.
 */
#include "ospreyx_kind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "boards/version_fields.h"
#include "driver/caller_memory.h"

namespace zorsim::ospreyx {

namespace {

constexpr int no_board = KU_ERROR_DRIVER_HWCHECK;
constexpr char flash_module[] = "flash";

// size must be at least 1, since size - 1 would wrap at 0. Clearing the whole field first
// terminates the text and removes old bytes behind it.
void copy_text(char *into, size_t size, std::string_view text)
{
    std::memset(into, 0, size);
    std::memcpy(into, text.data(), std::min(text.size(), size - 1));
}

} // namespace

OspreyxKind::OspreyxKind(const zorsim::BoardContext &context) : Board(context), flashes_(context.dir)
{
    configure(context.settings);
}

// Replaces settings_ and clears jtag_since_open_; the request count and the last request seen are
// kept.
void OspreyxKind::reconfigure(const zorsim::Settings &settings)
{
    Board::reconfigure(settings);
    configure(settings);
}

void OspreyxKind::configure(const zorsim::Settings &conf)
{
    jtag_since_open_ = false;
    // Parsing starts from defaults, so a key removed from the configuration does not keep its
    // earlier value.
    Settings settings;
    std::string error = apply_settings(conf.entries(), settings);
    if (!error.empty()) {
        settings_.reset();
        std::fprintf(stderr, "zorsim: %s: %s\n", context().dir.c_str(), error.c_str());
        return;
    }
    settings_ = settings;
}

int OspreyxKind::query(uint32_t code, uint32_t param, uint32_t &result)
{
    if (!settings_)
        return no_board;
    switch (code) {
    case KU_QUERY_DEVTYPE:
        result = settings_->devtype;
        return KU_OK;
    // A blank flash gives version 0 here, still with KU_OK.
    case KU_QUERY_HW_EPLDVERSION:
        // The board's logic loads from its first flash.
        result = flashes_.identity(first_flash).version;
        return KU_OK;
    default:
        return Board::query(code, param, result);
    }
}

// Device 0: the driver's own module, then one "flash" module per flash.
int OspreyxKind::versions(oxlink_versions &record)
{
    if (!settings_)
        return no_board;
    // Tested before the parameters, so a bad record gets this status as well. Refused JTAG
    // requests also arm it, because jtag() sets the flag before any check.
    if (settings_->versions_status != 0 && jtag_since_open_)
        return static_cast<int>(settings_->versions_status);
    if (record.deviceid != 0 || record.moduleid > flash_count)
        return KU_ERROR_PARAMETER;
    if (record.moduleid == 0) {
        int status = Board::versions(record);
        if (status != KU_OK)
            return status;
    } else {
        // Module 1 is flash 3 and module 3 is flash 5; the range check above keeps the number
        // valid.
        FlashIdentity id = flashes_.identity(first_flash + record.moduleid - 1);
        record.version = id.version;
        record.date = 0;
        record.time = 0;
        record.flags = 0;
        copy_text(record.module, sizeof record.module, flash_module);
        copy_text(record.comment, sizeof record.comment, id.description);
    }
    // Set after both branches, so each module's record reports the same totals: 1 device and 4
    // modules.
    record.devicecount = 1;
    record.modulecount = flash_count + 1;
    return KU_OK;
}

// One line per flash: "flash<N> <version> '<description>'", or "blank".
std::string OspreyxKind::flash_info_text() const
{
    std::string text;
    for (uint32_t flash = first_flash; flash < first_flash + flash_count; ++flash) {
        FlashIdentity id = flashes_.identity(flash);
        text += "flash" + std::to_string(flash) + " ";
        text += id.written ? version_text(id.version) + " '" + id.description + "'\n" : "blank\n";
    }
    return text;
}

int OspreyxKind::debug_operation(oxlink_debug &record)
{
    if (!settings_)
        return no_board;
    if (record.debug != OXLINK_DEBUG_FLASH_INFO)
        return Board::debug_operation(record);
    if (settings_->flash_info_status != 0)
        return static_cast<int>(settings_->flash_info_status);
    // result: the number of flashes; data: the text of flash_info_text,
    // cut to the field and terminated.
    std::string text = flash_info_text();
    std::memset(record.data, 0, sizeof record.data);
    // Leaves room for the NUL, which datacount does not include.
    size_t count = std::min(text.size(), sizeof record.data - 1);
    std::memcpy(record.data, text.data(), count);
    record.datacount = static_cast<uint32_t>(count);
    record.result = flash_count;
    return KU_OK;
}

int OspreyxKind::jtag(oxlink_jtag &record)
{
    if (!settings_)
        return no_board;
    ++jtag_requests_;
    jtag_since_open_ = true;
    JtagSeen seen;
    // Saved before program() runs. The description stays empty when the request is refused before
    // its text is read.
    seen.record = record;
    seen.status = program(record, seen.description);
    last_jtag_ = seen;
    return seen.status;
}

// Checks the record the way the driver must before it touches a flash,
// copies the caller's buffers and programs the flash.
int OspreyxKind::program(oxlink_jtag &record, std::string &description)
{
    // The order of these checks decides which status a request with several faults gets.
    if (record.base.cmd_size != sizeof(oxlink_jtag))
        return KU_ERROR_BUFFERSIZE;
    if (record.command != flash_command(settings_->devtype))
        return KU_ERROR_WRONG_HARDWARE;
    // Also guards the no_stick index below, which is chip - first_flash.
    if (!FlashStore::is_flash(record.chip))
        return KU_ERROR_PARAMETER;
    if (record.data_size != flash_size)
        return KU_ERROR_BUFFERSIZE;
    if (record.data_addr == 0 || record.description == 0)
        return KU_ERROR_BUFFER_NULL;

    bool unreadable = false;
    std::optional<std::string> text = text_from_caller(record.description, description_size, unreadable);
    // Must come before the test of text, which is empty in both cases; only this flag tells a bad
    // address from a missing NUL.
    if (unreadable)
        return KU_ERROR_DRIVER_MEMORY;
    if (!text)
        return KU_ERROR_PARAMETER; // no terminator within its buffer
    description = *text;

    // An allocation failure becomes a status instead of an exception thrown into the calling
    // program.
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[flash_size]);
    if (!image)
        return KU_ERROR_DRIVER_MALLOC;
    // The whole image is copied before the flash is touched, so an unreadable address leaves the
    // old contents intact.
    if (!copy_from_caller(image.get(), record.data_addr, flash_size))
        return KU_ERROR_DRIVER_MEMORY;

    // With jtag_chip 4, requests for flash 4 fail while those for 3 and 5 go on. This fault wins
    // over no_stick.
    if (settings_->jtag_status != 0 && (settings_->jtag_chip == 0 || settings_->jtag_chip == record.chip))
        return static_cast<int>(settings_->jtag_status);
    if (settings_->no_stick[record.chip - first_flash])
        return KU_OK;
    // The reason goes to stderr, as the caller only receives a status code.
    std::string error = flashes_.program(record.chip, {image.get(), flash_size}, record.version, description);
    if (!error.empty()) {
        std::fprintf(stderr, "zorsim: %s\n", error.c_str());
        return KU_ERROR_FLASH_WRITE;
    }
    return KU_OK;
}

} // namespace zorsim::ospreyx
