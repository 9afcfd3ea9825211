// The updater's command line.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "frontend.h"

namespace {

struct option_row {
    char letter;
    bool takes_value;
    const char *usage;
};

constexpr option_row option_rows[] = {
    {'a', false, " -a               : Update all cards without interaction."},
    {'f', false, " -f               : Force update of all chips (ignore version check)."},
    {'w', true, " -w <filename>    : Dump upgrade configuration to file."},
    {'r', true, " -r <filename>    : Use upgrade configuration file."},
    {'s', true, " -s <#>           : Program card with serial <#>."},
    {'c', true, " -c <#>           : Program card with id <#>."},
};

const option_row *find_option(char letter)
{
    for (const option_row &row : option_rows)
        if (row.letter == letter)
            return &row;
    return nullptr;
}

// The whole text as a decimal number of type T (a leading minus only for a
// signed T); nothing else, nothing that does not fit.  A typo must never
// choose the board that is flashed.
template <typename T>
std::optional<T> decimal_value(const char *text)
{
    const std::string_view s(text);
    T value{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (s.empty() || error != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

int dump_builtin(const char *filename)
{
    bs_handle *raw = nullptr;
    int result = bs_init_data(&raw, nullptr, 0);
    bs_session session(raw);
    if (result == KU_OK)
        result = bs_write_file(session.get(), filename);
    if (result != KU_OK)
        std::printf("Dump failed: '%s'\n\n", ku_geterrortext(result));
    return result;
}

void load_container(bs_cmdline &cmd, const char *filename)
{
    cmd.session.reset();
    bs_handle *raw = nullptr;
    cmd.loadresult = bs_init(&raw, filename);
    cmd.session.reset(raw);
    cmd.loadfile = filename;
}

} // namespace

void bs_print_usage()
{
    std::printf(" Options:\n");
    for (const option_row &row : option_rows)
        std::printf("%s\n", row.usage);
    std::printf("\n");
}

void bs_parse_cmdline(int argc, char **argv, bs_cmdline &cmd)
{
    bs_options &options = cmd.options;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const option_row *row = arg[0] == '-' ? find_option(arg[1]) : nullptr;
        // Options stand alone: glued text is an error and consumes nothing.
        if (!row || arg[1] == '\0' || arg[2] != '\0') {
            options.bad = true;
            continue;
        }
        const char *value = nullptr;
        if (row->takes_value) {
            if (i + 1 >= argc) {
                options.bad = true;
                continue;
            }
            value = argv[++i];
        }
        switch (row->letter) {
        case 'a':
            options.updateall = true;
            break;
        case 'f':
            options.force = true;
            break;
        case 'w':
            // Acts before later arguments are looked at and before an
            // earlier usage error is reported.
            cmd.dumpresult = dump_builtin(value);
            return;
        case 'r':
            load_container(cmd, value);
            break;
        case 's':
            if (auto serial = decimal_value<uint32_t>(value))
                options.serial = *serial;
            else
                options.bad = true;
            break;
        case 'c':
            if (auto cardid = decimal_value<int>(value))
                options.cardid = *cardid;
            else
                options.bad = true;
            break;
        }
    }
}
