// The play and record engine's answers: the slave mode (28) and the slave
// display list (93); before every request the engine is brought up to the
// board's tick (the edit controller's commands on the way, while the board
// is a slave), and a capture of the output sees what it shows.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "boards/board.h"
#include "driver/records.h"
#include "video/deck.h"
#include "video/picture.h"
#include "video/playback.h"
#include "video/records.h"
#include "video/slave.h"
#include "video/timecode.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// Request 28's commands: off, and the two slave modes.
constexpr uint32_t slave_off = 0;
constexpr std::array<uint32_t, 3> slave_commands = {slave_off, 2, 3};

constexpr uint32_t list_version = 3;
constexpr int32_t no_audio_preset = 0xFFFF;
constexpr uint32_t clip_id_bytes = 8;

constexpr uint64_t clock_units(uint64_t ns) { return ns / 1000; }
constexpr size_t word_of(size_t offset) { return (offset - sizeof(oxlink_base)) / 4; }

// A clip's id: the first eight characters of its name, the first in the
// top byte, as VDCP names clips; 0 without a clip.
uint64_t clip_id(const std::string &clip)
{
    uint64_t id = 0;
    for (uint32_t i = 0; i < clip_id_bytes; ++i)
        id = id << 8 | (i < clip.size() ? static_cast<uint8_t>(clip[i]) : 0);
    return id;
}

} // namespace

void Video::bring_playback_up(uint64_t now)
{
    VideoState &s = state();
    // Nothing to take from the script and every tick up to now recorded:
    // the common case of a request, answered without more.
    if (s.playback.slave == slave_off && now < s.playback.done_tick)
        return;
    if (s.playback.slave != slave_off) {
        const std::vector<SlaveCommand> &script = script_;
        while (s.playback.script_done < script.size() && script[s.playback.script_done].tick <= now) {
            const SlaveCommand &c = script[s.playback.script_done++];
            if (c.tick > 0)
                record_frames_up_to(c.tick - 1);
            auto transport = transport_of(c.command, c.data);
            if (!transport)
                continue; // not a transport command: the engine does not see it
            Playback engine(s.playback);
            if (transport->stop)
                engine.stop(c.tick);
            else
                engine.run_from_here(transport->mode, c.tick, transport->speed, s.inpoint,
                                     run_end(s.outpoint, s.frames));
        }
    }
    record_frames_up_to(now);
}

void Video::record_frames_up_to(uint64_t tick)
{
    // Every request comes through here: what a stored frame needs is looked
    // up only when one is stored.
    std::span<std::byte> memory;
    std::vector<uint8_t> picture;
    Playback(state().playback).record_up_to(tick, [&](uint32_t frame, uint64_t at) {
        if (memory.empty())
            memory = this->memory();
        const uint64_t size = framesize();
        if (frame >= state().frames || memory.size() < (uint64_t{frame} + 1) * size)
            return;
        const Raster &r = raster();
        picture.resize(picture_bytes(r));
        render_picture(picture, r, capture_matrix(), at);
        std::memcpy(memory.data() + frame * size, picture.data(), std::min<uint64_t>(size, picture.size()));
    });
}

std::optional<uint32_t> Video::render_output(std::span<uint8_t> out, uint32_t matrix, uint64_t tick) const
{
    const Raster &r = raster();
    const uint32_t opmode = state().opmode;
    Playback engine(kept().playback);
    if (opmode == KU_OPMODE_LIVE || opmode == KU_OPMODE_INPUT) {
        render_picture(out, r, matrix, tick);
    } else if (engine.mode() == playback_play) {
        // The frame at the play position, as the memory holds it.
        const uint32_t frame = engine.frame_at(tick);
        const uint64_t size = framesize();
        std::span<std::byte> memory = this->memory();
        if (frame >= state().frames || memory.size() < (uint64_t{frame} + 1) * size) {
            render_black(out, r, matrix);
            return std::nullopt;
        }
        const size_t bytes = std::min<uint64_t>(size, out.size());
        std::memcpy(out.data(), memory.data() + frame * size, bytes);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end(), uint8_t{0});
        return frame;
    } else if (opmode == KU_OPMODE_COLORBAR) {
        render_colour_bar(out, r, matrix);
    } else {
        render_black(out, r, matrix);
    }
    return std::nullopt;
}

int Video::slave_mode(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_slave>(record.data(), [&](oxlink_slave &r) {
        if (std::ranges::find(slave_commands, r.command) == slave_commands.end())
            return static_cast<int>(KU_ERROR_PARAMETER);
        PlaybackState &p = kept().playback;
        // A slave follows the commands that arrive from now on.
        if (p.slave == slave_off && r.command != slave_off) {
            p.script_done = arrived_by(script_, tick());
        }
        p.slave = r.command;
        return static_cast<int>(KU_OK);
    });
}

int Video::slave_list(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_slaveinfolistv3>(record.data(), [&](oxlink_slaveinfolistv3 &r) {
        if (r.version != list_version)
            return static_cast<int>(KU_ERROR_VERSION);
        const VideoState &s = state();
        const Playback engine(kept().playback);
        const ListFaults faults = list_faults(board.settings());
        const uint64_t now = tick(), clock = clock_units(now_ns());
        const int64_t position = engine.position_at(now);
        r.tick_low = static_cast<uint32_t>(now);
        r.tick_high = static_cast<uint32_t>(now >> 32);
        r.clock_low = static_cast<uint32_t>(clock);
        r.clock_high = static_cast<uint32_t>(clock >> 32);
        r.editlag = s.master[word_of(offsetof(oxlink_masterinfo, vtr_editlag))];
        r.timecode = frame_to_timecode(static_cast<uint64_t>(position >> 16), raster());
        r.userbytes = s.slave.record[word_of(offsetof(oxlink_slaveinfo, status_userbytes))];
        r.position_low = static_cast<uint32_t>(position);
        r.position_high = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);

        uint32_t info = deck_info_standby;
        if (engine.moving_at(now)) {
            info |= deck_info_play;
            if (engine.speed() >= 0)
                info |= deck_info_forward;
            if (engine.mode() == playback_record)
                info |= deck_info_record;
        } else {
            info |= deck_info_stop;
        }
        std::memset(r.infobits, 0, sizeof r.infobits);
        for (size_t i = 0; i < 4; ++i)
            r.infobits[i] = static_cast<uint8_t>(info >> (8 * i));
        r.infobits[4] = static_cast<uint8_t>(engine.mode());

        // The board keeps the list only while it is a slave: one entry per
        // frame tick from now on.
        std::memset(r.list, 0, sizeof r.list);
        const uint32_t entries =
            s.playback.slave != slave_off ? std::min<uint32_t>(r.count, KU_SLAVE_LIST_ENTRIES) : 0;
        const uint64_t clip = clip_id(vdcp_clip(board.settings()));
        for (uint32_t i = 0; i < entries; ++i) {
            oxlink_slavelist_entry &e = r.list[i];
            const int64_t p = engine.position_at(now + i);
            e.frame = static_cast<int32_t>(p >> 16);
            e.fieldpos = static_cast<uint32_t>(p & 0xFFFF);
            e.speed = faults.speed.value_or(engine.step_at(now + i));
            e.preset = static_cast<int32_t>(s.preset);
            e.apreset = no_audio_preset;
            e.clipid_high = static_cast<uint32_t>(clip >> 32);
            e.clipid_low = static_cast<uint32_t>(clip);
        }
        r.count = faults.count.value_or(entries);
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
