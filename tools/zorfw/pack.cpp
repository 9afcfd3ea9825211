// zorfw pack OUT --board N --chip ID --version A.B.C.D [--type T] FILE ...
// --board holds for every later file; --chip, --version and --type are
// taken by the next file.
#include <cstdio>
#include <optional>
#include <string_view>

#include "atomic_file.h"
#include "checks.h"
#include "crc32.h"
#include "usage.h"
#include "zorfw.h"

namespace zorfwtool {
namespace {

// Options gathered for the next file. The optionals tell "not given" from a given 0, which is a
// usable chip number; the type simply falls back to 0.
struct pending_image {
    std::optional<unsigned int> chipid;
    std::optional<uint32_t> version;
    unsigned int type = 0;
};

// Keeps a checked image in memory with its header until all arguments have been processed.
struct packed_image {
    bs_file_entry header;
    bs_bytes bytes;
};

int usage_error(const std::string &why) { return zor::cli::usage_error("zorfw pack", why, stderr); }

} // namespace

// major.minor.patch.fix, each 0 to 255, into a version word.
std::optional<uint32_t> version_word(std::string_view text)
{
    unsigned int field[4] = {};
    std::string_view rest(text);
    for (int i = 0; i < 4; ++i) {
        // The last field takes all the remaining text. In "1.2.3.4.5" it is "4.5", which passes
        // the length test but fails on the dot in the digit loop.
        size_t dot = i < 3 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3)
            return std::nullopt;
        unsigned int value = 0;
        for (char c : rest.substr(0, dot)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned int>(c - '0');
        }
        // At most three digits were read, so the value is 999 at most and cannot have overflowed
        // before this test.
        if (value > 255)
            return std::nullopt;
        field[i] = value;
        // The last field has no dot after it, and removing one character more than the view holds
        // would be undefined.
        rest.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return field[3] << 24 | field[0] << 16 | field[1] << 8 | field[2];
}

// Works in two passes: every file is read and checked first, and the output is opened only when
// all of them are accepted, so a refused image leaves no write begun.
int pack_command(const char *outname, const std::vector<pack_arg> &args)
{
    std::optional<uint64_t> board;
    pending_image pending;
    std::vector<packed_image> images;
    unsigned long long total = 0;

    // The command line has checked every value.
    for (const pack_arg &arg : args) {
        // Tried on every argument, file names and versions included; the result is used only in
        // the branches that expect a number.
        std::optional<uint64_t> number = zor::cli::decimal(arg.value);
        if (arg.what == pack_arg::board) {
            board = number;
        } else if (arg.what == pack_arg::chip) {
            pending.chipid = static_cast<unsigned int>(number.value_or(0));
        } else if (arg.what == pack_arg::version) {
            pending.version = version_word(arg.value);
        } else if (arg.what == pack_arg::type) {
            pending.type = static_cast<unsigned int>(number.value_or(0));
        } else {
            const char *file = arg.value.c_str();
            if (!board || !pending.chipid || !pending.version)
                return usage_error("--board, --chip and --version must come before: " + arg.value);
            packed_image image{};
            unsigned int size = 0;
            int result = bs_read_file(file, 0, &image.bytes, &size);
            if (result != KU_OK) {
                std::fprintf(stderr, "zorfw pack: cannot read %s: '%s'\n", file,
                             result == KU_ERROR_FILESEEK ? "empty file" : ku_geterrortext(result));
                return failed;
            }
            // The checksum is computed from the bytes just read, so the checksum test in
            // entry_findings passes and what remains to be judged is the chip, the board and the
            // image.
            image.header = bs_file_entry{bs_entry_magic(static_cast<uint32_t>(*board)),
                                         *pending.chipid,
                                         *pending.version,
                                         pending.type,
                                         crc32(image.bytes.get(), size),
                                         size};
            std::vector<std::string> findings = entry_findings(image.header, image.bytes.get());
            if (!findings.empty()) {
                std::fprintf(stderr, "zorfw pack: %s does not fit chip %u:\n", file, *pending.chipid);
                for (const std::string &finding : findings)
                    std::fprintf(stderr, "  %s\n", finding.c_str());
                return failed;
            }
            // The updater reads a container with a 32-bit size.
            total += bs_entry_header_size + size;
            // The sum is kept in 64 bits and tested after each file, so it passes the 32-bit limit
            // visibly instead of wrapping round.
            if (total > 0xFFFFFFFFull) {
                std::fprintf(stderr, "zorfw pack: the container would exceed 4 GiB\n");
                return failed;
            }
            images.push_back(std::move(image));
            // Makes each file need its own --chip and --version; only the board carries over.
            pending = pending_image{};
        }
    }
    if (images.empty())
        return usage_error("no image files given");
    // Each file clears these, so a value still set here was given after the last file and would
    // otherwise be ignored silently.
    if (pending.chipid || pending.version)
        return usage_error("--chip or --version given after the last file");

    bs_atomic_file out;
    int result = out.open(outname);
    // After an error the loop still runs, but the tests on `result` skip every further write, so
    // the first error is the one reported.
    for (const packed_image &image : images) {
        unsigned char header[bs_entry_header_size];
        // Each header is written directly before its image with no padding, matching the sizes
        // added to the total above.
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
