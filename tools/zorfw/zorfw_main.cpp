// Command dispatch of zorfw.
#include <cstdio>
#include <string_view>

#include "zorfw.h"

namespace zorfwtool {
namespace {

void print_usage()
{
    std::fprintf(stderr,
                 "usage: zorfw list FILE\n"
                 "       zorfw verify FILE\n"
                 "       zorfw extract FILE CHIPID OUT\n"
                 "       zorfw pack OUT --board N --chip ID --version A.B.C.D [--type T] FILE\n"
                 "                      [--chip ID --version A.B.C.D [--type T] FILE ...]\n");
}

} // namespace

int zorfw_main(int argc, char **argv)
{
    std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 3)
        return list_command(argv[2]);
    if (command == "verify" && argc == 3)
        return verify_command(argv[2]);
    if (command == "extract" && argc == 5)
        return extract_command(argv[2], argv[3], argv[4]);
    if (command == "pack" && argc >= 3)
        return pack_command(argc - 2, argv + 2);
    print_usage();
    return usage;
}

} // namespace zorfwtool
