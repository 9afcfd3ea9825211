/*
 * Judges whether a firmware image may be flashed, gathering every objection as a line of text; an
 * empty list means the image is fit. entry_findings compares the checksum, then the chip number
 * and board, and hands the image to image_findings, which looks up the chip in the Belmar2 table
 * and runs the check that table names. Those checks append to the caller's list and look at
 * structure only: headers, lengths, signatures and row sizes. Nothing is kept between calls, and
 * the caller must supply as many readable bytes as the size it states.
 */
#include "checks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "belmar2_chips.h"
#include "container_format.h"
#include "crc32.h"
#include "vizovi.h"

namespace zorfwtool {
namespace {

using belmar2::image_check;

constexpr size_t cpld_row_bytes = 16;
constexpr size_t eeprom_header_bytes = 4;
constexpr size_t eeprom_entry_bytes = 6;
constexpr unsigned char eeprom_signature = 0x5A;
constexpr std::string_view virtex7_part = "7vx690t";
constexpr unsigned char sync_word[] = {0xAA, 0x99, 0x55, 0x66};
constexpr unsigned char bit_preamble[] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                          0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};

// The attribute makes the compiler check the arguments against the format string. Text beyond 255
// characters is cut, which matters because a part name taken from a .bit file can be far longer
// than the buffer.
__attribute__((format(printf, 1, 2))) std::string format(const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

// A .bit file: the preamble, then fields keyed 'a' to 'd' with a 16-bit
// big-endian length, then 'e' with the 32-bit length of the configuration
// data that follows.
struct bit_header {
    std::string part;
    size_t data_offset = 0;
    uint32_t data_length = 0;
};

// Keeps `at` no greater than `size` throughout, so the unsigned `size - at` cannot wrap. On
// failure `why` holds the reason and `out` may be partly filled, so it is to be used only after
// true.
bool parse_bit_header(const unsigned char *p, size_t size, bit_header &out, std::string &why)
{
    if (size < sizeof(bit_preamble) || std::memcmp(p, bit_preamble, sizeof(bit_preamble)) != 0) {
        why = "not a .bit file (no bitstream header)";
        return false;
    }
    size_t at = sizeof(bit_preamble);
    for (char key = 'a'; key <= 'd'; ++key) {
        if (size - at < 3 || p[at] != static_cast<unsigned char>(key)) {
            why = format("bitstream header: field '%c' missing", key);
            return false;
        }
        // Two length bytes 0x01 0x02 give 1 << 8 | 2 = 258. The three bytes tested above are the
        // key and this length.
        size_t length = size_t{p[at + 1]} << 8 | p[at + 2];
        at += 3;
        if (size - at < length) {
            why = format("bitstream header: field '%c' runs past the end", key);
            return false;
        }
        // The field may end in a NUL inside its length or have none at all; strnlen handles both
        // without reading past the field.
        if (key == 'b')
            out.part.assign(reinterpret_cast<const char *>(p + at),
                            strnlen(reinterpret_cast<const char *>(p + at), length));
        at += length;
    }
    // Five bytes are needed here, the key and a 32-bit length. That also keeps data_offset within
    // the file, so the caller can subtract it from the size.
    if (size - at < 5 || p[at] != 'e') {
        why = "bitstream header: field 'e' missing";
        return false;
    }
    out.data_length =
        uint32_t{p[at + 1]} << 24 | uint32_t{p[at + 2]} << 16 | uint32_t{p[at + 3]} << 8 | p[at + 4];
    out.data_offset = at + 5;
    return true;
}

void bitstream_findings(const unsigned char *p, size_t size, std::vector<std::string> &out)
{
    bit_header header;
    std::string why;
    if (!parse_bit_header(p, size, header, why)) {
        out.push_back(why);
        return;
    }
    // Only the leading characters are compared, so a package or speed suffix after the part number
    // is accepted. A shorter or empty part name counts as different.
    if (header.part.compare(0, virtex7_part.size(), virtex7_part) != 0)
        out.push_back(
            format("bitstream for part %s, not %s", header.part.c_str(), std::string(virtex7_part).c_str()));
    size_t data_size = size - header.data_offset;
    // A wrong length does not end the check: the search below uses the bytes really present, not
    // the announced count.
    if (header.data_length != data_size)
        out.push_back(format("bitstream header announces %u bytes of configuration data, %zu follow",
                             header.data_length, data_size));
    const unsigned char *data = p + header.data_offset;
    // std::search returns the end of the range when nothing matches, so configuration data of zero
    // bytes is reported here too.
    if (std::search(data, data + data_size, std::begin(sync_word), std::end(sync_word)) == data + data_size)
        out.push_back("no sync word AA 99 55 66 in the configuration data");
}

// Only the size is judged, so no image pointer is needed. For example, 48 bytes make three rows
// and pass, while 40 leave a remainder of 8 and are reported.
void cpld_findings(size_t size, std::vector<std::string> &out)
{
    if (size == 0)
        out.push_back("empty CPLD image");
    else if (size % cpld_row_bytes != 0)
        out.push_back(
            format("CPLD image of %zu bytes is not a whole number of %zu-byte rows", size, cpld_row_bytes));
}

void eeprom_findings(const unsigned char *p, size_t size, std::vector<std::string> &out)
{
    // Must come first, since the signature and the count are read from these four bytes.
    if (size < eeprom_header_bytes) {
        out.push_back(format("EEPROM image of %zu bytes is shorter than its header", size));
        return;
    }
    if (p[0] != eeprom_signature)
        out.push_back(format("EEPROM image starts with 0x%02X, not the signature 0x5A", p[0]));
    // The count is little-endian and leaves out the header: bytes 0x0C 0x00 mean 12, so the image
    // must be 16 bytes long and holds two entries.
    size_t count = size_t{p[2]} | size_t{p[3]} << 8;
    size_t follows = size - eeprom_header_bytes;
    if (count != follows)
        out.push_back(format("EEPROM byte count %zu does not match the %zu bytes that follow "
                             "its header",
                             count, follows));
    else if (count % eeprom_entry_bytes != 0)
        out.push_back(format("EEPROM byte count %zu is not a whole number of %zu-byte entries", count,
                             eeprom_entry_bytes));
}

} // namespace

std::vector<std::string> image_findings(unsigned int chipid, unsigned int type, const unsigned char *image,
                                        size_t size)
{
    std::vector<std::string> out;
    // Guards the table lookup below, which uses chipid as an index.
    if (chipid >= belmar2::chip_count) {
        out.push_back(format("the Belmar2 has no chip %u", chipid));
        return out;
    }
    image_check check = belmar2::chips[chipid].check;
    // Comes before the type tests, so a chip without a check is refused whatever type the entry
    // states.
    if (check == image_check::none) {
        out.push_back(format("chip %u is not programmed by the updater", chipid));
        return out;
    }
    if (type == bs_type_svf) {
        out.push_back("SVF image: the Belmar2 chips take programming images only");
        return out;
    }
    // Any type other than programming ends here, so the checks below never see one; SVF was
    // answered above with its own message.
    if (type != bs_type_program) {
        out.push_back(format("image type %u is not valid", type));
        return out;
    }
    switch (check) {
    case image_check::bitstream:
        bitstream_findings(image, size, out);
        break;
    case image_check::cpld_rows:
        cpld_findings(size, out);
        break;
    case image_check::eeprom:
        eeprom_findings(image, size, out);
        break;
    // Cannot be reached, because this value returned earlier; it is listed so that the switch
    // names it.
    case image_check::none:
        break;
    }
    return out;
}

std::vector<std::string> entry_findings(const bs_file_entry &header, const unsigned char *image)
{
    std::vector<std::string> out;
    uint32_t checksum = crc32(image, header.datasize);
    // A bad checksum does not return, so the findings on chip, board and image are still collected
    // for the same report.
    if (checksum != header.checksum)
        out.push_back(format("checksum 0x%08X does not match the image (0x%08X)", header.checksum, checksum));
    int devtype = bs_entry_devtype(header.magic);
    if (header.chipid >= BS_MAX_CHIPS) {
        out.push_back(format("chip id %u is out of range (0 to 31)", header.chipid));
        return out;
    }
    // The chip table describes the Belmar2 alone, so judging another board's image by it would
    // give meaningless findings.
    if (devtype != belmar2::device_type) {
        out.push_back(format("board type %d (%s): the updater has no setup for it", devtype,
                             board_name(devtype).c_str()));
        return out;
    }
    for (std::string &finding : image_findings(header.chipid, header.type, image, header.datasize))
        out.push_back(std::move(finding));
    return out;
}

std::string chip_description(const bs_file_entry &header, const unsigned char *image)
{
    // Both tests are needed before the table is indexed, because listings call this for entries
    // that may have failed the checks.
    if (bs_entry_devtype(header.magic) != belmar2::device_type || header.chipid >= belmar2::chip_count)
        return "-";
    // Zeroed so that the result is an empty string if no description gets written.
    char description[256] = {};
    belmar2::container_description(belmar2::chips[header.chipid], image, header.datasize, description,
                                   sizeof description);
    return description;
}

std::string board_name(int devtype)
{
    return devtype == BS_ANY_BOARD ? "any board" : ku_support_devtype2string(devtype);
}

} // namespace zorfwtool
