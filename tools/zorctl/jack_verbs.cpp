// zorctl jack: the board's jacks, their options, colour matrices and
// frame-memory shares.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {

// Fills records with one entry for each possible jack and stores the library's count in count. The
// library takes an array of pointers, so a second vector is built that points into records.
// Whatever records held before is discarded, and the return value is the library's status. The
// count isn't limited here; a caller that loops up to it has to keep within records.
int jack_memory_shares(ku_handle *ku, std::vector<ku_jack_memoryinfo> &records, int *count)
{
    // Sizing comes before the pointers are taken, because a later reallocation of records would
    // leave them dangling.
    records.assign(KU_JACK_MEMORY_MAX, ku_jack_memoryinfo{});
    std::vector<ku_jack_memoryinfo *> pointers;
    pointers.reserve(records.size());
    for (ku_jack_memoryinfo &r : records)
        pointers.push_back(&r);
    return ku_jack_memorysetup(ku, 1, pointers.data(), KU_JACK_MEMORY_MAX, count, 0);
}

namespace {

// Jack numbers zorctl asks for before it gives up on a board that knows
// every number.
constexpr int max_jacks = 64;
// Bound for jack numbers and option codes, which are passed to the library as int.
constexpr uint64_t int_max = INT32_MAX;

// Any nonzero value counts as card to host, which is an input from the board's side.
const char *direction_text(int32_t card2host) { return card2host != 0 ? "input" : "output"; }

// The get, set and matrix verbs work on one jack and share the lookup in find; list and memory go
// over the jacks themselves. All of them sit below a single "jack" subcommand, so run can decline
// with one test when another group's verb was given.
class JackVerbs : public VerbGroup {
public:
    explicit JackVerbs(CLI::App &zorctl)
    {
        jack_ = zorctl.add_subcommand("jack", "the board's jacks: list, options, matrices, memory");
        jack_->require_subcommand(1);
        list_ = jack_->add_subcommand("list", "list the jacks with their channel and direction");
        get_ = jack_->add_subcommand("get", "show a jack option");
        set_ = jack_->add_subcommand("set", "set a jack option");
        // Both verbs, and matrix below, bind JACK to the same string. That works because
        // require_subcommand(1) lets only one of them be parsed in a run.
        for (CLI::App *verb : {get_, set_}) {
            verb->add_option("JACK", jack_text_, "jack number or name")->required();
            verb->add_option("OPTION", option_text_, "option code")
                ->required()
                ->check(zor::cli::number_from("an option code", 0, int_max));
        }
        // Accepts the full unsigned 32-bit range, so an option that is a bit mask can be given
        // with its top bit set; run converts it to the int that the library takes.
        set_->add_option("VALUE", value_text_, "the option's new value")
            ->required()
            ->check(zor::cli::number_from("a value", 0, UINT32_MAX));
        matrix_ = jack_->add_subcommand("matrix", "show a jack's colour matrix");
        matrix_->add_option("JACK", jack_text_, "jack number or name")->required();
        memory_ = jack_->add_subcommand("memory", "show every jack's share of frame memory");
    }

    std::optional<int> run(const Output &o, Board &board) override
    {
        if (!jack_->parsed())
            return std::nullopt;
        ku_handle *ku = board.ku.get();
        // These two take no JACK argument, so they must be handled before find, which would
        // otherwise look up an empty name.
        if (list_->parsed())
            return list(o, ku);
        if (memory_->parsed())
            return memory(o, ku);
        int jack = 0;
        if (int res = find(o, ku, jack); res != done)
            return res;
        if (matrix_->parsed())
            return matrix(o, ku, jack);
        const int option = static_cast<int>(*zor::cli::decimal(option_text_));
        if (set_->parsed()) {
            // Keeps the 32 bits and reinterprets them as signed: 4294967295 becomes -1, and
            // 2147483648 becomes the lowest int.
            const auto value = static_cast<int>(static_cast<uint32_t>(*zor::cli::decimal(value_text_)));
            if (int res = ku_jack_option_set(ku, jack, option, value); res != KU_OK)
                return failure(o.err, "ku_jack_option_set", res);
        }
        // Reached by get and set alike. After a set, the option is read back, so the output shows
        // what the board now holds and not what was asked for.
        int value = 0;
        if (int res = ku_jack_option_get(ku, jack, option, &value); res != KU_OK)
            return failure(o.err, "ku_jack_option_get", res);
        if (o.json)
            zor::json::print(o.out, {{"jack", jack}, {"option", option}, {"value", value}});
        else
            std::fprintf(o.out, "jack %d option %d: %d (0x%08x)\n", jack, option, value,
                         static_cast<unsigned>(value));
        return done;
    }

private:
    // A number is a jack number; anything else is looked up by name.
    int find(const Output &o, ku_handle *ku, int &jack) const
    {
        // A number above int_max doesn't fit a jack number and falls through to the name lookup:
        // "3000000000" is searched for as a name.
        if (auto number = zor::cli::decimal(jack_text_); number && *number <= int_max) {
            jack = static_cast<int>(*number);
            return done;
        }
        // A copy, since the library takes a writable buffer and jack_text_ is const in this
        // method.
        std::string name = jack_text_;
        // The -1 in place of a jack number asks for a search by name. The size counts the
        // terminating null, so a name of three letters is passed as 4.
        if (int res = ku_jack_find(ku, -1, name.data(), static_cast<int>(name.size() + 1), &jack);
            res != KU_OK)
            return failure(o.err, "ku_jack_find", res);
        return done;
    }

