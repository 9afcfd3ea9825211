#include "config_stream.h"

#include "config_crc.h"

namespace zorsim::belmar2 {

namespace {

constexpr uint32_t kOpWrite = 2;
constexpr uint32_t kOpReserved = 3;

void data_word(StreamWalker &w, uint32_t word) {
    if (w.reg == kRegAxss) {
        w.axss = word;
        w.axss_seen = 1;
    }
    bool desync = w.reg == kRegCmd && word == kCmdDesync;
    bool crc_error = false;
    if (w.reg == zorfwgen::config_crc_reg) {
        crc_error = word != w.crc;
        w.crc = 0;
    } else {
        w.crc = zorfwgen::config_crc_word(w.crc, w.reg, word);
        if (w.reg == zorfwgen::config_cmd_reg && word == zorfwgen::config_cmd_rcrc)
            w.crc = 0;
    }
    if (--w.words_left == 0)
        w.state = kStreamHeader;
    if (desync)
        w.state = kStreamLoaded;
    if (crc_error)
        w.state = kStreamError;
}

void header_word(StreamWalker &w, uint32_t word) {
    uint32_t type = word >> 29;
    uint32_t op = (word >> 27) & 3;
    if (op == kOpReserved || (type != 1 && type != 2)) {
        w.state = kStreamError;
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
    if (op == kOpWrite && count != 0) {
        w.words_left = count;
        w.state = kStreamData;
    }
}

} // namespace

void stream_reset(StreamWalker &w) {
    w = StreamWalker{};
    w.state = kStreamHunting;
}

void stream_feed_byte(StreamWalker &w, uint8_t byte) {
    switch (w.state) {
    case kStreamHunting:
        w.sync_shift = (w.sync_shift << 8) | byte;
        if (w.sync_shift == kSyncWord) {
            w.state = kStreamHeader;
            w.word = 0;
            w.word_bytes = 0;
            w.bytes = 0;
        }
        return;
    case kStreamHeader:
    case kStreamData:
        w.bytes++;
        w.word = (w.word << 8) | byte;
        if (++w.word_bytes < 4)
            return;
        w.word_bytes = 0;
        if (w.state == kStreamHeader)
            header_word(w, w.word);
        else
            data_word(w, w.word);
        return;
    default:
        return;
    }
}

uint64_t stream_plain_words(const StreamWalker &w) {
    if (w.state != kStreamData || w.word_bytes != 0 || w.reg == kRegCmd || w.reg == kRegAxss ||
        w.reg == zorfwgen::config_crc_reg)
        return 0;
    return w.words_left;
}

void stream_plain_word(StreamWalker &w, uint32_t word) {
    w.crc = zorfwgen::config_crc_word(w.crc, w.reg, word);
    w.bytes += 4;
    if (--w.words_left == 0)
        w.state = kStreamHeader;
}

} // namespace zorsim::belmar2
