// zorfw: lists, checks, extracts and packs firmware container files.
#ifndef ZORFW_ZORFW_H
#define ZORFW_ZORFW_H

#include <string>
#include <vector>

#include "container_format.h"
#include "read_file.h"
#include "vizovi.h"

namespace zorfwtool {

// Exit statuses.
enum status : int { ok = 0, failed = 1, usage = 2 };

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
int extract_command(const char *filename, const char *chipid, const char *outname);
int pack_command(int argc, char **argv); // argv[0] is the output file

int zorfw_main(int argc, char **argv);

} // namespace zorfwtool

#endif
