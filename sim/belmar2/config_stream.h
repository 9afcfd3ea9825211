// Walks a 7-series configuration stream as the FPGA's configuration logic
// does: hunt for the sync word AA995566, then read type-1 and type-2
// packets.  The stream is loaded when the DESYNC command is written to the
// CMD register; the word last written to AXSS (register 13) is the
// version the FPGA reports.  A header of another type, or a reserved
// opcode, ends the walk with an error.  The configuration CRC
// (firmware/config_crc.h) runs over every register write; a write to the
// CRC register that does not match it ends the walk with an error too, as
// a CRC error stops a real configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"

namespace zorsim::belmar2 {

enum StreamState : uint32_t {
    stream_hunting = 0,
    stream_header = 1,
    stream_data = 2,
    stream_loaded = 3,
    stream_error = 4,
};

inline constexpr uint32_t sync_word = 0xAA995566;
inline constexpr uint32_t reg_cmd = 0x04;
inline constexpr uint32_t reg_axss = 0x0D;
inline constexpr uint32_t cmd_desync = 0x0D;

void stream_reset(StreamWalker &w);
void stream_feed_byte(StreamWalker &w, uint8_t byte);
inline bool stream_finished(const StreamWalker &w)
{
    return w.state == stream_loaded || w.state == stream_error;
}

// Data words of the current packet that only feed the CRC (packets to
// registers other than CMD, AXSS and CRC), counted from a word boundary;
// 0 otherwise.  The walk below takes them a word at a time.
uint64_t stream_plain_words(const StreamWalker &w);
void stream_plain_word(StreamWalker &w, uint32_t word);

// Result of walking a whole stream.
struct StreamResult {
    bool loaded = false;
    uint32_t version = 0; // AXSS word, 0 when none was written
    uint64_t sync_offset = 0;
};

// Walks the bytes given by `byte_at(offset)` for offsets below `size`; the
// sync word must begin within the first `sync_limit` bytes.
template <typename ByteAt>
StreamResult walk_stream(ByteAt byte_at, uint64_t size, uint64_t sync_limit)
{
    StreamWalker w{};
    stream_reset(w);
    uint64_t pos = 0;
    StreamResult r;
    while (pos < size && !stream_finished(w)) {
        if (w.state == stream_hunting && pos >= sync_limit + 3)
            break;
        uint64_t plain = stream_plain_words(w);
        if (plain != 0) {
            if (plain * 4 > size - pos)
                break;
            for (uint64_t end = pos + plain * 4; pos < end; pos += 4)
                stream_plain_word(w, (uint32_t{byte_at(pos)} << 24) | (uint32_t{byte_at(pos + 1)} << 16) |
                                         (uint32_t{byte_at(pos + 2)} << 8) | byte_at(pos + 3));
            continue;
        }
        if (w.state == stream_header && w.bytes == 0)
            r.sync_offset = pos - 4;
        stream_feed_byte(w, byte_at(pos++));
    }
    r.loaded = w.state == stream_loaded;
    r.version = r.loaded && w.axss_seen != 0 ? w.axss : 0;
    return r;
}

} // namespace zorsim::belmar2
