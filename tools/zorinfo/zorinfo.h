// zorinfo: lists every board the library can open with its identity and
// the versions of its devices and modules.
#ifndef ZORINFO_H
#define ZORINFO_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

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

struct Board {
    int card = 0;
    std::string node; // empty when the board could not be opened
    bool identified = false;
    int devtype = 0;
    int serialnumber = 0;
    std::string hwversion; // major.minor.patch.fix
    std::vector<Module> modules;
    std::optional<Failure> failure;
};

// Program number of the open: skips the driver-version check, so that a
// board with an older driver is still listed.
inline constexpr int open_program = 14;

// Opens "PCI,card:N" for N = 0, 1, ... until no board is found.
std::vector<Board> list_boards();

void print_text(std::FILE *out, const std::vector<Board> &boards);
void print_json(std::FILE *out, const std::vector<Board> &boards);

// The command line; returns the exit status: 0 when every board found could
// be read, 1 otherwise, 2 for a usage error.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

} // namespace zorinfo

#endif // ZORINFO_H
