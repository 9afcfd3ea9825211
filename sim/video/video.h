// The video side of a virtual board: the video mode and what follows from
// it, a frame tick and timecodes that run with the board's clock, a
// real-time clock, frame memory and playback state, the VTR master state,
// and the answers of the video status requests.  A board kind owns one by
// composition (Board::carry_video) and the board's default request()
// hands it every video request.
//
// Lifetime: built with the board and kept with it; its state lives in
// video.img in the node's directory (state.h), so it outlives the process
// and a power cycle.  Every open of the node applies the video keys of
// board.conf (settings.h) that are present.
//
// Threads: called under the node's lock, like the board.
//
// Statuses: request() returns the cmd_reply value; the record is the whole
// wire record (its size checked by the core), answered in place.  A
// request that waits for a frame tells the board its completion time with
// Board::complete_at(); the core then lets other requests run meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "belmar2/mapped_file.h"
#include "driver/settings.h"
#include "video/deck.h"
#include "video/frame_memory.h"
#include "video/jacks.h"
#include "video/option_store.h"
#include "video/rasters.h"
#include "video/security.h"
#include "video/slave.h"
#include "video/state.h"
#include "vizovi.h"

namespace zorsim {
class Board;
}

namespace zorsim::video {

class Video {
public:
    // Opens (or makes) video.img in dir and applies conf, counting frames
    // on `clock_ns` (null: the clock kept in video.img); nothing and the
    // reason in `*error` when the file cannot be used or a value is bad.
    static std::unique_ptr<Video> open(const std::string &dir, const Settings &conf, std::string *error,
                                       uint64_t *clock_ns = nullptr);

    // Applies the keys of conf that are present; the reason of a bad value,
    // empty on success (the state is then unchanged).
    std::string reconfigure(const Settings &conf);

    // The clock the frames count from: the board's own (null: the one kept
    // in video.img, for a board kind that keeps no time).
    void use_clock(uint64_t *clock_ns);
    // The clock in video.img, for a board kind without a clock of its own.
    uint64_t *own_clock() { return &state().clock_ns; }
    uint64_t now_ns() const { return *clock_; }

    // Whether request() answers this code.
    static bool answers(uint32_t code);
    int request(uint32_t code, std::span<std::byte> record, Board &board);

    VideoState &state() { return *reinterpret_cast<VideoState *>(file_.data()); }
    const VideoState &state() const { return *reinterpret_cast<const VideoState *>(file_.data()); }
    const Raster &raster() const { return rasters[static_cast<size_t>(raster_index(state().mode))]; }
    uint32_t raster_id() const { return static_cast<uint32_t>(raster_index(state().mode)); }

    // Frames of the current mode since the board's clock started, at time t.
    uint64_t tick_at(uint64_t t) const;
    uint64_t tick() const { return tick_at(now_ns()); }
    // Board time of the first frame (field_rate: field) boundary after t.
    uint64_t next_boundary(uint64_t t, bool fields) const;
    // The timecode word the board sends (and receives) at tick `tick`.
    uint32_t timecode_at(uint64_t tick) const;
    uint32_t framesize() const;
    uint32_t memory_fps() const;
    // The board's options (option_store.h).
    const OptionStore &options() const { return *options_; }
    // Host time of the real-time clock now, in nanoseconds since 1970.
    int64_t rtc_ns() const;

    // Frame memory (frame_memory.h): its size under the current mode and
    // settings, the board offset of a look-up table's slot (codes 1 to 5),
    // the words a board table holds for a table code, and the bytes (empty
    // when the file cannot be used).
    uint64_t memory_size() const;
    uint64_t lut_slot(uint32_t code) const;
    uint32_t lut_entries(uint32_t code) const;
    std::span<std::byte> memory() const;
    // The look-up table in effect for a table code (1 to 5): what the
    // last issue took from its slot, or what direct blocks wrote since;
    // empty until then.
    std::span<const uint32_t> lut(uint32_t code) const;

private:
    Video() = default;

    // One answer per request code (the table in video.cpp).
    using Answer = int (Video::*)(std::span<std::byte> record, Board &board) const;
    struct Handler {
        uint32_t code;
        Answer answer;
    };
    static const Handler *handler(uint32_t code);

