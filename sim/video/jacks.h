// The jacks of a virtual board: the inputs and outputs of its two SDI
// channels, by number and name, with per-jack options, a colour matrix
// that reads back what was set, and each jack's share of frame memory.
//
// Lifetime: owned by the board's Video; the options, matrices and shares
// live in jacks.img in the node's directory, like the rest of the video
// state.  Threads: called under the node's lock.  Statuses: the cmd_reply
// values the driver answers, KU_ERROR_JACK_INVALID for a jack or name the
// board does not have.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "belmar2/mapped_file.h"
#include "driver/settings.h"

namespace zorsim::video {

class Video;

struct JackEntry {
    std::string_view name;
    uint32_t channel;   // the channel word: 0x80000000 out, 0x80000001 in, ...00 out2, ...01 in2
    uint32_t card2host; // 1: carries video to the host (an input)
};

// The board's jacks, by number.
inline constexpr std::array jack_table = {
    JackEntry{"sdi-out-a", 0x80000000, 0},
    JackEntry{"sdi-in-a", 0x80000001, 1},
    JackEntry{"sdi-out-b", 0x80000100, 0},
    JackEntry{"sdi-in-b", 0x80000101, 1},
};
inline constexpr uint32_t jack_count = jack_table.size();

// Option codes a jack keeps (any value); other codes are refused.
inline constexpr uint32_t jack_option_count = 64;

// Query codes of command 4.
enum JackQuery : uint32_t {
    jack_query_channel = 0,
    jack_query_card2host = 1,
    jack_query_frames = 2,    // frames of the jack's memory share
    jack_query_videosize = 3, // bytes of one of its frames
};

class Jacks {
public:
    static std::unique_ptr<Jacks> open(const std::string &dir, std::string *error);
    // Applies the jack faults of conf (absent keys: no fault).
    void reconfigure(const Settings &conf);

    int jack(std::span<std::byte> record, const Video &video);
    int matrix(std::span<std::byte> record);
    int memory(std::span<std::byte> record, const Video &video);

private:
    struct Share {
        uint32_t words[9]; // usage bytes, percent, the seven limits, as the wire entry
    };
    struct Matrix {
        uint32_t matrixid, source, dest, flags;
        int32_t words[18];
    };
    struct State {
        uint32_t magic, layout;
        uint32_t option[jack_count][jack_option_count];
        Matrix matrix[jack_count];
        Share share[jack_count];
    };
    State &state() { return *reinterpret_cast<State *>(file_.data()); }
    // Frames and frame size of jack j's share under the current mode.
    struct Geometry {
        uint32_t frames, videosize, audiosize, fieldcount;
    };
    Geometry geometry(uint32_t j, const Video &video);

    belmar2::MappedFile file_;
    uint32_t overcount_ = 0; // non-zero: the memory reply names this many jacks
    bool unterminated_ = false;
};

// The reason why conf holds a bad jack key, empty when none; and whether
// key is one of them.
std::string check_jack_settings(const Settings &conf);
bool is_jack_key(std::string_view key);

} // namespace zorsim::video
