// Command line of zorinfo.
#include <cstring>

#include "zorinfo.h"

namespace zorinfo {
namespace {

constexpr const char *usage = "Usage: zorinfo [--json]\n"
                              "Lists every board with its device type, serial number,\n"
                              "hardware version and the versions of its modules.\n"
                              "  --json   print the listing as JSON\n"
                              "  --help   print this text\n";

} // namespace

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, out);
            return 0;
        } else {
            std::fprintf(err, "zorinfo: unknown argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }

    const std::vector<Board> boards = list_boards();
    if (json)
        print_json(out, boards);
    else
        print_text(out, boards);
    for (const Board &b : boards)
        if (b.failure)
            return 1;
    return 0;
}

} // namespace zorinfo
