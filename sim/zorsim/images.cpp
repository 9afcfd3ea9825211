/*
 * Turns the text given for a chip into the bytes to load. make_load deals with "blank" and with
 * images already made in this run, and leaves the rest to make_bytes, which tries a built-in
 * image, then a version number to generate from, then a file. CPLD images are reduced from JEDEC
 * to plain rows on the way, while the other chips take their bytes as they are. The images made
 * are kept in a static list without a lock, so calls must not overlap.
 */
#include "images.h"

#include <fstream>
#include <iterator>

#include "belmar2/preload.h"
#include "fwgen.h"

namespace zorsim::tool {

namespace {

struct CpldDesign {
    Chip chip;
    unsigned package;
    unsigned rows;
    const char *design;
    const char *builtin; // file of the built-in image, or null
};

// The designs of the CPLDs that generated images follow.
constexpr CpldDesign cpld_designs[] = {
    {Chip::cpld_main, 332, 6929, "ironwood", "ironwood_288.jed"},
    {Chip::cpld_ral, 332, 6929, "ral", nullptr},
    {Chip::cpld_sdi3g, 256, 6869, "sdi3g", "sdi3g_129.jed"},
};

// Null means that the chip is not a CPLD; make_bytes uses this to tell the two kinds of chip
// apart.
const CpldDesign *cpld_design(Chip chip)
{
    for (const CpldDesign &d : cpld_designs) {
        if (d.chip == chip)
            return &d;
    }
    return nullptr;
}

// One to four digits, the form of a CPLD version. "287" qualifies; "12345" and "2.5" do not and go
// on to be tried as a file.
bool is_digits(std::string_view s)
{
    if (s.empty() || s.size() > 4)
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string cpld_rows(const std::vector<uint8_t> &jedec, const std::string &what, std::vector<uint8_t> &out)
{
    if (!belmar2::jedec_rows(jedec, out))
        return what + ": no JEDEC fuse field";
    return {};
}

std::string make_bytes(Chip chip, std::string_view value, const ImageOptions &options,
                       std::vector<uint8_t> &out, std::string &what);

} // namespace

// Opened at the end so that tellg gives the size, then rewound for the read. An empty file
// succeeds with no bytes, so callers that need content must check for it.
bool read_file(const std::string &path, std::vector<uint8_t> &bytes, std::string *error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    return true;
}

// Images are made once per run (the FPGA's is 28 MB) and shared.
std::string make_load(Chip chip, std::string_view value, const ImageOptions &options, ChipLoad &out)
{
    // The description is kept with the image because make_bytes may replace the given text, for
    // example "287" by "version 287".
    struct Made {
        std::string key;
        Image image;
        std::string what;
    };
    static std::vector<Made> made;
    out = ChipLoad{};
    out.what = std::string(value);
    // No bytes are set in this case, so users of a ChipLoad must test blank before they follow the
    // pointer.
    if (value == "blank") {
        out.blank = true;
        return {};
    }
    // Holds everything the result depends on, so boards with different switch revisions do not
    // share an EEPROM image. For chip value 0, revision 0xCA and the default size, "builtin" gives
    // "0/202/0/builtin". A file is found again by its path and not read twice.
    std::string key = std::to_string(static_cast<int>(chip)) + "/" + std::to_string(options.plx_revision) +
                      "/" + std::to_string(options.fpga_size) + "/" + std::string(value);
    for (const Made &m : made) {
        if (m.key == key) {
            out.bytes = m.image;
            out.what = m.what;
            return {};
        }
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string err = make_bytes(chip, value, options, *bytes, out.what);
    // Returns before the list is extended, so a failed image is not remembered.
    if (!err.empty())
        return err;
    out.bytes = bytes;
    made.push_back({key, out.bytes, out.what});
    return {};
}

namespace {

// The order of the attempts matters: a text that reads as a keyword or a version is not looked up
// as a file.
std::string make_bytes(Chip chip, std::string_view value, const ImageOptions &options,
                       std::vector<uint8_t> &out, std::string &what)
{
    const CpldDesign *design = cpld_design(chip);
    if (value == "builtin") {
        switch (chip) {
        case Chip::fpga:
            out = zorfwgen::make_builtin("ic1_top_2_6_22_1.bit");
            return {};
        case Chip::eeprom:
            out =
                zorfwgen::make_builtin(options.plx_revision == 0xCA ? "plx_2_2_0_1.bin" : "plx_1_4_3_1.bin");
            return {};
        default:
            // Only CPLD chips get here, and each has a row in cpld_designs, so design is not null.
            // A new Chip value needs either its own case or a row.
            if (design->builtin == nullptr)
                return "there is no built-in image for the RAL CPLD";
            return cpld_rows(zorfwgen::make_builtin(design->builtin), design->builtin, out);
        }
    }

    uint32_t word = 0;
    // A file whose name is only digits is therefore taken as a version; "./287" reaches the file
    // instead.
    if (design != nullptr && is_digits(value)) {
        zorfwgen::JedecDesc d;
        d.version = std::string(value);
        d.package = design->package;
        d.rows = design->rows;
        d.design = design->design;
        what = "version " + std::string(value);
        return cpld_rows(zorfwgen::make_jedec(d), what, out);
    }
    if (design == nullptr && zorfwgen::parse_version(value, word)) {
        what = "version " + std::string(value);
        if (chip == Chip::fpga) {
            zorfwgen::BitstreamDesc d;
            d.version = word;
            // Zero leaves the generator's own default size in place.
            if (options.fpga_size != 0)
                d.size = options.fpga_size;
            // Asked before generating, so an impossible version or size comes back as an error
            // text.
            if (std::string_view why = zorfwgen::invalid_reason(d); !why.empty())
                return "FPGA image of " + what + ": " + std::string(why);
            out = zorfwgen::make_bitstream(d);
        } else {
            zorfwgen::PlxDesc d;
            d.version = word;
            d.count = options.plx_revision == 0xCA ? 66 : 1284;
            out = zorfwgen::make_plx(d);
        }
        return {};
    }

    std::string error;
    std::vector<uint8_t> file;
    if (!read_file(std::string(value), file, &error))
        return error + " (neither a version, 'builtin', 'blank' nor a readable image)";
    if (design != nullptr) {
        // A JEDEC file is converted straight into out. Anything else must already be raw rows of
        // 16 bytes: 32 bytes pass as two rows, while 40 bytes or an empty file are refused.
        if (belmar2::jedec_rows(file, out))
            return {};
        if (file.empty() || file.size() % 16 != 0)
            return std::string(value) + ": neither a JEDEC file nor rows of 16 bytes";
    }
    out = std::move(file);
    return {};
}

} // namespace
} // namespace zorsim::tool
