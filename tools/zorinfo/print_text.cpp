// Plain-text listing, one block per board.
#include <string>
#include <utility>

#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

// Prints a line without the blanks that padding left at its end.
void put_line(std::FILE *out, std::string line)
{
    // The test for an empty line comes first, as back() on an empty string is undefined. A module
    // without a comment is the usual case: its row would otherwise end in the two blanks after the
    // date.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::fprintf(out, "%s\n", line.c_str());
}

// Formats into a fixed buffer, so a row longer than 255 characters is cut there by snprintf, which
// takes from the comment first.
std::string module_row(const Module &m)
{
    char row[256];
    std::snprintf(row, sizeof row, "  %3d %3d  %-16s %-16s %-10s  %s", m.device, m.module, m.name.c_str(),
                  m.version.c_str(), m.date.c_str(), m.comment.c_str());
    return row;
}

} // namespace

void print_failure(std::FILE *out, const char *indent, const Failure &f)
{
    std::fprintf(out, "%s%s failed: '%s'\n", indent, f.step.c_str(), ku_geterrortext(f.code));
}

bool print_board_head(std::FILE *out, const BoardHead &b, bool first)
{
    // Written before a block instead of after it, so the output does not end in a blank line.
    if (!first)
        std::fprintf(out, "\n");
    // Both conditions are needed. A node that is empty without a failure only means the name could
    // not be read, and the identity lines still follow.
    if (b.node.empty() && b.failure) {
        std::fprintf(out, "Card %d: ", b.card);
        print_failure(out, "", *b.failure);
        return false;
    }
    std::fprintf(out, "Card %d: %s\n", b.card, b.node.c_str());
    if (b.identified) {
        std::fprintf(out, "  Device type:      %s (%d)\n", ku_support_devtype2string(b.devtype), b.devtype);
        std::fprintf(out, "  Serial number:    %d\n", b.serialnumber);
        std::fprintf(out, "  Hardware version: %s\n", b.hwversion.c_str());
    }
    return true;
}

// Prints the head of each board, then its module table, then a failure that the head has not shown
// already.
void print_text(std::FILE *out, const std::vector<Board> &boards)
{
    if (boards.empty()) {
        std::fprintf(out, "No boards found.\n");
        return;
    }
    bool first = true;
    for (const Board &b : boards) {
        if (!print_board_head(out, b, std::exchange(first, false)))
            continue;
        if (!b.modules.empty()) {
            // The heading is spaced by hand to fit the widths in module_row, so the two have to
            // change together.
            put_line(out, "  Dev Mod  Module           Version          Date        Comment");
            for (const Module &m : b.modules)
                put_line(out, module_row(m));
        }
        // Comes after the table, since a failing version listing may have delivered some modules
        // first.
        if (b.failure)
            print_failure(out, "  ", *b.failure);
    }
}

} // namespace zorinfo