    static int list(const Output &o, ku_handle *ku)
    {
        // Rows are collected for JSON but printed at once for text. If a jack fails half way, text
        // output has already shown the earlier rows, while JSON output prints no list.
        zor::json::Document jacks = zor::json::Document::array();
        if (!o.json)
            std::fprintf(o.out, "%-5s %-16s %-14s %s\n", "Jack", "Name", "Channel", "Direction");
        // The number of jacks isn't asked for: numbers are tried from 0 until the library calls
        // one invalid, which is the normal end of the list. Other errors fail the verb.
        for (int jack = 0; jack < max_jacks; ++jack) {
            char name[33] = {};
            int res = ku_jack_find(ku, jack, name, sizeof name, nullptr);
            if (res == KU_ERROR_JACK_INVALID)
                break;
            if (res != KU_OK)
                return failure(o.err, "ku_jack_find", res);
            ku_jack_info info{};
            if (res = ku_jack_status(ku, jack, &info); res != KU_OK)
                return failure(o.err, "ku_jack_status", res);
            const char *channel = ku_support_channel2string(info.channel);
            if (o.json)
                jacks.push_back({{"jack", jack},
                                 {"name", zor::json::text(name)},
                                 {"channel", channel},
                                 {"direction", direction_text(info.card2host)}});
            else
                std::fprintf(o.out, "%-5d %-16s %-14s %s\n", jack, name, channel,
                             direction_text(info.card2host));
        }
        if (o.json)
            zor::json::print(o.out, {{"jacks", jacks}});
        return done;
    }

    static int matrix(const Output &o, ku_handle *ku, int jack)
    {
        // Two calls on the same jack that differ in one argument: the first result is read through
        // v1 for the coefficients, the second through v2 for the matrix types. Separate structs
        // keep the second call from overwriting the first result.
        ku_jack_matrixinfo full{}, types{};
        if (int res = ku_jack_matrix(ku, jack, 1, 1, sizeof full, &full); res != KU_OK)
            return failure(o.err, "ku_jack_matrix", res);
        if (int res = ku_jack_matrix(ku, jack, 1, 2, sizeof types, &types); res != KU_OK)
            return failure(o.err, "ku_jack_matrix", res);
        // Ten matrix values and four of each offset are copied to vectors of double, which both
        // the JSON output and the row lambda can take.
        const std::vector<double> m(full.v1.matrix, full.v1.matrix + 10);
        const std::vector<double> in(full.v1.inoffset, full.v1.inoffset + 4);
        const std::vector<double> out(full.v1.outoffset, full.v1.outoffset + 4);
        if (o.json) {
            zor::json::print(o.out, {{"jack", jack},
                                     {"matrixtype_source", types.v2.matrixtype_source},
                                     {"matrixtype_dest", types.v2.matrixtype_dest},
                                     {"matrix", m},
                                     {"inoffset", in},
                                     {"outoffset", out}});
            return done;
        }
        std::fprintf(o.out, "Jack:         %d\nMatrix types: source %d, destination %d\n", jack,
                     types.v2.matrixtype_source, types.v2.matrixtype_dest);
        // The label is padded to 14 columns, which lines the values up with those of the two lines
        // printed above.
        auto row = [&](const char *label, const std::vector<double> &values) {
            std::fprintf(o.out, "%-14s", label);
            for (double v : values)
                std::fprintf(o.out, " %.5f", v);
            std::fprintf(o.out, "\n");
        };
        row("Matrix:", m);
        row("In offsets:", in);
        row("Out offsets:", out);
        return done;
    }

    static int memory(const Output &o, ku_handle *ku)
    {
        std::vector<ku_jack_memoryinfo> records;
        int count = 0;
        if (int res = jack_memory_shares(ku, records, &count); res != KU_OK)
            return failure(o.err, "ku_jack_memorysetup", res);
        // Limits the loop to the entries that records really has, should the library report more
        // jacks than KU_JACK_MEMORY_MAX.
        const int shown = count < KU_JACK_MEMORY_MAX ? count : KU_JACK_MEMORY_MAX;
        zor::json::Document jacks = zor::json::Document::array();
        if (!o.json)
            std::fprintf(o.out, "%-5s %-8s %-12s %-8s %-12s %s\n", "Jack", "Percent", "Bytes", "Frames",
                         "Frame size", "Audio size");
        for (int j = 0; j < shown; ++j) {
            const ku_jack_memoryinfo &r = records[static_cast<size_t>(j)];
            if (o.json)
                jacks.push_back({{"jack", j},
                                 {"percent", r.usage.percent},
                                 {"bytes", r.usage.bytes},
                                 {"frames", r.info.frames},
                                 {"videosize", r.info.videosize},
                                 {"audiosize", r.info.audiosize}});
            else
                std::fprintf(o.out, "%-5d %-8d %-12d %-8d %-12d %d\n", j, r.usage.percent, r.usage.bytes,
                             r.info.frames, r.info.videosize, r.info.audiosize);
        }
        if (o.json)
            zor::json::print(o.out, {{"jacks", jacks}});
        return done;
    }

    // No initialisers here: the constructor assigns all six before run can read them.
    CLI::App *jack_, *list_, *get_, *set_, *matrix_, *memory_;
    std::string jack_text_, option_text_, value_text_;
};

} // namespace

std::unique_ptr<VerbGroup> jack_verbs(CLI::App &zorctl) { return std::make_unique<JackVerbs>(zorctl); }

} // namespace zorctl
