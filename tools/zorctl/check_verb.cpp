// zorctl check [--keys] [--deck]: runs the table of checks against the
// board and prints one row per service, as text or as one JSON document.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

using check::Verdict;

// One finished check. The pointer is not owned: it refers to a row of the static table behind
// checks().
struct Row {
    const check::Check *check;
    check::Result result;
};

// Sets the order of the totals in the text summary. A verdict absent from this list would still
// show in its row but be counted nowhere.
constexpr std::array verdicts{Verdict::works, Verdict::refused, Verdict::wrong, Verdict::not_supported,
                              Verdict::skipped};

// Not supported and skipped do not fail the run, so a board that lacks a service can still pass.
bool fails(Verdict v) { return v == Verdict::refused || v == Verdict::wrong; }

std::string result_text(const check::Result &r)
{
    std::string text = check::verdict_word(r.verdict);
    if (!r.detail.empty())
        text += ": " + r.detail;
    return text;
}

// Goes over the rows twice: once to find the column widths, once to print. The widths start from
// the headings, so short entries cannot push a heading out of line.
void print_text(std::FILE *out, const std::vector<Row> &rows)
{
    size_t service_width = std::string_view("Service").size();
    size_t tried_width = std::string_view("Tried").size();
    for (const Row &r : rows) {
        service_width = std::max(service_width, std::string_view(r.check->service).size());
        tried_width = std::max(tried_width, std::string_view(r.check->tried).size());
    }
    // The * width in a printf format takes an int, not a size_t, hence the casts.
    const int sw = static_cast<int>(service_width), tw = static_cast<int>(tried_width);
    std::fprintf(out, "%-*s  %-*s  %s\n", sw, "Service", tw, "Tried", "Result");
    for (const Row &r : rows)
        std::fprintf(out, "%-*s  %-*s  %s\n", sw, r.check->service, tw, r.check->tried,
                     result_text(r.result).c_str());
    std::string summary;
    // Verdicts that did not occur are listed with 0, so the summary line has the same terms in
    // each run, such as "20 works, 0 refused, 0 wrong, 2 not supported, 4 skipped".
    for (Verdict v : verdicts) {
        const auto n =
            std::count_if(rows.begin(), rows.end(), [v](const Row &r) { return r.result.verdict == v; });
        summary += (summary.empty() ? "" : ", ") + std::to_string(n) + " " + check::verdict_word(v);
    }
    std::fprintf(out, "%s\n", summary.c_str());
}

void print_json(std::FILE *out, const std::vector<Row> &rows, bool passed)
{
    zor::json::Document list = zor::json::Document::array();
    for (const Row &r : rows)
        list.push_back({{"service", r.check->service},
                        {"tried", r.check->tried},
                        {"result", check::verdict_word(r.result.verdict)},
                        {"detail", zor::json::text(r.result.detail)}});
    zor::json::Document summary;
    for (Verdict v : verdicts)
        summary[check::verdict_word(v)] =
            std::count_if(rows.begin(), rows.end(), [v](const Row &r) { return r.result.verdict == v; });
    // Shares one object with the totals, whose keys are the verdict words, so no verdict may be
    // worded "passed".
    summary["passed"] = passed;
    zor::json::print(out, {{"checks", list}, {"summary", summary}});
}

class CheckVerb : public VerbGroup {
public:
    explicit CheckVerb(CLI::App &zorctl)
    {
        verb_ = zorctl.add_subcommand("check", "try every video service of the board, leaving its settings "
                                               "as they were");
        // CLI11 keeps references to keys_ and deck_ and writes them while parsing, so this object
        // must stay alive and in place until then; check_verb() puts it on the heap for its owner.
        verb_->add_flag("--keys", keys_, "also load a throw-away content key as key 15 and read it back");
        verb_->add_flag("--deck", deck_, "also move the deck's tape: stop, cue and an edit");
    }

    // Returns nullopt when another verb was given, otherwise the exit status. A failed check does
    // not stop the loop: the remaining rows still run, and nothing is printed until the last has
    // finished.
    std::optional<int> run(const Output &o, Board &board) override
    {
        if (!verb_->parsed())
            return std::nullopt;
        check::Context c{board.ku.get(), board.card, keys_, deck_};
        std::vector<Row> rows;
        for (const check::Check &k : check::checks())
            rows.push_back({&k, k.run(c)});
        const bool passed =
            std::none_of(rows.begin(), rows.end(), [](const Row &r) { return fails(r.result.verdict); });
        if (o.json)
            print_json(o.out, rows, passed);
        else
            print_text(o.out, rows);
        return passed ? done : failed;
    }

private:
    CLI::App *verb_ = nullptr;
    bool keys_ = false;
    bool deck_ = false;
};

} // namespace

std::unique_ptr<VerbGroup> check_verb(CLI::App &zorctl) { return std::make_unique<CheckVerb>(zorctl); }

namespace check {

Result works(std::string detail) { return {Verdict::works, std::move(detail)}; }
Result wrong(std::string detail) { return {Verdict::wrong, std::move(detail)}; }
Result skipped(std::string why) { return {Verdict::skipped, std::move(why)}; }

// Turns a library status into a verdict: the two "missing" codes become not supported, any other
// becomes refused. Callers should pass only real errors, as KU_OK would also come out as refused.
// Some checks pass KU_ERROR_NOTSUPPORTED themselves, as jacks() does when it finds none.
Result failure(const char *call, int status)
{
    const bool missing = status == KU_ERROR_NOTIMPLEMENTED || status == KU_ERROR_NOTSUPPORTED;
    return {missing ? Verdict::not_supported : Verdict::refused,
            std::string(call) + ": '" + ku_geterrortext(status) + "'"};
}

// These words serve as printed text and as keys in the JSON summary, so they must differ from each
// other, and rewording one changes the output that scripts read.
const char *verdict_word(Verdict v)
{
    switch (v) {
    case Verdict::works:
        return "works";
    case Verdict::refused:
        return "refused";
    case Verdict::wrong:
        return "wrong";
    case Verdict::not_supported:
        return "not supported";
    case Verdict::skipped:
        return "skipped";
    }
    // Reached only by a value outside the enumeration. With no default label, compilers can warn
    // when a new verdict has no case.
    return "?";
}

} // namespace check
} // namespace zorctl
