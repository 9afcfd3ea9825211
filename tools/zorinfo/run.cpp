// Command line of zorinfo.
#include "command_line.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

// Exit statuses of --check.
enum : int {
    // The values skip 2, which is the status of a usage error, so a script can tell the cases
    // apart.
    check_current = 0,
    check_failed = 1,
    check_work = 3,
    check_no_board = 4
};

// A failure outranks pending work: it returns at once, while work is merely remembered. With a
// chip to write on card 0 and a failed open on card 1 the result is 1, not 3.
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
    // Without this test an empty vector would pass both loops and count as up to date.
    if (boards.empty())
        return check_no_board;
    return work ? check_work : check_current;
}

// A null container selects the built-in images. If the image set cannot be prepared, the message
// goes to err and nothing is written to out, so JSON output is never mixed with it.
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
    // Boards that failed have been printed by now; the status sums them up.
    return check_status(boards);
}

} // namespace

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    CLI::App zorinfo{"Lists every board with its device type, serial number,\n"
                     "hardware version and the versions of its modules.",
                     "zorinfo"};
    zor::cli::setup(zorinfo);
    bool json = false;
    bool check = false;
    std::string container;
    zorinfo.add_flag("--json", json, "print the listing as JSON");
    zorinfo.add_flag("--check", check, "show what the updater would write to each chip, writing nothing");
    CLI::Option *from = zorinfo.add_option("--container", container,
                                           "with --check: compare with the images of this container");
    from->type_name("FILE");
    if (std::optional<int> status = zor::cli::parse(zorinfo, argc, argv, out, err))
        return *status;
    // count() tells whether the option was given at all, so even an empty file name without
    // --check is refused.
    if (from->count() > 0 && !check)
        return zor::cli::usage_error("zorinfo", "--container needs --check", err);
    // The pointer stays valid through the call, as container lives until run returns.
    if (check)
        return run_check(from->count() > 0 ? container.c_str() : nullptr, json, out, err);

    const std::vector<Board> boards = list_boards();
    if (json)
        print_json(out, boards);
    else
        print_text(out, boards);
    // Checked after printing, so one bad board does not hide the others. Finding no boards gives 0
    // here, whereas --check has a status of its own for that.
    for (const Board &b : boards)
        if (b.failure)
            return 1;
    return 0;
}

} // namespace zorinfo
