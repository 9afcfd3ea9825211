// The updater's command line.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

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

// The longest decimal prefix; text without one gives 0.  A serial is kept
// as its low 32 bits.
uint32_t serial_value(const char *text)
{
    return static_cast<uint32_t>(std::strtoull(text, nullptr, 10));
}

int cardid_value(const char *text)
{
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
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
            options.serial = serial_value(value);
            break;
        case 'c':
            options.cardid = cardid_value(value);
            break;
        }
    }
}
