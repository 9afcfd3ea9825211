/*
 * Parses bitstream, JEDEC and PLX images into plain structures for the checks to compare. Each
 * reader goes through the bytes from front to back, testing bounds before it reads, and returns at
 * the first problem with a reason in the error field; an empty error means that the parse went
 * through. For bitstreams the header, the sync word, the date and the packets are read by separate
 * functions, and the packet walk finds the sync word itself. Checksums are stored both as declared
 * and as computed, and comparing them is left to the caller.
 */
#include "image_readers.h"

#include <cstdint>
#include <string_view>

namespace {

// The caller must make sure that four bytes exist from this offset on.
uint32_t be32(Bytes b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Accepts exactly four digits with capital letters only: "00FF" gives 255, "00ff" is refused. The
// value is meaningful only when the result is true.
bool hex4(std::string_view s, unsigned &value)
{
    if (s.size() != 4)
        return false;
    value = 0;
    for (char c : s) {
        // 16 is no hex digit, so it marks a character that is not allowed.
        unsigned d = c >= '0' && c <= '9'   ? unsigned(c - '0')
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 16;
        if (d == 16)
            return false;
        value = value * 16 + d;
    }
    return true;
}

bool decimal(std::string_view s, size_t &value)
{
    if (s.empty())
        return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + size_t(c - '0');
    }
    return true;
}

// The exact length matters: a "*" or an L line ends the run of rows because it fails this test.
bool fuse_line(const std::string &line)
{
    return line.size() == 128 && line.find_first_not_of("01") == std::string::npos;
}

} // namespace

