// zorsim: virtual Belmar2 boards for rehearsing firmware updates.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "tool.h"

namespace zorsim::tool {

// Parses the command line and turns it into a single call of a zorsim command, whose result
// becomes the exit status. zorsim_main first cuts the line at the first --, keeping what follows
// for run, then lets CLI11 parse the rest into local variables that the subcommands share, and
// last dispatches on the subcommand that was parsed. The cut has to come before the parse, or
// options of the started program would be taken for zorsim's own. fail and usage print a reason on
// standard error and return the matching status, so a caller can report and leave in one
// statement.
int fail(const std::string &text)
{
    std::fprintf(stderr, "zorsim: %s\n", text.c_str());
    return failed;
}

int usage(std::string_view command, const std::string &text)
{
    return zor::cli::usage_error("zorsim " + std::string(command), text, stderr);
}

namespace {

int zorsim_main(int argc, char **argv)
{
    // What follows the first -- is the program that run starts, whatever
    // options it has; the command line proper ends before it.
    std::vector<const char *> line(argv, argv + argc);
    // The search starts behind the program's own name. For "zorsim run d -- ls -l" the line
    // becomes zorsim, run, d and the program becomes ls, -l; a second -- would stay in the
    // program.
    auto dashes =
        std::find_if(line.begin() + 1, line.end(), [](const char *a) { return std::string_view(a) == "--"; });
    // Copied before the erase below, which removes these elements and invalidates dashes. Without
    // a -- the program stays empty, and run answers that with a usage error.
    std::vector<std::string> program(dashes == line.end() ? dashes : dashes + 1, line.end());
    bool has_dashes = dashes != line.end();
    line.erase(dashes, line.end());
    // Only a lone "help" is rewritten; with more words on the line it goes to the parser as it
    // stands.
    if (line.size() == 2 && std::string_view(line[1]) == "help")
        line[1] = "--help";

    CLI::App zorsim{"Makes, shows and changes directories of virtual Belmar2 boards, and runs programs "
                    "against them.",
                    "zorsim"};
    zor::cli::setup(zorsim);
    // Exactly one subcommand is accepted, which is why they can share dir and boards, and why the
    // dispatch at the end can treat keys as what remains.
    zorsim.require_subcommand(1);
    const std::string dir_help = "The directory of the boards";
    const std::string boards_help = "Boards by index (0) or by name (belmar0); without one, every board";
    std::string dir;
    std::string board;
    std::vector<std::string> boards;
    std::vector<std::string> pairs;

    CLI::App *create =
        zorsim.add_subcommand("create", "Makes board directories, with firmware in their chips");
    create->footer("Options before any --board apply to every board; after --board K, to board K only.");
    create->add_option("DIR", dir, dir_help)->required();
    zor::cli::add_repeated(*create, "--boards", "N", "number of boards, up to 64 (default 1)");
    zor::cli::add_repeated(*create, "--board", "K", "what follows applies to board K only");
    // The options come from the table that create itself supplies; an entry with an empty value
    // text is registered as a flag, the others take a value.
    for (const CreateOption &o : create_options()) {
        if (o.value.empty())
            zor::cli::add_repeated_flag(*create, std::string(o.name), std::string(o.help));
        else
            zor::cli::add_repeated(*create, std::string(o.name), std::string(o.value), std::string(o.help));
    }

    CLI::App *show = zorsim.add_subcommand("show", "What each board reports and what its chips hold");
    show->add_option("DIR", dir, dir_help)->required();
    show->add_option("BOARD", boards, boards_help);
    CLI::Option *compare =
        zor::cli::add_repeated(*show, "--compare", "FILE", "whether the chips hold this image");

    CLI::App *power_cycle =
        zorsim.add_subcommand("power-cycle", "Powers boards off and on: they load what their chips hold");
    power_cycle->add_option("DIR", dir, dir_help)->required();
    power_cycle->add_option("BOARD", boards, boards_help);

    CLI::App *set = zorsim.add_subcommand("set", "Changes keys of a board's board.conf (KEY= puts one back)");
    set->add_option("DIR", dir, dir_help)->required();
    set->add_option("BOARD", board, "The board by index (0) or by name (belmar0)")->required();
    set->add_option("KEY=VALUE", pairs, "zorsim keys lists the keys")->required();

    CLI::App *run = zorsim.add_subcommand("run", "Runs a program with the simulated driver in place of the "
                                                 "kernel's:\n  zorsim run DIR -- COMMAND [ARG...]");
    run->add_option("DIR", dir, dir_help)->required();

    zorsim.add_subcommand("keys", "Lists the keys of board.conf");

    // A status here means the command ends now with it; an empty result means that parsing
    // succeeded and the dispatch goes on.
    if (std::optional<int> status =
            zor::cli::parse(zorsim, static_cast<int>(line.size()), line.data(), stdout, stderr))
        return *status;
    // The parser no longer sees the --, so the other commands have to refuse it here, as in
    // "zorsim show d -- x".
    if (has_dashes && !run->parsed())
        return usage(zorsim.get_subcommands().front()->get_name(), "unexpected argument '--'");
    if (create->parsed()) {
        std::vector<std::pair<std::string, std::string>> options;
        // Order matters to create, since an option after --board K belongs to that board alone.
        // DIR is left out because it is already in dir.
        for (const zor::cli::Given &given : zor::cli::in_order(*create))
            if (!given.option->get_positional())
                options.emplace_back(given.option->get_name(), given.value);
        // The qualified name is needed: inside this function create is the local CLI::App pointer,
        // which hides the command's function. The same holds for show, power_cycle, set and run.
        return zorsim::tool::create(dir, options);
    }
    if (show->parsed())
        return zorsim::tool::show(dir, boards, compare->results());
    if (power_cycle->parsed())
        return zorsim::tool::power_cycle(dir, boards);
    if (set->parsed())
        return zorsim::tool::set(dir, board, pairs);
    if (run->parsed())
        return zorsim::tool::run(dir, program);
    return zorsim::tool::keys(); // the command left
}

} // namespace

} // namespace zorsim::tool

// Nothing is expected to throw; what does (memory, a file system error)
// ends the command with its reason instead of terminate's abort.
int main(int argc, char **argv)
{
    try {
        return zorsim::tool::zorsim_main(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zorsim: %s\n", e.what());
        return zorsim::tool::failed;
    }
}
