// zorsim: virtual Belmar2 boards for rehearsing firmware updates.
#include <cstdio>
#include <string>
#include <vector>

#include "tool.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(zorsim::tool::Args args);
    std::string_view usage;
};

constexpr Command kCommands[] = {
    {"create", zorsim::tool::create, "create DIR [--boards N] [OPTION...] [--board K OPTION...]"},
    {"show", zorsim::tool::show, "show DIR [BOARD...] [--compare FILE]..."},
    {"power-cycle", zorsim::tool::power_cycle, "power-cycle DIR [BOARD...]"},
    {"set", zorsim::tool::set, "set DIR BOARD KEY=VALUE..."},
    {"run", zorsim::tool::run, "run DIR -- COMMAND [ARG...]"},
    {"keys", zorsim::tool::keys, "keys"},
};

constexpr const char *kCreateOptions =
    "create options (before any --board: every board; after --board K: board K only):\n"
    "  --kind K            belmar2 (default) or ospreyx, a board of the older family\n"
    "  --devtype N         device type of an ospreyx board, 22 to 27 (default 23)\n"
    "  --serial N          serial number (every board: N, N+1, ...)\n"
    "  --plx-revision R    revision of the PCIe switch (0xba, 0xca, ...)\n"
    "  --no-ral, --no-sdi3g   module not fitted\n"
    "  --dip V             SDI3G DIP switches as read (0xf: all OFF)\n"
    "  --fpga X, --cpld X, --ral X, --sdi3g X, --plx X\n"
    "                      load a chip: a version (2.5.0.6 for --fpga and --plx,\n"
    "                      digits like 287 for the CPLDs), an image file, 'builtin'\n"
    "                      or 'blank'\n"
    "  --builtin           the built-in images into the FPGA flash, the main and\n"
    "                      SDI3G CPLDs and the EEPROM (by switch revision)\n"
    "  --blank             every chip blank (what a new board has anyway)\n"
    "  --fpga-size N       bytes of generated FPGA images (default: the built-in size)\n"
    "  --set KEY=VALUE     any key of board.conf (zorsim keys lists the board's)\n";

void print_usage(FILE *out) {
    std::fprintf(out, "usage:\n");
    for (const Command &c : kCommands)
        std::fprintf(out, "  zorsim %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    std::fprintf(out, "%s", kCreateOptions);
}

} // namespace

namespace zorsim::tool {

int fail(const std::string &text) {
    std::fprintf(stderr, "zorsim: %s\n", text.c_str());
    return kFailed;
}

int usage(const std::string &text) {
    std::fprintf(stderr, "zorsim: %s\n", text.c_str());
    print_usage(stderr);
    return kUsage;
}

} // namespace zorsim::tool

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_usage(args.empty() ? stderr : stdout);
        return args.empty() ? zorsim::tool::kUsage : zorsim::tool::kOk;
    }
    for (const Command &c : kCommands) {
        if (args[0] == c.name)
            return c.run(zorsim::tool::Args(args).subspan(1));
    }
    return zorsim::tool::usage("unknown command '" + args[0] + "'");
}
