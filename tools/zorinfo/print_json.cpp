// JSON listing: one object {"boards": [...]} on standard output, failures
// included as objects with their code and text.
#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {

using zor::json::Document;

// Keeps the numeric code beside its text, so a program reading the output need not match on
// wording.
Document json_failure(const Failure &f)
{
    return {{"step", f.step}, {"code", f.code}, {"text", zor::json::text(ku_geterrortext(f.code))}};
}

// Takes the common base, so it serves both Board and BoardCheck. Values that were not read are
// left out: a missing serialnumber means the board was not identified, while 0 is a number it
// reported.
Document json_board_head(const BoardHead &b)
{
    Document out = {{"card", b.card}};
    if (!b.node.empty())
        out["node"] = zor::json::text(b.node);
    if (b.identified) {
        out["devtype"] = b.devtype;
        out["devtypename"] = zor::json::text(ku_support_devtype2string(b.devtype));
        out["serialnumber"] = b.serialnumber;
        out["hwversion"] = b.hwversion;
    }
    return out;
}

namespace {

Document module_object(const Module &m)
{
    return {{"device", m.device},   {"module", m.module}, {"name", zor::json::text(m.name)},
            {"version", m.version}, {"date", m.date},     {"comment", zor::json::text(m.comment)}};
}

Document board_object(const Board &b)
{
    Document out = json_board_head(b);
    // The key is absent when no module was read, unlike the chips array of the dry run, which an
    // identified board always has.
    if (!b.modules.empty()) {
        Document &modules = out["modules"] = Document::array();
        for (const Module &m : b.modules)
            modules.push_back(module_object(m));
    }
    // Can stand beside modules, since those read before a failing version listing are kept.
    if (b.failure)
        out["error"] = json_failure(*b.failure);
    return out;
}

} // namespace

// Boards appear in the order of the vector, and an empty vector prints as an empty array.
void print_json(std::FILE *out, const std::vector<Board> &boards)
{
    Document list = Document::array();
    for (const Board &b : boards)
        list.push_back(board_object(b));
    zor::json::print(out, {{"boards", list}});
}

} // namespace zorinfo
