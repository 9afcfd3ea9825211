// zorinfo: lists every board the library can open with its identity and
// the versions of its devices and modules.
#ifndef ZORINFO_H
#define ZORINFO_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_output.h"

namespace zorinfo {

// A failed library call: which call and its status.
struct Failure {
    std::string step;
    int code = 0;
};

// One entry of a board's version listing.
struct Module {
    int device = 0;
    int module = 0;
    std::string name;
    std::string comment;
    std::string version; // major.minor.patch.fix
    std::string date;    // YYYY-MM-DD
};

// What every listing tells of a board first.
struct BoardHead {
    int card = 0;
    std::string node; // empty when the board could not be opened
    bool identified = false;
    int devtype = 0;
    int serialnumber = 0;
    std::string hwversion; // major.minor.patch.fix
    std::optional<Failure> failure;
};

struct Board : BoardHead {
    std::vector<Module> modules;
};

// Opens "PCI,card:N" for N = 0, 1, ... until no board is found.
std::vector<Board> list_boards();

void print_text(std::FILE *out, const std::vector<Board> &boards);
void print_json(std::FILE *out, const std::vector<Board> &boards);

// Text pieces both listings print: "<step> failed: '<text>'" after indent;
// the head of a board's block (a blank line before every block but the
// first, the card and its node, the identity lines), false when the block
// ends there because the board could not be opened.
void print_failure(std::FILE *out, const char *indent, const Failure &f);
bool print_board_head(std::FILE *out, const BoardHead &b, bool first);

// A failure as a JSON object of its step, code and text; the members every
// board object begins with.
zor::json::Document json_failure(const Failure &f);
zor::json::Document json_board_head(const BoardHead &b);

// One chip in the dry run: what the board reports, what the image holds,
// and what the updater would do.
struct ChipCheck {
    unsigned chip = 0;
    std::string module;
    std::string description;
    std::string board; // version the board reports, empty when none
    std::string image; // the image's version
    std::string verdict;
    bool work = false;   // the updater would write it, now or on a second run
    bool failed = false; // the updater would fail on it
};

struct BoardCheck : BoardHead {
    std::string setup; // the name of the image set that serves the board
    std::vector<ChipCheck> chips;
};

// The dry run over the boards the updater opens (card indexes 0 to 7),
// with the built-in images or those of container (non-null).  Writes
// nothing to any board.  A container that cannot be read gives a failure.
std::optional<Failure> check_boards(const char *container, std::vector<BoardCheck> &boards);

void print_check_text(std::FILE *out, const std::vector<BoardCheck> &boards);
void print_check_json(std::FILE *out, const std::vector<BoardCheck> &boards);

// The command line; returns the exit status: 0 when every board found could
// be read, 1 otherwise, 2 for a usage error.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

} // namespace zorinfo

#endif // ZORINFO_H
