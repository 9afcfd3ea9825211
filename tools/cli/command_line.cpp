// Our tools' CLI11 set-up and the wording of their usage errors, kept here
// so that zorfw, zorinfo and zorsim say the same thing the same way.
#include "command_line.h"

#include <charconv>
#include <map>

namespace zor::cli {
namespace {

// The command the user ran, down to the deepest subcommand parsed so far.
std::string command_path(const CLI::App &tool)
{
    std::string path = tool.get_name();
    const CLI::App *at = &tool;
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
        path += " " + at->get_name();
    }
    return path;
}

// A missing or unwanted value in our wording; CLI11 names the option
// before a colon in the other errors it words itself.
std::string wording(const CLI::ParseError &e)
{
    std::string text = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e) == nullptr)
        return text;
    // The flag's name comes without its dashes here.
    constexpr std::string_view flag_value = " was given a disallowed flag override";
    if (text.ends_with(flag_value)) {
        std::string flag = text.substr(0, text.size() - flag_value.size());
        return (flag.size() > 1 ? "--" : "-") + flag + ": takes no value";
    }
    std::size_t colon = text.find(": ");
    return !text.starts_with("-") || colon == std::string::npos ? text
                                                                : text.substr(0, colon) + ": needs a value";
}

std::string not_what(std::string_view what, std::string_view value)
{
    return "not " + std::string(what) + ": '" + std::string(value) + "'";
}

// Whether the tool has commands and none was given.
bool awaits_command(CLI::App &tool)
{
    return tool.get_subcommands().empty() && !tool.get_subcommands({}).empty();
}

// An argument the command line did not take: an unknown option, a word
// where a command was expected, or a positional too many.
std::optional<std::string> stray_argument(CLI::App &tool)
{
    std::vector<std::string> left = tool.remaining(true);
    if (left.empty())
        return std::nullopt;
    const std::string &first = left.front();
    if (first.size() > 1 && first[0] == '-')
        return "unknown option '" + first + "'";
    if (awaits_command(tool))
        return "unknown command '" + first + "'";
    return "unexpected argument '" + first + "'";
}

} // namespace

void setup(CLI::App &tool)
{
    tool.set_version_flag("--version", tool.get_name() + " " + ZOR_PROJECT_VERSION);
    tool.allow_extras();
    // --json=yes is refused rather than read as a truth value.
    tool.option_defaults()->disable_flag_override();
}

std::optional<int> parse(CLI::App &tool, int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    try {
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        // Help of the subcommand asked about, when there is one.
        std::fputs(tool.help().c_str(), out);
        return 0;
    } catch (const CLI::CallForVersion &e) {
        std::fprintf(out, "%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError &e) {
        // A stray argument often is why something else went missing.
        std::optional<std::string> stray = stray_argument(tool);
        return usage_error(command_path(tool),
                           stray                  ? *stray
                           : awaits_command(tool) ? "no command given"
                                                  : wording(e),
                           err);
    }
    if (std::optional<std::string> stray = stray_argument(tool))
        return usage_error(command_path(tool), *stray, err);
    return std::nullopt;
}

int usage_error(std::string_view command, std::string_view why, std::FILE *err)
{
    std::string_view tool = command.substr(0, command.find(' '));
    std::fprintf(err, "%.*s: %.*s\nRun '%.*s --help' for the usage.\n", static_cast<int>(tool.size()),
                 tool.data(), static_cast<int>(why.size()), why.data(), static_cast<int>(command.size()),
                 command.data());
    return usage_status;
}

std::string bad_value(std::string_view option, std::string_view what, std::string_view value)
{
    return std::string(option) + ": " + not_what(what, value);
}

std::optional<uint64_t> decimal(std::string_view text)
{
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

CLI::Validator check(const std::string &what, const std::function<bool(std::string_view)> &ok)
{
    // CLI11 puts the option's name and a colon in front of this text.
    return CLI::Validator(
        [what, ok](std::string &value) { return ok(value) ? std::string() : not_what(what, value); }, "");
}

CLI::Validator number_from(const std::string &what, uint64_t min, uint64_t max)
{
    return check(what + " from " + std::to_string(min) + " to " + std::to_string(max),
                 [min, max](std::string_view text) {
                     std::optional<uint64_t> n = decimal(text);
                     return n && *n >= min && *n <= max;
                 });
}

CLI::Option *add_repeated(CLI::App &command, const std::string &name, const std::string &value_name,
                          const std::string &description)
{
    return command.add_option(name, description)
        ->type_name(value_name)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option *add_repeated_flag(CLI::App &command, const std::string &name, const std::string &description)
{
    return command.add_flag(name)
        ->description(description)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::vector<Given> in_order(const CLI::App &command)
{
    std::vector<Given> given;
    std::map<const CLI::Option *, std::size_t> used;
    for (const CLI::Option *option : command.parse_order()) {
        const CLI::results_t &values = option->results();
        std::size_t next = used[option]++;
        bool flag = option->get_type_size() == 0;
        given.push_back({option, !flag && next < values.size() ? values[next] : std::string()});
    }
    return given;
}

} // namespace zor::cli
