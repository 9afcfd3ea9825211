/*
 * Gathers stream bytes into big-endian words and moves a StreamWalker from the sync search through
 * headers and data to loaded or error, where further bytes are ignored until stream_reset. All
 * progress is kept in the walker, so a stream may arrive over many calls. Long data runs can
 * bypass the byte path through stream_plain_words and stream_plain_word.
 */
#include "config_stream.h"

#include "config_crc.h"

namespace zorsim::belmar2 {

namespace {

constexpr uint32_t op_write = 2;
constexpr uint32_t op_reserved = 3;

void data_word(StreamWalker &w, uint32_t word)
{
    if (w.reg == reg_axss) {
        w.axss = word;
        w.axss_seen = 1;
    }
    bool desync = w.reg == reg_cmd && word == cmd_desync;
    bool crc_error = false;
    if (w.reg == zorfwgen::config_crc_reg) {
        crc_error = word != w.crc;
        w.crc = 0;
    } else {
        // RCRC is folded in first and then clears the sum, so the next write starts from 0.
        w.crc = zorfwgen::config_crc_word(w.crc, w.reg, word);
        if (w.reg == zorfwgen::config_cmd_reg && word == zorfwgen::config_cmd_rcrc)
            w.crc = 0;
    }
    // The order matters: a finished packet returns to the header state, then DESYNC or a CRC
    // mismatch overrides that.
    if (--w.words_left == 0)
        w.state = stream_header;
    if (desync)
        w.state = stream_loaded;
    if (crc_error)
        w.state = stream_error;
}

// For example, 0x30008001 gives type 1, opcode 2 (write), register 4 and count 1. A type-2 header
// names no register and keeps the one from the last type-1 header.
void header_word(StreamWalker &w, uint32_t word)
{
    uint32_t type = word >> 29;
    uint32_t op = (word >> 27) & 3;
    if (op == op_reserved || (type != 1 && type != 2)) {
        w.state = stream_error;
        return;
    }
    uint32_t count;
    if (type == 1) {
        w.reg = (word >> 13) & 0x3FFF;
        count = word & 0x7FF;
    } else {
        count = word & 0x7FFFFFF;
    }
    // Reads and no-ops carry no data in a configuration stream.
    if (op == op_write && count != 0) {
        w.words_left = count;
        w.state = stream_data;
    }
}

} // namespace

void stream_reset(StreamWalker &w)
{
    w = StreamWalker{};
    w.state = stream_hunting;
}

void stream_feed_byte(StreamWalker &w, uint8_t byte)
{
    switch (w.state) {
    case stream_hunting:
        w.sync_shift = (w.sync_shift << 8) | byte;
        if (w.sync_shift == sync_word) {
            w.state = stream_header;
            w.word = 0;
            w.word_bytes = 0;
            w.bytes = 0;
        }
        return;
    case stream_header:
    case stream_data:
        w.bytes++;
        w.word = (w.word << 8) | byte;
        // The old word needs no clearing, as four shifts push it out.
        if (++w.word_bytes < 4)
            return;
        w.word_bytes = 0;
        if (w.state == stream_header)
            header_word(w, w.word);
        else
            data_word(w, w.word);
        return;
    default:
        return;
    }
}

uint64_t stream_plain_words(const StreamWalker &w)
{
    if (w.state != stream_data || w.word_bytes != 0 || w.reg == reg_cmd || w.reg == reg_axss ||
        w.reg == zorfwgen::config_crc_reg)
        return 0;
    return w.words_left;
}

// Call at most as many times as stream_plain_words returned, or words_left wraps below 0.
void stream_plain_word(StreamWalker &w, uint32_t word)
{
    w.crc = zorfwgen::config_crc_word(w.crc, w.reg, word);
    w.bytes += 4;
    if (--w.words_left == 0)
        w.state = stream_header;
}

} // namespace zorsim::belmar2