// Fields a to d are a letter, a two-byte length with the high byte first, and text ending in a NUL
// that the length includes. Field e has a four-byte length, and the configuration data follows it.
BitHeader read_bit_header(Bytes image)
{
    static constexpr uint8_t preamble[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                             0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    BitHeader h;
    // The comma expression stores the reason and then returns the whole structure; the other
    // readers leave early in the same way.
    if (image.size() < sizeof preamble || !std::equal(preamble, preamble + 13, image.begin()))
        return h.error = "no preamble", h;
    size_t p = sizeof preamble;
    std::string *fields[] = {&h.design, &h.part, &h.date, &h.time};
    for (int i = 0; i < 4; ++i) {
        if (p + 3 > image.size() || image[p] != 'a' + i)
            return h.error = std::string("no field ") + char('a' + i), h;
        size_t len = size_t{image[p + 1]} << 8 | image[p + 2];
        p += 3;
        // The zero test comes first because the last test would otherwise look at the byte before
        // the text.
        if (len == 0 || p + len > image.size() || image[p + len - 1] != 0)
            return h.error = "bad field length", h;
        // One less than the length leaves out the closing NUL.
        fields[i]->assign(reinterpret_cast<const char *>(&image[p]), len - 1);
        p += len;
    }
    if (p + 5 > image.size() || image[p] != 'e')
        return h.error = "no field e", h;
    // The length is recorded as declared; whether it reaches the end of the image is for the
    // caller to compare.
    h.data_length = be32(image, p + 1);
    h.data_offset = p + 5;
    return h;
}

size_t find_sync(Bytes image)
{
    // The search moves by single bytes because the header's texts can put the sync word at an
    // offset that is not a multiple of four.
    for (size_t i = 0; i + 4 <= image.size(); ++i)
        if (be32(image, i) == 0xAA995566)
            return i;
    return SIZE_MAX;
}

// Looks for the first date with its slashes at places 4 and 7, starting within the first 256
// bytes. "2016/09/05" becomes 20160905, and 0 means that none was found.
unsigned scan_date(Bytes p)
{
    for (size_t i = 0; i < 256 && i + 9 < p.size(); ++i) {
        if (p[i + 4] != '/' || p[i + 7] != '/')
            continue;
        unsigned v = 0;
        for (size_t k : {0, 1, 2, 3, 5, 6, 8, 9})
            v = v * 10 + unsigned(p[i + k] - '0');
        return v;
    }
    return 0;
}

PacketWalk walk_packets(Bytes image)
{
    PacketWalk w;
    size_t sync = find_sync(image);
    if (sync == SIZE_MAX)
        return w.error = "no sync word", w;
    // Whole words from here on mean that the walk, which moves four bytes at a time, cannot read
    // past the end.
    if ((image.size() - sync) % 4 != 0)
        return w.error = "the stream after the sync word is not whole words", w;
    unsigned last_reg = ~0u;
    for (size_t p = sync + 4; p < image.size();) {
        uint32_t h = be32(image, p);
        p += 4;
        // The top three bits are the packet type and the next two the operation. Type 1 also has a
        // register and an 11-bit count, while type 2 has only a 27-bit count.
        unsigned type = h >> 29, op = (h >> 27) & 3;
        size_t count;
        unsigned reg;
        if (type == 1) {
            reg = (h >> 13) & 0x3FFF;
            count = h & 0x7FF;
            last_reg = reg;
        } else if (type == 2) {
            // A type-2 packet names no register, so it writes to the one from the type-1 header
            // before it.
            reg = last_reg;
            count = h & 0x7FFFFFF;
        } else {
            return w.error = "packet of type " + std::to_string(type), w;
        }
        if (w.desync && h != 0x20000000)
            return w.error = "a packet other than NOOP after the desync", w;
        // This must come before the operation test: a NOOP, 0x20000000, has operation 0 and would
        // be refused there as not a write.
        if (type == 1 && count == 0)
            continue; // a NOOP, or the header that a type-2 packet's count follows
        if (op != 2)
            return w.error = "not a write", w;
        // Dividing the bytes left by four avoids multiplying a large count.
        if (count > (image.size() - p) / 4)
            return w.error = "a packet runs past the end", w;
        if (type == 2 && reg != 2)
            return w.error = "type-2 data for a register other than FDRI", w;
        for (size_t i = 0; i < count; ++i, p += 4) {
            uint32_t v = be32(image, p);
            // Register 2 takes the frame data, 13 the AXSS version word and 12 the device code.
            // The value 13 written to register 4 is the desync command, after which only NOOPs may
            // follow.
            if (reg == 2) {
                ++w.frame_words;
                w.frame_zero_words += v == 0;
                w.frame_ones_words += v == 0xFFFFFFFF;
            } else if (reg == 13) {
                ++w.axss_writes;
                w.axss = v;
            } else if (reg == 12) {
                w.idcode = v;
            } else if (reg == 4 && v == 13) {
                w.desync = true;
            }
        }
    }
    if (!w.desync)
        w.error = "no desync";
    return w;
}

Jedec read_jedec(Bytes image)
{
    Jedec j;
    // Six characters are the least possible: STX, ETX and four checksum digits. ETX is therefore
    // fifth from the end.
    if (image.size() < 6 || image[0] != 0x02 || image[image.size() - 5] != 0x03)
        return j.error = "no STX first or no ETX before the last 4 characters", j;
    std::string_view text(reinterpret_cast<const char *>(image.data()), image.size());
    // The sum runs from STX through ETX, both included, and leaves out the four digits that
    // declare it.
    for (size_t i = 0; i + 4 < image.size(); ++i)
        j.computed_transmission += image[i];
    j.computed_transmission &= 0xFFFF;
    if (!hex4(text.substr(text.size() - 4), j.declared_transmission))
        return j.error = "no transmission checksum", j;

    std::vector<std::string> lines;
    // Cutting six characters removes STX at the front and ETX with the checksum at the back.
    std::string_view body = text.substr(1, text.size() - 6);
    j.crlf_only = true;
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find('\n', start);
        // A line feed at the very start of a line is refused before the byte in front of it is
        // looked at.
        if (end == std::string_view::npos || end == start || body[end - 1] != '\r')
            return j.crlf_only = false, j.error = "a line without CRLF", j;
        lines.emplace_back(body.substr(start, end - 1 - start));
        start = end + 1;
    }
    std::vector<uint8_t> fuses; // one entry per fuse, F0 default
    size_t i = 0;
    // Starts with i on the L line, collects the rows below it and leaves i on the closing "*", so
    // that the main loop's own step moves on to the next field. The fuses are also copied to their
    // address for the checksum, and gaps stay 0.
    auto field = [&](std::vector<std::string> &rows, size_t address) {
        for (++i; i < lines.size() && fuse_line(lines[i]); ++i)
            rows.push_back(lines[i]);
        if (i == lines.size() || lines[i] != "*")
            return false;
        if (fuses.size() < address + 128 * rows.size())
            fuses.resize(address + 128 * rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t f = 0; f < 128; ++f)
                fuses[address + 128 * r + f] = rows[r][f] == '1';
        return true;
    };
    size_t value = 0;
    for (; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (l.rfind("NOTE", 0) == 0) {
            j.notes.push_back(l);
        } else if (l.rfind("QF", 0) == 0 && decimal(std::string_view(l).substr(2, l.size() - 3), value)) {
            j.qf = unsigned(value);
        } else if (l.rfind("QP", 0) == 0 && decimal(std::string_view(l).substr(2, l.size() - 3), value)) {
            j.qp = unsigned(value);
        } else if (l == "L0000000") {
            // This must stand before the general L case, which would match the same line. A second
            // field at address 0 is refused once rows have been read.
            if (!j.fuse_rows.empty() || !field(j.fuse_rows, 0))
                return j.error = "the first fuse field is not closed by *", j;
        } else if (l.size() == 8 && l[0] == 'L' && decimal(std::string_view(l).substr(1), value)) {
            j.ufm_address = value;
            if (!field(j.ufm_rows, value))
                return j.error = "the second fuse field is not closed by *", j;
        } else if (l.size() == 6 && l[0] == 'C' && l[5] == '*') {
            if (!hex4(std::string_view(l).substr(1, 4), j.declared_c))
                return j.error = "bad C field", j;
        } else if (l != "G0*" && l != "F0*") {
            // An empty line also ends here, since no branch accepts it.
            return j.error = "unexpected line: " + l.substr(0, 40), j;
        }
    }
    if (fuses.size() < j.qf)
        fuses.resize(j.qf);
    // Fuse 10, for example, is bit 2 of byte 1 and adds 4.
    for (size_t f = 0; f < fuses.size(); ++f)
        j.computed_c += unsigned(fuses[f]) << (f % 8); // fuse 0 is the LSB of byte 0
    j.computed_c &= 0xFFFF;
    return j;
}