    int video_status(std::span<std::byte> record, Board &board) const;
    int master_status(std::span<std::byte> record, Board &board) const;
    int memory_status(std::span<std::byte> record, Board &board) const;
    int version_status(std::span<std::byte> record, Board &board) const;
    int hwverify(std::span<std::byte> record, Board &board) const;
    int raster_status(std::span<std::byte> record, Board &board) const;
    int monitor_info(std::span<std::byte> record, Board &board) const;
    int timecode_feedback(std::span<std::byte> record, Board &board) const;
    int realtime_clock(std::span<std::byte> record, Board &board) const;
    int vsync_wait(std::span<std::byte> record, Board &board) const;
    int capture_wait(std::span<std::byte> record, Board &board) const;
    int current_time(std::span<std::byte> record, Board &board) const;
    int operation_mode(std::span<std::byte> record, Board &board) const;
    int memory_command(std::span<std::byte> record, Board &board) const;
    int channel_resources(std::span<std::byte> record, Board &board) const;
    int hw_periph(std::span<std::byte> record, Board &board) const;

    // The kept state for the answers that change it: it lives in the mapped
    // file, not in this object, so the answers stay const like the others.
    VideoState &kept() const { return *reinterpret_cast<VideoState *>(file_.data()); }
    // Jacks and the security module (jack_answers.cpp).
    int jack_request(std::span<std::byte> record, Board &board) const;
    int jack_matrix(std::span<std::byte> record, Board &board) const;
    int jack_memory(std::span<std::byte> record, Board &board) const;
    int kdmkey_load(std::span<std::byte> record, Board &board) const;
    int kdmkey_readback(std::span<std::byte> record, Board &board) const;
    int random_bytes(std::span<std::byte> record, Board &board) const;
    int public_key(std::span<std::byte> record, Board &board) const;

    // Frame memory, look-up tables (dma_answers.cpp, lut_answers.cpp).
    int dma_transfer(std::span<std::byte> record, Board &board) const;
    int memory_setup(std::span<std::byte> record, Board &board) const;
    int jack_offset(std::span<std::byte> record, Board &board) const;
    int lut_offset(std::span<std::byte> record, Board &board) const;
    int lut_data(std::span<std::byte> record, Board &board) const;
    // Capture (capture_answers.cpp): the colour matrix types the picture is
    // delivered in and wanted in, by the settings or the raster.
    int capture(std::span<std::byte> record, Board &board) const;
    int capture_info(std::span<std::byte> record, Board &board) const;
    uint32_t capture_matrix() const;
    uint32_t capture_iomatrix() const;

    belmar2::MappedFile file_;
    uint64_t *clock_ = nullptr;
    // Kept apart from video.img, each in a file of its own.
    std::unique_ptr<Jacks> jacks_;
    std::unique_ptr<Security> security_;
    // The edit controller's script and the identity words of the version
    // answer (request 17), read when the settings change.
    std::vector<SlaveCommand> script_;
    struct Identity {
        // The driver version word: major in bits 16-23, minor 8-15, patch 0-7, fix 24-31.
        uint32_t driver = 0, serial = 0, cardtype = 0;
    };
    Identity identity_;
    // Owned through pointers: the answers are const, and writing frame
    // memory or loading a table does not change the video state.
    std::unique_ptr<FrameMemory> memory_;
    std::unique_ptr<std::vector<uint32_t>[]> luts_;
    std::unique_ptr<OptionStore> options_;

    // Options (option_answers.cpp).
    int option(std::span<std::byte> record, Board &board) const;
    // The deck and the slave side (vtr_answers.cpp).
    Deck deck(Board &board) const;
    void show_deck(std::span<std::byte> record, Board &board) const;
    int vtr_option(oxlink_option &r, Board &board) const;
    int deck_timecode(std::span<std::byte> record, Board &board) const;
    int deck_raw(std::span<std::byte> record, Board &board) const;
    int slave_get(std::span<std::byte> record, Board &board) const;
    int slave_set(std::span<std::byte> record, Board &board) const;
    int vdcp_clip_info(std::span<std::byte> record, Board &board) const;
    int vdcp_hook(std::span<std::byte> record, Board &board) const;
    int option_at(std::span<std::byte> record, Board &board) const;
    int menu(std::span<std::byte> record, Board &board) const;

    // The play and record engine (playback_answers.cpp): the slave mode
    // (28) and display list (93); bringing the engine up to the current
    // tick (`now`), with the edit controller's commands on the way; what
    // the output shows.
    int slave_mode(std::span<std::byte> record, Board &board) const;
    int slave_list(std::span<std::byte> record, Board &board) const;
    void bring_playback_up(uint64_t now);
    void record_frames_up_to(uint64_t tick);
    // The picture at the output at `tick`; the frame of the memory it shows, if any.
    std::optional<uint32_t> render_output(std::span<uint8_t> out, uint32_t matrix, uint64_t tick) const;
};

} // namespace zorsim::video
