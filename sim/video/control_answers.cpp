// The video control requests: what the output shows (23), the frame
// memory's commands (41, among them those of the play and record engine), the I/O channels' resources (159) and the
// board's peripherals (160).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "boards/board.h"
#include "driver/records.h"
#include "video/playback.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// What request 17 reports as the device mode while the output shows each
// operation mode (the device mode names: 1 Black, 2 Live, 9 Colorbar).
struct OpmodeShown {
    uint32_t opmode;
    uint32_t devmode;
};
constexpr std::array opmodes = {
    OpmodeShown{KU_OPMODE_BLACK, 1},
    OpmodeShown{KU_OPMODE_INPUT, 2},
    OpmodeShown{KU_OPMODE_LIVE, 2},
    OpmodeShown{KU_OPMODE_COLORBAR, 9},
};

// Which values a memory command takes.
enum class Range {
    any,
    frame,     // a frame of the memory: below `frames`
    end_frame, // up to `frames`, or -1 for open-ended
};

constexpr uint32_t open_ended = 0xFFFFFFFF;

// What a memory command does to the play and record engine at tick `now`.
using Effect = void (*)(Playback &engine, VideoState &s, const oxlink_memory &r, uint64_t now);

// The tick a command names: 64 bits, 0 (or one already past) meaning now.
uint64_t start_tick(const oxlink_memory &r, uint64_t now)
{
    return std::max(uint64_t{r.value_high} << 32 | r.value, now);
}

void record_at(Playback &engine, VideoState &s, const oxlink_memory &r, uint64_t now)
{
    engine.start(playback_record, start_tick(r, now), s.inpoint, run_end(s.outpoint, s.frames));
    s.speed = static_cast<uint32_t>(normal_speed);
}

void play_at(Playback &engine, VideoState &s, const oxlink_memory &r, uint64_t now)
{
    engine.start(playback_play, start_tick(r, now), s.inpoint, run_end(s.outpoint, s.frames));
    s.speed = static_cast<uint32_t>(normal_speed);
}

// Any speed is taken, faster than 1.5 times normal either way included.
void set_speed(Playback &engine, VideoState &, const oxlink_memory &r, uint64_t now)
{
    engine.set_speed(static_cast<int32_t>(r.value), now);
}

void go_to(Playback &engine, VideoState &, const oxlink_memory &r, uint64_t now)
{
    engine.go_to(r.value, now);
}

struct MemoryCommand {
    uint32_t command;
    uint32_t VideoState::*field; // the word it sets, or null
    Range range;
    Effect effect; // or null
};
constexpr std::array memory_commands = {
    MemoryCommand{KU_MEMORY_INPOINT, &VideoState::inpoint, Range::frame, nullptr},
    MemoryCommand{KU_MEMORY_OUTPOINT, &VideoState::outpoint, Range::end_frame, nullptr},
    MemoryCommand{KU_MEMORY_RECORD_AT, nullptr, Range::any, record_at},
    MemoryCommand{KU_MEMORY_PLAY_AT, nullptr, Range::any, play_at},
    MemoryCommand{KU_MEMORY_GOTO, &VideoState::position, Range::frame, go_to},
    MemoryCommand{KU_MEMORY_SPEED, &VideoState::speed, Range::any, set_speed},
    MemoryCommand{KU_MEMORY_REPEAT, &VideoState::repeat, Range::any, nullptr},
    MemoryCommand{KU_MEMORY_PRESET, &VideoState::preset, Range::any, nullptr},
};

// Pulldown commands exist only on the boards of this card type.
constexpr uint32_t pulldown_cardtype = 6;

bool in_range(Range range, uint32_t value, uint32_t frames)
{
    switch (range) {
    case Range::frame:
        return value < frames;
    case Range::end_frame:
        return value <= frames || value == open_ended;
    case Range::any:
        break;
    }
    return true;
}

constexpr uint32_t resources_read = 0;
constexpr uint32_t resources_set = 1;

// The board's peripherals: subcommands 0 to 15, each a byte store of up to
// KU_PERIPH_MAXSIZE bytes kept in periph<N>.bin in the node's directory, so
// a later process reads what an earlier one wrote.  Bytes never written
// read 0.
constexpr uint32_t periph_version = 1;
constexpr uint32_t periph_read = 0;
constexpr uint32_t periph_write = 1;
constexpr uint32_t periph_subcommands = 16;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string periph_path(const Board &board, uint32_t subcommand)
{
    return board.context().dir + "/periph" + std::to_string(subcommand) + ".bin";
}

