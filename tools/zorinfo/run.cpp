// Command line of zorinfo.
#include "command_line.h"
#include "zorinfo.h"

namespace zorinfo {

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    CLI::App zorinfo{"Lists every board with its device type, serial number,\n"
                     "hardware version and the versions of its modules.",
                     "zorinfo"};
    zor::cli::setup(zorinfo);
    bool json = false;
    zorinfo.add_flag("--json", json, "print the listing as JSON");
    if (std::optional<int> status = zor::cli::parse(zorinfo, argc, argv, out, err))
        return *status;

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
