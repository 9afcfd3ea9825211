// The dry run as text, one block per board, or as one JSON object.
#include <utility>

#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

using zor::json::Document;

// An empty version is shown as "-", so the column never looks blank. The widths match the heading
// in print_check_text.
void print_chip(std::FILE *out, const ChipCheck &c)
{
    std::fprintf(out, "  %-12s %-12s %-12s %s\n", c.module.c_str(), c.board.empty() ? "-" : c.board.c_str(),
                 c.image.empty() ? "-" : c.image.c_str(), c.verdict.c_str());
}

// Unlike the text row, a version that is empty leaves its key out instead of carrying a
// placeholder.
Document chip_object(const ChipCheck &c)
{
    Document out = {{"chip", c.chip},
                    {"module", zor::json::text(c.module)},
                    {"description", zor::json::text(c.description)}};
    if (!c.board.empty())
        out["board"] = c.board;
    if (!c.image.empty())
        out["image"] = c.image;
    out["verdict"] = c.verdict;
    out["work"] = c.work;
    return out;
}

// Starts from the head shared with the plain listing. An identified board has a chips array even
// when it is empty; a board that was not identified has neither images nor chips.
Document board_object(const BoardCheck &b)
{
    Document out = json_board_head(b);
    if (b.identified) {
        if (!b.setup.empty())
            out["images"] = zor::json::text(b.setup);
        // The reference points at the array inside out, so it is filled in place. It is no longer
        // used once the error member is added.
        Document &chips = out["chips"] = Document::array();
        for (const ChipCheck &c : b.chips)
            chips.push_back(chip_object(c));
    }
    if (b.failure)
        out["error"] = json_failure(*b.failure);
    return out;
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
        // exchange yields true for the first board and false afterwards, which places the blank
        // lines between blocks. A false result means the failure has been printed with the head,
        // so skipping the rest avoids a second copy.
        if (!print_board_head(out, b, std::exchange(first, false)))
            continue;
        // The setup is also empty when a failure came before its name was set; testing for a
        // failure keeps this line to boards without an image set.
        if (b.identified && b.setup.empty() && !b.failure)
            std::fprintf(out, "  No images for this board type: the updater passes it over.\n");
        if (!b.chips.empty()) {
            std::fprintf(out, "  %-12s %-12s %-12s %s\n", "Chip", "Board", "Image", "Verdict");
            for (const ChipCheck &c : b.chips)
                print_chip(out, c);
        }
        // Follows the rows because the chips listed were decided before the failure stopped the
        // walk.
        if (b.failure)
            print_failure(out, "  ", *b.failure);
    }
}

// No boards give an empty array, so the output keeps its shape where the text form prints a
// sentence.
void print_check_json(std::FILE *out, const std::vector<BoardCheck> &boards)
{
    Document list = Document::array();
    for (const BoardCheck &b : boards)
        list.push_back(board_object(b));
    zor::json::print(out, {{"boards", list}});
}

} // namespace zorinfo
