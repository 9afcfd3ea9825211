// Command line of zorinfo.
#include <cstring>

#include "zorinfo.h"

namespace zorinfo {
namespace {

constexpr const char *usage =
    "Usage: zorinfo [--json] [--check [--container FILE]]\n"
    "Lists every board with its device type, serial number,\n"
    "hardware version and the versions of its modules.\n"
    "  --json             print the listing as JSON\n"
    "  --check            show what the updater would write to each chip, writing nothing\n"
    "  --container FILE   with --check: compare with the images of this container\n"
    "  --help             print this text\n";

// Exit statuses of --check.
enum : int { check_current = 0, check_failed = 1, check_work = 3, check_no_board = 4 };

int check_status(const std::vector<BoardCheck> &boards)
{
    bool work = false;
    for (const BoardCheck &b : boards) {
        if (b.failure)
            return check_failed;
        for (const ChipCheck &c : b.chips) {
            if (c.failed)
                return check_failed;
            work = work || c.work;
        }
    }
    if (boards.empty())
        return check_no_board;
    return work ? check_work : check_current;
}

int run_check(const char *container, bool json, std::FILE *out, std::FILE *err)
{
    std::vector<BoardCheck> boards;
    if (std::optional<Failure> failure = check_boards(container, boards)) {
        std::fprintf(err, "zorinfo: ");
        print_failure(err, "", *failure);
        return check_failed;
    }
    if (json)
        print_check_json(out, boards);
    else
        print_check_text(out, boards);
    return check_status(boards);
}

} // namespace

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    bool json = false;
    bool check = false;
    const char *container = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--container") == 0 && i + 1 < argc) {
            container = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, out);
            return 0;
        } else {
            std::fprintf(err, "zorinfo: unknown argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    if (container && !check) {
        std::fprintf(err, "zorinfo: --container needs --check\n%s", usage);
        return 2;
    }
    if (check)
        return run_check(container, json, out, err);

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
