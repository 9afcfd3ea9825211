// zorfw: lists, checks, extracts and packs firmware container files.
#ifndef ZORFW_ZORFW_H
#define ZORFW_ZORFW_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container_format.h"
#include "read_file.h"
#include "usage.h"
#include "vizovi.h"

namespace zorfwtool {

// Exit statuses.
enum status : int {
    ok = 0,
    failed = 1,
    usage = zor::cli::usage_status
};

// The bytes of a container file and its entries.  walk_error is KU_OK when
// every byte belongs to an entry; otherwise it names why the walk stopped
// at stop_offset.
struct container {
    bs_bytes bytes;
    unsigned int size = 0;
    std::vector<bs_container_entry> entries;
    int walk_error = KU_OK;
    size_t stop_offset = 0;
};

// Reads and walks the file; prints why and returns false when it cannot be read.
bool read_container(const char *filename, container &out);
std::string walk_finding(const container &c);

int list_command(const char *filename);
int verify_command(const char *filename);
int extract_command(const char *filename, unsigned int chipid, const char *outname);

// What zorfw pack was given, in command-line order: --board holds for every
// later file; --chip, --version and --type are taken by the next file.
struct pack_arg {
    enum kind {
        board,
        chip,
        version,
        type,
        file
    } what;
    std::string value; // checked by the command line
};
int pack_command(const char *outname, const std::vector<pack_arg> &args);

// major.minor.patch.fix, each 0 to 255, as a version word.
std::optional<uint32_t> version_word(std::string_view text);

int zorfw_main(int argc, const char *const *argv);

} // namespace zorfwtool

#endif
