// MachXO2-7000HC JEDEC fuse files as the vendor tools write them: CRLF line
// ends, fields closed by "*", the configuration fuses in the field at
// L0000000, 128 fuses a line, then the user flash in a field of its own.
#include <array>
#include <string>

#include "fwgen.h"
#include "prng.h"

namespace zorfwgen {
namespace {

struct Package {
    unsigned balls;
    std::string_view device;
    std::string_view name;
};

constexpr std::array<Package, 2> packages = {{
    {332, "LCMXO2-7000HC-4BG332C", "CABGA332"},
    {256, "LCMXO2-7000HC-4FTG256C", "FTBGA256"},
}};

constexpr unsigned fuses_per_row = 128;
constexpr unsigned bytes_per_row = fuses_per_row / 8;
constexpr unsigned natural_ufm_rows = 16;
constexpr size_t max_fuses = 9999999; // QF and L addresses have 7 digits
constexpr size_t max_design_name = 64;

const Package *package_of(unsigned balls)
{
    for (const Package &p : packages)
        if (p.balls == balls)
            return &p;
    return nullptr;
}

// Zero-padded to `width` digits in the given base, upper-case hex digits.
std::string digits(size_t value, unsigned base, size_t width)
{
    std::string out;
    do {
        out.insert(out.begin(), "0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value != 0);
    if (out.size() < width)
        out.insert(0, width - out.size(), '0');
    return out;
}

void append_rows(std::string &text, const std::vector<uint8_t> &fuses)
{
    for (size_t i = 0; i < fuses.size(); ++i) {
        for (int bit = 7; bit >= 0; --bit)
            text.push_back((fuses[i] >> bit) & 1 ? '1' : '0');
        if (i % bytes_per_row == bytes_per_row - 1)
            text += "\r\n";
    }
}

uint8_t reversed(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r << 1 | ((b >> i) & 1));
    return r;
}

// JEDEC fuse checksum: fuse 0 is the least significant bit of the first
// byte; our fuse bytes hold the first fuse in bit 7.
unsigned fuse_checksum(const std::vector<uint8_t> &config, const std::vector<uint8_t> &ufm)
{
    unsigned sum = 0;
    for (uint8_t b : config)
        sum += reversed(b);
    for (uint8_t b : ufm)
        sum += reversed(b);
    return sum & 0xFFFFu;
}

std::vector<uint8_t> config_fuses(const JedecDesc &desc)
{
    std::vector<uint8_t> fuses(size_t{desc.rows} * bytes_per_row);
    Prng prng(seed_of("machxo2 " + desc.design + " " + desc.version, desc.package));
    for (uint8_t &b : fuses) {
        uint64_t r = prng.next();
        b = static_cast<uint8_t>(r & (r >> 8));
    }
    uint32_t version = jedec_version_word(desc.version);
    for (int i = 0; i < 4; ++i)
        fuses[static_cast<size_t>(i)] = static_cast<uint8_t>(version >> (24 - 8 * i));
    return fuses;
}

std::vector<uint8_t> ufm_fuses(const JedecDesc &desc, size_t rows)
{
    std::vector<uint8_t> fuses(rows * bytes_per_row);
    Prng prng(seed_of("machxo2 ufm " + desc.design, desc.package));
    for (uint8_t &b : fuses) {
        uint64_t r = prng.next();
        b = static_cast<uint8_t>(r & (r >> 8) & (r >> 16));
    }
    return fuses;
}

// A comment line of exactly `length` bytes (7 or more) that brings the file to its size.
std::string padding_note(size_t length)
{
    if (length == 0)
        return {};
    std::string line = "NOTE";
    if (length > 7) {
        line += ' ';
        line.append(length - 8, '-');
    }
    return line + "*\r\n";
}

std::vector<uint8_t> assemble(const JedecDesc &desc, size_t ufm_rows, size_t pad)
{
    const Package &pkg = *package_of(desc.package);
    std::vector<uint8_t> config = config_fuses(desc);
    std::vector<uint8_t> ufm = ufm_fuses(desc, ufm_rows);
    size_t fuse_count = (desc.rows + ufm_rows) * fuses_per_row;

    std::string text = "\x02";
    text += "NOTE MachXO2 fuse map made by zorfwgen*\r\n";
    text += "NOTE DESIGN NAME: " + desc.design + "*\r\n";
    text += "NOTE DEVICE NAME: " + std::string(pkg.device) + "*\r\n";
    text += "NOTE PACKAGE: " + std::string(pkg.name) + "*\r\n";
    text += "NOTE VERSION: " + desc.version + "*\r\n";
    text += "QP" + digits(pkg.balls, 10, 1) + "*\r\n";
    text += "QF" + digits(fuse_count, 10, 7) + "*\r\n";
    text += "G0*\r\nF0*\r\n";
    text += "L0000000\r\n";
    append_rows(text, config);
    text += "*\r\n";
    text += "NOTE USER FLASH DATA*\r\n";
    text += 'L';
    text += digits(size_t{desc.rows} * fuses_per_row, 10, 7) + "\r\n";
    append_rows(text, ufm);
    text += "*\r\n";
    text += padding_note(pad);
    text += 'C';
    text += digits(fuse_checksum(config, ufm), 16, 4) + "*\r\n";
    text += "\x03";
    size_t sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    text += digits(sum & 0xFFFFu, 16, 4);
    return {text.begin(), text.end()};
}

struct Layout {
    size_t ufm_rows;
    size_t pad;
};

// Without a size: the natural user flash and no padding. With one: user
// flash rows, then a comment line of 7 to 136 bytes for the rest.
bool layout_of(const JedecDesc &desc, Layout &layout)
{
    const size_t row_text = fuses_per_row + 2;
    if (desc.size == 0) {
        layout = {natural_ufm_rows, 0};
    } else {
        size_t bare = assemble(desc, 0, 0).size();
        if (desc.size < bare + row_text + 7)
            return false;
        size_t rest = desc.size - bare;
        layout.ufm_rows = (rest - 7) / row_text;
        layout.pad = rest - layout.ufm_rows * row_text;
    }
    return (desc.rows + layout.ufm_rows) * fuses_per_row <= max_fuses;
}

bool printable_name(std::string_view name)
{
    for (char c : name)
        if (c < 0x20 || c > 0x7E || c == '*')
            return false;
    return !name.empty() && name.size() <= max_design_name;
}

} // namespace

std::string_view invalid_reason(const JedecDesc &desc)
{
    if (desc.version.empty() || desc.version.size() > 4 ||
        desc.version.find_first_not_of("0123456789") != std::string::npos)
        return "the version must be 1 to 4 digits";
    if (!package_of(desc.package))
        return "the package must be 332 or 256";
    if (desc.rows == 0 || size_t{desc.rows} * fuses_per_row > max_fuses)
        return "the row count must be 1 to 78124";
    if (!printable_name(desc.design))
        return "the design name must be 1 to 64 printable characters without '*'";
    Layout layout{};
    if (!layout_of(desc, layout))
        return "the size is too small for the fuse rows, or the fuses exceed 7 digits";
    return {};
}

std::vector<uint8_t> make_jedec(const JedecDesc &desc)
{
    Layout layout{};
    if (!invalid_reason(desc).empty() || !layout_of(desc, layout))
        return {};
    return assemble(desc, layout.ufm_rows, layout.pad);
}

} // namespace zorfwgen