// Packs only the configuration rows, 16 bytes each, with the first fuse as the highest bit. That
// is the reverse of the checksum's order: "00000010" gives 2 here but adds 64 there.
std::vector<uint8_t> packed_fuses(const Jedec &jedec)
{
    std::vector<uint8_t> out;
    for (const std::string &row : jedec.fuse_rows)
        for (size_t b = 0; b < 128; b += 8) {
            uint8_t v = 0;
            for (size_t k = 0; k < 8; ++k)
                v = uint8_t(v << 1 | (row[b + k] == '1'));
            out.push_back(v);
        }
    return out;
}

PlxImage read_plx(Bytes image)
{
    PlxImage x;
    if (image.size() < 4 || image[0] != 0x5A)
        return x.error = "no 0x5A signature", x;
    x.format = image[1];
    // The count is stored low byte first and gives the bytes after the four-byte header.
    x.count = unsigned(image[2]) | unsigned(image[3]) << 8;
    // An image of 1288 bytes must declare 1284, which is 214 entries of six bytes.
    if (x.count != image.size() - 4 || x.count % 6 != 0)
        return x.error = "the count does not describe whole entries up to the end", x;
    // An entry is a two-byte register address and a four-byte value, both low byte first.
    for (size_t p = 4; p + 6 <= image.size(); p += 6)
        x.entries.push_back({uint16_t(image[p] | image[p + 1] << 8),
                             uint32_t(image[p + 2]) | uint32_t(image[p + 3]) << 8 |
                                 uint32_t(image[p + 4]) << 16 | uint32_t(image[p + 5]) << 24});
    return x;
}
