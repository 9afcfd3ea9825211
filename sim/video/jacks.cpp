/*
 * Answers requests about the board's jacks: their names, options, colour matrices and shares of
 * frame memory. Options, matrices and shares live in a kept state file, while names and directions
 * come from a fixed table. Frame counts and sizes are never stored: geometry works them out at
 * each request from all the shares and the video side's current mode, so they follow a change of
 * either. Two settings, read by reconfigure, make the answers misbehave on purpose.
 */
#include "video/jacks.h"

#include <algorithm>
#include <cstring>

#include "driver/records.h"
#include "video/kept_file.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

constexpr uint32_t jacks_magic = 0x4B43414A; // "JACK"
constexpr uint32_t jacks_layout = 1;
constexpr uint32_t page = 4096;

constexpr std::string_view overcount_key = "jacks.overcount";
constexpr std::string_view unterminated_key = "jacks.unterminated";

// Makes each return in the lambdas below an int, since a lambda with no stated return type must
// deduce the same type at every return.
int status(int code) { return code; }

} // namespace

std::unique_ptr<Jacks> Jacks::open(const std::string &dir, std::string *error)
{
    std::unique_ptr<Jacks> jacks(new Jacks);
    bool fresh = false;
    if (!open_kept<State>(jacks->file_, dir, "jacks.img", jacks_magic, jacks_layout, error, &fresh))
        return nullptr;
    // Only a new file gets the defaults, so shares set earlier survive a restart. The other words
    // stay zero, which leaves each jack weighted, with no byte request and no limit.
    if (fresh) {
        // Every jack asks for an equal share.
        for (Share &share : jacks->state().share)
            share.words[1] = 100;
    }
    return jacks;
}

// A value that does not parse falls back to 0 or off without a word; check_jack_settings is where
// it is reported.
void Jacks::reconfigure(const Settings &conf)
{
    overcount_ = static_cast<uint32_t>(parse_unsigned(conf.get_or(overcount_key, "0")).value_or(0));
    unterminated_ = switch_value(conf.get_or(unterminated_key, "off")).value_or(false);
}

int Jacks::jack(std::span<std::byte> record, const Video &video)
{
    return copy_in_out<oxlink_jack>(record.data(), [&](oxlink_jack &r) {
        // Handled ahead of the jack range check, because a search takes a name and r.jack plays no
        // part in it.
        if (r.command == OXLINK_JACK_FIND) {
            const char *end = static_cast<const char *>(std::memchr(r.string, '\0', sizeof r.string));
            if (end == nullptr)
                return status(KU_ERROR_PARAMETER); // a name the request cannot hold
            const std::string_view name(r.string, static_cast<size_t>(end - r.string));
            for (uint32_t j = 0; j < jack_count; ++j)
                if (jack_table[j].name == name) {
                    r.value = j;
                    return status(KU_OK);
                }
            return status(KU_ERROR_JACK_INVALID);
        }
        // Guards the table and the kept options, both indexed by this number below.
        if (r.jack >= jack_count)
            return status(KU_ERROR_JACK_INVALID);
        const JackEntry &entry = jack_table[r.jack];
        switch (r.command) {
        case OXLINK_JACK_NAME:
            std::memset(r.string, 0, sizeof r.string);
            // The '#' fill replaces the zeros, so the name copied next has no terminator after it.
            // Without the fault the zeros end it, which needs each table name to be shorter than
            // the field.
            if (unterminated_) // a driver that fills the whole field
                std::memset(r.string, '#', sizeof r.string);
            std::memcpy(r.string, entry.name.data(), entry.name.size());
            return status(KU_OK);
        case OXLINK_JACK_OPTION_SET:
        case OXLINK_JACK_OPTION_GET:
            if (r.option >= jack_option_count)
                return status(KU_ERROR_PARAMETER);
            if (r.command == OXLINK_JACK_OPTION_SET)
                state().option[r.jack][r.option] = r.value;
            else
                r.value = state().option[r.jack][r.option];
            return status(KU_OK);
        case OXLINK_JACK_QUERY: {
            // Worked out afresh at each query, as another jack's share or a new mode can change
            // the result.
            const Geometry g = geometry(r.jack, video);
            switch (r.option) {
            case jack_query_channel:
                r.value = entry.channel;
                return status(KU_OK);
            case jack_query_card2host:
                r.value = entry.card2host;
                return status(KU_OK);
            case jack_query_frames:
                r.value = g.frames;
                return status(KU_OK);
            case jack_query_videosize:
                r.value = g.videosize;
                return status(KU_OK);
            default:
                return status(KU_ERROR_PARAMETER);
            }
        }
        case OXLINK_JACK_STATUS:
            r.channel = entry.channel;
            r.card2host = entry.card2host;
            return status(KU_OK);
        default:
            return status(KU_ERROR_PARAMETER);
        }
    });
}

