// zorfw pack OUT --board N --chip ID --version A.B.C.D [--type T] FILE ...
// --board holds for every later file; --chip, --version and --type are
// taken by the next file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "atomic_file.h"
#include "checks.h"
#include "crc32.h"
#include "zorfw.h"

namespace zorfwtool {
namespace {

struct pending_image {
    std::optional<unsigned int> chipid;
    std::optional<uint32_t> version;
    unsigned int type = 0;
};

struct packed_image {
    bs_file_entry header;
    bs_bytes bytes;
};

std::optional<unsigned long> number(const char *text, unsigned long maximum)
{
    char *end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || text[0] == '+' || errno != 0 ||
        value > maximum)
        return std::nullopt;
    return value;
}

// major.minor.patch.fix, each 0 to 255, into a version word.
std::optional<uint32_t> version_word(const char *text)
{
    unsigned int field[4] = {};
    std::string_view rest(text);
    for (int i = 0; i < 4; ++i) {
        size_t dot = i < 3 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3)
            return std::nullopt;
        unsigned int value = 0;
        for (char c : rest.substr(0, dot)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned int>(c - '0');
        }
        if (value > 255)
            return std::nullopt;
        field[i] = value;
        rest.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return field[3] << 24 | field[0] << 16 | field[1] << 8 | field[2];
}

int usage_error(const char *why, const char *arg)
{
    std::fprintf(stderr, "zorfw pack: %s%s%s\n", why, arg ? ": " : "", arg ? arg : "");
    return usage;
}

} // namespace

int pack_command(int argc, char **argv)
{
    if (argc < 1)
        return usage_error("no output file", nullptr);
    const char *outname = argv[0];
    std::optional<unsigned long> board;
    pending_image pending;
    std::vector<packed_image> images;
    unsigned long long total = 0;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        bool takes_value = arg == "--board" || arg == "--chip" || arg == "--version" || arg == "--type";
        if (takes_value && i + 1 >= argc)
            return usage_error("missing value after", argv[i]);
        if (arg == "--board") {
            board = number(argv[++i], bs_devtype_mask);
            if (!board)
                return usage_error("board type must be a number from 0 to 4095", argv[i]);
        } else if (arg == "--chip") {
            auto chip = number(argv[++i], BS_MAX_CHIPS - 1);
            if (!chip)
                return usage_error("chip id must be a number from 0 to 31", argv[i]);
            pending.chipid = static_cast<unsigned int>(*chip);
        } else if (arg == "--version") {
            pending.version = version_word(argv[++i]);
            if (!pending.version)
                return usage_error("version must read A.B.C.D, each 0 to 255", argv[i]);
        } else if (arg == "--type") {
            auto type = number(argv[++i], bs_type_svf);
            if (!type)
                return usage_error("image type must be 0 (programming image) or 1 (SVF)", argv[i]);
            pending.type = static_cast<unsigned int>(*type);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option", argv[i]);
        } else {
            if (!board || !pending.chipid || !pending.version)
                return usage_error("--board, --chip and --version must come before", argv[i]);
            packed_image image{};
            unsigned int size = 0;
            int result = bs_read_file(argv[i], 0, &image.bytes, &size);
            if (result != KU_OK) {
                std::fprintf(stderr, "zorfw pack: cannot read %s: '%s'\n", argv[i],
                             result == KU_ERROR_FILESEEK ? "empty file" : ku_geterrortext(result));
                return failed;
            }
            image.header = bs_file_entry{bs_entry_magic(static_cast<uint32_t>(*board)),
                                         *pending.chipid,
                                         *pending.version,
                                         pending.type,
                                         crc32(image.bytes.get(), size),
                                         size};
            std::vector<std::string> findings = entry_findings(image.header, image.bytes.get());
            if (!findings.empty()) {
                std::fprintf(stderr, "zorfw pack: %s does not fit chip %u:\n", argv[i],
                             *pending.chipid);
                for (const std::string &finding : findings)
                    std::fprintf(stderr, "  %s\n", finding.c_str());
                return failed;
            }
            // The updater reads a container with a 32-bit size.
            total += bs_entry_header_size + size;
            if (total > 0xFFFFFFFFull) {
                std::fprintf(stderr, "zorfw pack: the container would exceed 4 GiB\n");
                return failed;
            }
            images.push_back(std::move(image));
            pending = pending_image{};
        }
    }
    if (images.empty())
        return usage_error("no image files given", nullptr);
    if (pending.chipid || pending.version)
        return usage_error("--chip or --version given after the last file", nullptr);

    bs_atomic_file out;
    int result = out.open(outname);
    for (const packed_image &image : images) {
        unsigned char header[bs_entry_header_size];
        bs_entry_encode(image.header, header);
        if (result == KU_OK)
            result = out.write(header, sizeof(header));
        if (result == KU_OK)
            result = out.write(image.bytes.get(), image.header.datasize);
    }
    if (result == KU_OK)
        result = out.commit();
    if (result != KU_OK) {
        std::fprintf(stderr, "zorfw pack: cannot write %s: '%s'\n", outname, ku_geterrortext(result));
        return failed;
    }
    return ok;
}

} // namespace zorfwtool