int periph_load(const std::string &path, uint8_t *data, uint32_t size)
{
    std::memset(data, 0, size);
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return KU_OK; // never written
    std::fread(data, 1, size, f.get());
    return std::ferror(f.get()) ? KU_ERROR_DRIVER_HWCHECK : KU_OK;
}

int periph_store(const std::string &path, const uint8_t *data, uint32_t size)
{
    File f(std::fopen(path.c_str(), "r+b"));
    if (!f)
        f.reset(std::fopen(path.c_str(), "w+b"));
    if (!f || std::fwrite(data, 1, size, f.get()) != size)
        return KU_ERROR_DRIVER_HWCHECK;
    return KU_OK;
}

} // namespace

int Video::operation_mode(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_opmode>(record.data(), [&](oxlink_opmode &r) {
        auto shown = std::ranges::find(opmodes, r.opmode, &OpmodeShown::opmode);
        if (shown == opmodes.end())
            return static_cast<int>(KU_ERROR_PARAMETER);
        kept().opmode = shown->opmode;
        kept().devmode = shown->devmode;
        return static_cast<int>(KU_OK);
    });
}

int Video::memory_command(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_memory>(record.data(), [&](oxlink_memory &r) {
        VideoState &s = kept();
        if (r.command >= KU_MEMORY_PULLDOWN0 && r.command <= KU_MEMORY_PULLDOWN2) {
            if (board.settings().u32_or("cardtype", 0) != pulldown_cardtype)
                return static_cast<int>(KU_ERROR_NOTSUPPORTED);
            s.pulldown[r.command - KU_MEMORY_PULLDOWN0] = r.value;
            return static_cast<int>(KU_OK);
        }
        auto known = std::ranges::find(memory_commands, r.command, &MemoryCommand::command);
        if (known == memory_commands.end() || !in_range(known->range, r.value, s.frames))
            return static_cast<int>(KU_ERROR_PARAMETER);
        if (known->field != nullptr)
            s.*known->field = r.value;
        if (known->effect != nullptr) {
            Playback engine(s.playback);
            known->effect(engine, s, r, tick());
        }
        return static_cast<int>(KU_OK);
    });
}

int Video::channel_resources(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_channel_resources>(record.data(), [&](oxlink_channel_resources &r) {
        if (r.iochannel >= io_channels || r.category != 0)
            return static_cast<int>(KU_ERROR_PARAMETER);
        uint32_t &resources = kept().resources[r.iochannel];
        if (r.command == resources_read)
            r.resources = resources;
        else if (r.command == resources_set)
            resources = r.resources;
        else
            return static_cast<int>(KU_ERROR_PARAMETER);
        return static_cast<int>(KU_OK);
    });
}

// Works on the record in place: at 32 KiB it is no copy to make.
int Video::hw_periph(std::span<std::byte> record, Board &board) const
{
    auto word = [&](size_t offset) {
        uint32_t w;
        std::memcpy(&w, record.data() + offset, sizeof w);
        return w;
    };
    const uint32_t version = word(offsetof(oxlink_hw_periph, version));
    const uint32_t command = word(offsetof(oxlink_hw_periph, command));
    const uint32_t subcommand = word(offsetof(oxlink_hw_periph, subcommand));
    const uint32_t size = word(offsetof(oxlink_hw_periph, size));
    if (version != periph_version)
        return KU_ERROR_VERSION;
    if ((command != periph_read && command != periph_write) || subcommand >= periph_subcommands)
        return KU_ERROR_PARAMETER;
    if (size == 0 || size > KU_PERIPH_MAXSIZE)
        return KU_ERROR_BUFFERSIZE;
    auto *buffer = reinterpret_cast<uint8_t *>(record.data() + offsetof(oxlink_hw_periph, buffer));
    const std::string path = periph_path(board, subcommand);
    int res = command == periph_read ? periph_load(path, buffer, size) : periph_store(path, buffer, size);
    if (res != KU_OK)
        return res;
    const uint32_t reply_size = state().periph_reply_size != 0 ? state().periph_reply_size : size;
    std::memcpy(record.data() + offsetof(oxlink_hw_periph, size), &reply_size, sizeof reply_size);
    return KU_OK;
}

} // namespace zorsim::video
