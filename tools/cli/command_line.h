// The command lines of our own tools (zorfw, zorinfo, zorsim), parsed by
// CLI11 and worded alike: --help and --version print on standard output
// and end with status 0; a usage error prints one line naming the fault and
// where the usage is, on standard error, and ends with status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "usage.h"

namespace zor::cli {

// Sets up a tool's top-level command (CLI::App{description, name}):
// --help, --version ("<name> <project version>"), and unknown options and
// stray arguments left to parse(), so that every tool words them alike.
void setup(CLI::App &tool);

// Parses argv (argv[0] is the program).  Returns nothing when the tool
// goes on; otherwise the exit status, after printing the help or version
// on out (0) or the usage error on err (usage_status).
std::optional<int> parse(CLI::App &tool, int argc, const char *const *argv, std::FILE *out, std::FILE *err);

// Checks that refuse a value with bad_value's wording; `what` names what
// the value should be ("a version A.B.C.D"; number_from adds its range:
// "a chip id from 0 to 31").
CLI::Validator check(const std::string &what, const std::function<bool(std::string_view)> &ok);
CLI::Validator number_from(const std::string &what, uint64_t min, uint64_t max);

// An option that may be given many times, one value each time, and a flag
// that may; in_order() gives them back in command-line order.
CLI::Option *add_repeated(CLI::App &command, const std::string &name, const std::string &value_name,
                          const std::string &description);
CLI::Option *add_repeated_flag(CLI::App &command, const std::string &name, const std::string &description);

// What a command was given, options and positionals, in command-line
// order; a flag's value is empty.
struct Given {
    const CLI::Option *option;
    std::string value;
};
std::vector<Given> in_order(const CLI::App &command);

} // namespace zor::cli
