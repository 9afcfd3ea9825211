// Command line of zorctl: a verb per service, the board by card index or
// device node, --json for scripts.
#include <cstdint>
#include <string>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

// Held as uint64_t to match the parsed numbers. Used as the upper bound of an option, it makes the
// later cast to int lossless.
constexpr uint64_t int_max = INT32_MAX;

} // namespace

// Declares the verbs and options, parses, then runs the one verb that was given. The options write
// into the locals below, so these must stay in scope until the parse is over.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    CLI::App zorctl{"Shows the state of a video board: its status, timecodes, clock and\n"
                    "raster table, and the names of video settings.",
                    "zorctl"};
    zor::cli::setup(zorctl);
    // Exactly one verb is demanded, which the chain of tests at the end relies on.
    zorctl.require_subcommand(1);
    // Options of the tool may come after the verb too.
    zorctl.fallthrough();

    bool json = false;
    // Numbers are kept as text and converted after the parse, when their checks have passed. An
    // empty card_text means the option was not given.
    std::string card_text, device;
    zorctl.add_flag("--json", json, "print one JSON document instead of text");
    CLI::Option *card_option =
        zorctl.add_option("-c,--card", card_text, "the board by card index (default 0)")
            ->type_name("CARD")
            ->check(zor::cli::number_from("a card index", 0, max_cards - 1));
    CLI::Option *device_option =
        zorctl.add_option("--device", device, "the board by device node, such as /dev/belmar0")
            ->type_name("NODE");
    card_option->excludes(device_option);

    CLI::App *list_verb =
        zorctl.add_subcommand("list", "list every board with its type, serial and video mode");
    CLI::App *status_verb = zorctl.add_subcommand("status", "show the board's status");
    CLI::App *timecode_verb = zorctl.add_subcommand("timecode", "show the timecodes received and sent");
    bool watch = false;
    std::string count_text;
    timecode_verb->add_flag("--watch", watch, "print a line per change until interrupted");
    CLI::Option *count_option =
        timecode_verb->add_option("--count", count_text, "with --watch: stop after N lines")
            ->type_name("N")
            ->check(zor::cli::number_from("a count", 1, int_max));
    CLI::App *clock_verb = zorctl.add_subcommand("clock", "show the board's real-time clock");
    CLI::App *raster_verb = zorctl.add_subcommand("raster", "show one raster table entry, or all");
    std::string raster_text;
    CLI::Option *raster_option = raster_verb->add_option("ID", raster_text, "the entry, from 0")
                                     ->check(zor::cli::number_from("a raster id", 0, int_max));
    CLI::App *name_verb = zorctl.add_subcommand("name", "a value's name, or a name's value");
    std::string kind;
    std::vector<std::string> words;
    name_verb->add_option("KIND", kind, "videomode, iomode, sync, syncout or tc")
        ->required()
        ->check(zor::cli::check("one of videomode, iomode, sync, syncout, tc", [](std::string_view k) {
            // k is a string_view, so this compares characters and not pointers.
            for (const char *known : name_kinds)
                if (k == known)
                    return true;
            return false;
        }));
    name_verb->add_option("VALUE-OR-TEXT", words, "a number (decimal or 0x hex) or a name")->required();

    // The makers add their verbs to zorctl, so they must run before the parse. Options can be
    // bound to members of a group, as in VtrVerbs, so the groups must outlive the parse; the
    // unique_ptr keeps each at a fixed address while the vector grows.
    std::vector<std::unique_ptr<VerbGroup>> groups;
    for (VerbGroupMaker make : verb_groups())
        groups.push_back(make(zorctl));

    // A value means the run ends here, before any board is opened; no value means a verb is ready
    // to run.
    if (std::optional<int> status = zor::cli::parse(zorctl, argc, argv, out, err))
        return *status;
    // Without --watch, timecode() prints one reading and returns, so a count would silently do
    // nothing; it is refused instead.
    if (count_option->count() > 0 && !watch)
        return zor::cli::usage_error("zorctl timecode", "--count needs --watch", err);

    const Output o{out, err, json};
    // Asks whether the option was given and not what it holds, so "-c 0" counts as a choice
    // although 0 is also the default.
    const bool board_chosen = card_option->count() > 0 || device_option->count() > 0;
    // These two verbs are served before open_target(), so they do not depend on a board being
    // opened here. A board choice is rejected rather than ignored.
    if (list_verb->parsed() || name_verb->parsed()) {
        const char *verb = list_verb->parsed() ? "list" : "name";
        if (board_chosen)
            return zor::cli::usage_error(std::string("zorctl ") + verb,
                                         std::string(verb) + " takes no -c or --device", err);
        if (list_verb->parsed())
            return list(o);
        std::string text;
        // Joins the words with single spaces, so a name of several words needs no quotes: the
        // arguments "a" and "b" become "a b".
        for (const std::string &w : words)
            text += (text.empty() ? "" : " ") + w;
        return name(o, kind, text);
    }

    Target target;
    // The option's check has already accepted the text, so decimal() has a value to dereference,
    // and it is at most max_cards - 1.
    target.card = card_text.empty() ? 0 : static_cast<int>(*zor::cli::decimal(card_text));
    target.device = device;
    Board board;
    if (int res = open_target(target, board, err); res != done)
        return res;
    // A group answers with no value when none of its verbs was given, and the next one is asked.
    // The first status ends the run.
    for (const std::unique_ptr<VerbGroup> &group : groups)
        if (std::optional<int> status = group->run(o, board))
            return *status;
    if (status_verb->parsed())
        return status(o, board);
    if (timecode_verb->parsed()) {
        std::optional<uint64_t> count;
        // Left without a value, the count means no limit.
        if (!count_text.empty())
            count = zor::cli::decimal(count_text);
        return timecode(o, board, watch, count);
    }
    if (clock_verb->parsed())
        return clock(o, board);
    std::optional<int> id;
    if (raster_option->count() > 0)
        id = static_cast<int>(*zor::cli::decimal(raster_text));
    // Raster is what remains once the other verbs have returned, so raster_verb is not tested. A
    // new verb needs its own test above this line, or it would end up listing rasters.
    return raster(o, board, id);
}

} // namespace zorctl
