// Virtex-7 .bit files: the text header the vendor tools write, then a
// configuration stream of type-1 and type-2 packets as a full load needs it.
// The stream carries the configuration CRC twice, after the frame data and
// before the desync, as the part checks it.
#include <array>

#include "config_crc.h"
#include "fwgen.h"
#include "prng.h"

namespace zorfwgen {
namespace {

constexpr std::array<uint8_t, 13> preamble = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                              0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
// 40 characters and a NUL: with the fixed fields around it the sync word
// lands at byte 154.
constexpr std::string_view design_name = "ic1_top;UserID=0XFFFFFFFF;Version=2016.2";
constexpr std::string_view part_name = "7vx690tffg1926";

constexpr uint32_t dummy = 0xFFFFFFFF;
constexpr uint32_t bus_width_sync = 0x000000BB;
constexpr uint32_t bus_width_detect = 0x11220044;
constexpr uint32_t sync_word = 0xAA995566;
constexpr uint32_t noop = 0x20000000;
constexpr unsigned frame_words = 101;
constexpr unsigned min_trailing_noops = 32;
constexpr uint32_t type2_max_count = (1u << 27) - 1;

enum Reg : unsigned {
    CRC = 0,
    FAR = 1,
    FDRI = 2,
    CMD = 4,
    CTL0 = 5,
    MASK = 6,
    COR0 = 9,
    IDCODE = 12,
    AXSS = 13,
    COR1 = 14,
    WBSTAR = 16,
    TIMER = 17,
    RBCRC_SW = 19,
    CTL1 = 24,
};
enum Cmd : uint32_t {
    NULLCMD = 0,
    WCFG = 1,
    LFRM = 3,
    START = 5,
    RCRC = 7,
    SWITCH = 9,
    GRESTORE = 10,
    DESYNC = 13,
};

constexpr uint32_t type1_write(unsigned reg, unsigned count)
{
    return (1u << 29) | (2u << 27) | ((reg & 0x3FFFu) << 13) | (count & 0x7FFu);
}
constexpr uint32_t type2_write(uint32_t count) { return (2u << 29) | (2u << 27) | count; }

struct Packet {
    uint32_t header;
    uint32_t word; // ignored for a packet of zero words
};

std::vector<uint32_t> words_of(std::initializer_list<Packet> packets)
{
    std::vector<uint32_t> out;
    for (const Packet &p : packets) {
        out.push_back(p.header);
        if ((p.header >> 29) == 1 && (p.header & 0x7FFu) == 1)
            out.push_back(p.word);
    }
    return out;
}

// Register setup up to the frame data; the version goes to AXSS.
std::vector<uint32_t> setup_words(uint32_t version)
{
    return words_of({
        {sync_word, 0},
        {noop, 0},
        {type1_write(CMD, 1), RCRC},
        {noop, 0},
        {noop, 0},
        {type1_write(TIMER, 1), 0},
        {type1_write(WBSTAR, 1), 0},
        {type1_write(CMD, 1), NULLCMD},
        {noop, 0},
        {type1_write(CMD, 1), RCRC},
        {noop, 0},
        {noop, 0},
        {type1_write(RBCRC_SW, 1), 0},
        {type1_write(COR0, 1), 0x02003FE5},
        {type1_write(COR1, 1), 0},
        {type1_write(AXSS, 1), version},
        {type1_write(IDCODE, 1), bitstream_idcode},
        {type1_write(CMD, 1), SWITCH},
        {noop, 0},
        {type1_write(MASK, 1), 0x00000401},
        {type1_write(CTL0, 1), 0x00000501},
        {type1_write(MASK, 1), 0},
        {type1_write(CTL1, 1), 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {noop, 0},
        {type1_write(FAR, 1), 0},
        {type1_write(CMD, 1), WCFG},
        {noop, 0},
        {type1_write(FDRI, 0), 0},
    });
}

// Start-up after the frame data, ending with the desync.  The CRC words are
// placeholders that the Writer fills in.
std::vector<uint32_t> startup_words()
{
    std::vector<uint32_t> out = words_of({
        {type1_write(CRC, 1), 0},
        {type1_write(CMD, 1), GRESTORE},
        {noop, 0},
        {type1_write(CMD, 1), LFRM},
    });
    out.insert(out.end(), 98, noop);
    for (uint32_t w : words_of({{type1_write(CMD, 1), GRESTORE}}))
        out.push_back(w);
    out.insert(out.end(), 30, noop);
    for (uint32_t w : words_of({
             {type1_write(CMD, 1), START},
             {noop, 0},
             {type1_write(FAR, 1), 0x03BE0000},
             {type1_write(MASK, 1), 0x00000501},
             {type1_write(CTL0, 1), 0x00000501},
             {type1_write(CRC, 1), 0},
             {type1_write(CMD, 1), DESYNC},
         }))
        out.push_back(w);
    return out;
}

constexpr size_t header_size =
    preamble.size() + 3 + design_name.size() + 1 + 3 + part_name.size() + 1 + 3 + 11 + 3 + 9 + 5;
constexpr size_t lead_in_words = 12; // dummies and the bus-width pattern before the sync word
static_assert(header_size + 4 * lead_in_words == bitstream_sync_offset);

struct Layout {
    size_t frame_data_words;
    size_t trailing_noops;
};

// Frame data fills whole frames; what is left over becomes NOOPs after the desync.
bool layout_of(size_t size, Layout &layout)
{
    size_t fixed =
        bitstream_sync_offset + 4 * (setup_words(0).size() + 1 + startup_words().size() + min_trailing_noops);
    if (size < fixed + 4 * frame_words || (size - bitstream_sync_offset) % 4 != 0)
        return false;
    size_t spare = (size - fixed) / 4;
    layout.frame_data_words = spare / frame_words * frame_words;
    layout.trailing_noops = min_trailing_noops + spare - layout.frame_data_words;
    return layout.frame_data_words <= type2_max_count;
}

bool digits_at(std::string_view s, std::initializer_list<size_t> positions)
{
    for (size_t i : positions)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Follows the configuration stream after the sync word through its packets
// and gives each word as it must be written: the data of a CRC register
// write becomes the CRC of the writes before it.
class StreamCrc {
public:
    // The register the next word is written to; none while a header is due.
    bool in_data(unsigned &reg) const
    {
        reg = reg_;
        return words_left_ != 0;
    }

    uint32_t next(uint32_t word)
    {
        if (words_left_ == 0) {
            const uint32_t type = word >> 29;
            if (type == 1)
                reg_ = (word >> 13) & 0x3FFF;
            if (((word >> 27) & 3) == 2)
                words_left_ = type == 1 ? (word & 0x7FF) : type == 2 ? (word & 0x7FFFFFF) : 0;
            return word;
        }
        --words_left_;
        if (reg_ == config_crc_reg) {
            const uint32_t crc = crc_;
            crc_ = 0;
            return crc;
        }
        crc_ = config_crc_word(crc_, reg_, word);
        if (reg_ == config_cmd_reg && word == config_cmd_rcrc)
            crc_ = 0;
        return word;
    }

private:
    uint32_t crc_ = 0;
    uint32_t reg_ = 0;
    uint32_t words_left_ = 0;
};

// Fills a buffer of the final size, so nothing reallocates while 28 MB are
// written; an image that would not come out at exactly that size is dropped.
class Writer {
public:
    explicit Writer(size_t size) : out_(size) {}
    void byte(uint8_t b)
    {
        if (pos_ < out_.size())
            out_[pos_] = b;
        ++pos_;
    }
    void be16(uint16_t v)
    {
        byte(static_cast<uint8_t>(v >> 8));
        byte(static_cast<uint8_t>(v));
    }
    void be32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            byte(static_cast<uint8_t>(v >> shift));
    }
    void text(std::string_view s)
    {
        for (char c : s)
            byte(static_cast<uint8_t>(c));
    }
    void field(char key, std::string_view s)
    {
        byte(static_cast<uint8_t>(key));
        be16(static_cast<uint16_t>(s.size() + 1));
        text(s);
        byte(0);
    }
    std::vector<uint8_t> take() { return pos_ == out_.size() ? std::move(out_) : std::vector<uint8_t>{}; }

    // A word of the configuration stream after the sync word.
    void stream_word(uint32_t word) { be32(crc_.next(word)); }

private:
    std::vector<uint8_t> out_;
    size_t pos_ = 0;
    StreamCrc crc_;
};

} // namespace

std::string_view invalid_reason(const BitstreamDesc &desc)
{
    if (desc.date.size() != 10 || desc.date[4] != '/' || desc.date[7] != '/' ||
        !digits_at(desc.date, {0, 1, 2, 3, 5, 6, 8, 9}))
        return "the date must read YYYY/MM/DD";
    if (desc.time.size() != 8 || desc.time[2] != ':' || desc.time[5] != ':' ||
        !digits_at(desc.time, {0, 1, 3, 4, 6, 7}))
        return "the time must read HH:MM:SS";
    Layout layout{};
    if (desc.size % 4 != 2)
        return "the size must be 2 more than a multiple of 4";
    if (!layout_of(desc.size, layout))
        return "the size is too small for one frame or too large for one frame-data packet";
    return {};
}

std::vector<uint8_t> make_bitstream(const BitstreamDesc &desc)
{
    Layout layout{};
    if (!invalid_reason(desc).empty() || !layout_of(desc.size, layout))
        return {};
    Writer w(desc.size);
    for (uint8_t b : preamble)
        w.byte(b);
    w.field('a', design_name);
    w.field('b', part_name);
    w.field('c', desc.date);
    w.field('d', desc.time);
    w.byte('e');
    w.be32(static_cast<uint32_t>(desc.size - header_size));

    for (int i = 0; i < 8; ++i)
        w.be32(dummy);
    w.be32(bus_width_sync);
    w.be32(bus_width_detect);
    w.be32(dummy);
    w.be32(dummy);
    const std::vector<uint32_t> setup = setup_words(desc.version);
    w.be32(setup.front()); // the sync word
    for (size_t i = 1; i < setup.size(); ++i)
        w.stream_word(setup[i]);
    w.stream_word(type2_write(static_cast<uint32_t>(layout.frame_data_words)));
    // Sparse ones, as in a real design's frames.
    Prng prng(seed_of("virtex7 frames", desc.version));
    for (size_t i = 0; i < layout.frame_data_words; ++i) {
        uint64_t r = prng.next();
        w.stream_word(static_cast<uint32_t>(r) & static_cast<uint32_t>(r >> 32));
    }
    for (uint32_t word : startup_words())
        w.stream_word(word);
    for (size_t i = 0; i < layout.trailing_noops; ++i)
        w.be32(noop);
    return w.take();
}

bool restamp_bitstream(std::vector<uint8_t> &image, uint32_t version)
{
    const size_t sync = bitstream_sync_offset;
    if (image.size() < sync + 4 || image[sync] != 0xAA || image[sync + 1] != 0x99 ||
        image[sync + 2] != 0x55 || image[sync + 3] != 0x66)
        return false;
    StreamCrc crc;
    for (size_t o = sync + 4; o + 4 <= image.size(); o += 4) {
        uint32_t word = uint32_t{image[o]} << 24 | uint32_t{image[o + 1]} << 16 |
                        uint32_t{image[o + 2]} << 8 | image[o + 3];
        unsigned reg = 0;
        if (crc.in_data(reg) && reg == AXSS)
            word = version;
        const bool desync = crc.in_data(reg) && reg == CMD && word == DESYNC;
        word = crc.next(word);
        for (int k = 0; k < 4; ++k)
            image[o + static_cast<size_t>(k)] = static_cast<uint8_t>(word >> (24 - 8 * k));
        if (desync)
            break;
    }
    return true;
}

} // namespace zorfwgen