int Jacks::matrix(std::span<std::byte> record)
{
    return copy_in_out<oxlink_jack_matrix>(record.data(), [&](oxlink_jack_matrix &r) {
        if (r.jack >= jack_count)
            return status(KU_ERROR_JACK_INVALID);
        // The two set commands each write a part: one the coefficients, the other the source and
        // dest types, and both the id and flags. What a command does not name keeps its earlier
        // value, and a get returns the whole.
        Matrix &m = state().matrix[r.jack];
        switch (r.command) {
        case OXLINK_JACK_MATRIX_SET:
            std::memcpy(m.words, r.matrix, sizeof m.words);
            m.matrixid = r.matrixid;
            m.flags = r.flags;
            return status(KU_OK);
        case OXLINK_JACK_MATRIX_SET_TYPES:
            m.source = r.matrixtype_source;
            m.dest = r.matrixtype_dest;
            m.matrixid = r.matrixid;
            m.flags = r.flags;
            return status(KU_OK);
        case OXLINK_JACK_MATRIX_GET:
            std::memcpy(r.matrix, m.words, sizeof m.words);
            r.matrixid = m.matrixid;
            r.matrixtype_source = m.source;
            r.matrixtype_dest = m.dest;
            r.flags = m.flags;
            return status(KU_OK);
        default:
            return status(KU_ERROR_PARAMETER);
        }
    });
}

// Jacks that ask for bytes get them first (as far as memory lasts); the
// rest is split among the others by their percents, taken as weights.
Jacks::Geometry Jacks::geometry(uint32_t j, const Video &video)
{
    const VideoState &vs = video.state();
    const Raster &raster = video.raster();
    uint64_t left = uint64_t{vs.frames} * video.framesize();
    uint64_t weights = 0;
    uint64_t bytes[jack_count] = {};
    // Byte requests are served in index order, so lower jacks win when memory is short: of 100
    // bytes, requests for 80 and 50 get 80 and 20, and weighted jacks get nothing.
    for (uint32_t i = 0; i < jack_count; ++i) {
        const Share &s = state().share[i];
        if (s.words[0] != 0) {
            bytes[i] = std::min<uint64_t>(s.words[0], left);
            left -= bytes[i];
        } else {
            weights += s.words[1];
        }
    }
    const Share &s = state().share[j];
    uint64_t mine = bytes[j];
    // With 800 bytes left and weights of 100 and 300, the first jack gets 800 * 100 / 400 = 200.
    // If all weights are zero the share stays 0 and the division is skipped.
    if (s.words[0] == 0 && weights != 0)
        mine = left * s.words[1] / weights;
    // All three words must be set for a jack to have its own format; otherwise the board's frame
    // size and audio defaults apply.
    const bool limited = s.words[2] != 0 && s.words[4] != 0 && s.words[5] != 0;
    Geometry g{};
    // 8-bit 4:2:2: two bytes a sample, whole pages a frame.
    g.videosize =
        limited ? static_cast<uint32_t>((uint64_t{s.words[4]} * s.words[5] * 2 + page - 1) / page * page)
                : video.framesize();
    // Only whole frames count; a zero size gives no frames instead of a division by zero.
    g.frames = g.videosize != 0 ? static_cast<uint32_t>(mine / g.videosize) : 0;
    const uint64_t channels = limited && s.words[6] != 0 ? s.words[6] : vs.audio_channels;
    const uint64_t rate = limited && s.words[7] != 0 ? s.words[7] : 48000;
    // Bits are rounded up to whole bytes, so 20 bits take 3.
    const uint64_t sample_bytes = limited && s.words[8] != 0 ? (s.words[8] + 7) / 8 : 4;
    // Samples in one frame's time, rounded up so that the longest frame fits: 48000 at 30000/1001
    // is 1601.6, so 1602.
    const uint64_t samples = (rate * raster.rate_den + raster.rate_num - 1) / raster.rate_num;
    g.audiosize = static_cast<uint32_t>(channels * sample_bytes * samples);
    g.fieldcount = raster.interlaced ? 2 : 1;
    return g;
}

int Jacks::memory(std::span<std::byte> record, const Video &video)
{
    return copy_in_out<oxlink_jackmemory>(record.data(), [&](oxlink_jackmemory &r) {
        if (r.njacks > KU_JACK_MEMORY_MAX)
            return status(KU_ERROR_JACK_INVALID);
        // Shares are stored before any answer is worked out, since each jack's geometry depends on
        // all of them. Entries past jack_count are ignored, and jacks beyond a shorter list keep
        // their old shares.
        if (r.bquery == 0)
            for (uint32_t i = 0; i < std::min(r.njacks, jack_count); ++i)
                std::memcpy(state().share[i].words, &r.jack[i], sizeof(Share::words));
        // The overcount setting changes only the reported number; the loop below still fills
        // jack_count entries.
        r.njacks = overcount_ != 0 ? overcount_ : jack_count;
        for (uint32_t i = 0; i < jack_count; ++i) {
            oxlink_jackmemory_entry &e = r.jack[i];
            std::memcpy(&e, state().share[i].words, sizeof(Share::words));
            const Geometry g = geometry(i, video);
            e.info_frames = g.frames;
            e.info_videosize = g.videosize;
            e.info_audiosize = g.audiosize;
            e.info_fieldcount = g.fieldcount;
        }
        return status(KU_OK);
    });
}

// Returns the first complaint, or an empty string when both keys are absent or well formed. The
// 32-bit limit matters because reconfigure narrows the number and would drop the higher bits.
std::string check_jack_settings(const Settings &conf)
{
    if (auto v = conf.get(overcount_key); v && (!parse_unsigned(*v) || *parse_unsigned(*v) > 0xFFFFFFFF))
        return std::string(overcount_key) + ": '" + std::string(*v) + "' is not a 32-bit number";
    if (auto v = conf.get(unterminated_key); v && !switch_value(*v))
        return std::string(unterminated_key) + ": '" + std::string(*v) + "' is neither on nor off";
    return {};
}

bool is_jack_key(std::string_view key) { return key == overcount_key || key == unterminated_key; }

} // namespace zorsim::video
