// The dry run as text, one block per board, or as one JSON object.
#include <string>
#include <utility>

#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

void print_chip(std::FILE *out, const ChipCheck &c)
{
    std::fprintf(out, "  %-12s %-12s %-12s %s\n", c.module.c_str(),
                 c.board.empty() ? "-" : c.board.c_str(), c.image.empty() ? "-" : c.image.c_str(),
                 c.verdict.c_str());
}

std::string chip_object(const ChipCheck &c)
{
    std::string out = "{\"chip\":" + std::to_string(c.chip) + ",\"module\":" + json_text(c.module) +
                      ",\"description\":" + json_text(c.description);
    if (!c.board.empty())
        out += ",\"board\":" + json_text(c.board);
    if (!c.image.empty())
        out += ",\"image\":" + json_text(c.image);
    return out + ",\"verdict\":" + json_text(c.verdict) +
           ",\"work\":" + (c.work ? "true" : "false") + "}";
}

std::string board_object(const BoardCheck &b)
{
    std::string out = "{" + json_board_head(b);
    if (b.identified) {
        if (!b.setup.empty())
            out += ",\"images\":" + json_text(b.setup);
        out += ",\"chips\":[";
        for (size_t i = 0; i < b.chips.size(); ++i)
            out += (i != 0 ? "," : "") + chip_object(b.chips[i]);
        out += "]";
    }
    if (b.failure)
        out += ",\"error\":" + json_failure(*b.failure);
    return out + "}";
}

} // namespace

void print_check_text(std::FILE *out, const std::vector<BoardCheck> &boards)
{
    if (boards.empty()) {
        std::fprintf(out, "No board found.\n");
        return;
    }
    bool first = true;
    for (const BoardCheck &b : boards) {
        if (!print_board_head(out, b, std::exchange(first, false)))
            continue;
        if (b.identified && b.setup.empty() && !b.failure)
            std::fprintf(out, "  No images for this board type: the updater passes it over.\n");
        if (!b.chips.empty()) {
            std::fprintf(out, "  %-12s %-12s %-12s %s\n", "Chip", "Board", "Image", "Verdict");
            for (const ChipCheck &c : b.chips)
                print_chip(out, c);
        }
        if (b.failure)
            print_failure(out, "  ", *b.failure);
    }
}

void print_check_json(std::FILE *out, const std::vector<BoardCheck> &boards)
{
    std::string text = "{\"boards\":[";
    for (size_t i = 0; i < boards.size(); ++i)
        text += (i != 0 ? "," : "") + board_object(boards[i]);
    text += "]}\n";
    std::fputs(text.c_str(), out);
}

} // namespace zorinfo
