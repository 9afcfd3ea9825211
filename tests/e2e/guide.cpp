/*
 * Turns the guide's markdown into a Guide and decides whether printed lines fit the shown ones.
 * parse_guide walks the lines once, holds a marker until its fenced block comes, and files that
 * block as shown-only, setup or session. Broken rules are collected as text in Guide::problems
 * instead of being thrown, so one pass can report several, and a caller has to look there before
 * relying on the blocks. shown_lines_match works apart from the parser and gives the "..." lines
 * their meaning.
 */
#include "guide.h"

#include <algorithm>
#include <sstream>

namespace zor::e2e {

namespace {

const std::string not_run_marker = "<!-- not run:";
const std::string run_marker = "<!-- run:";
const std::string setup_name = "shell setup";
const std::string machine_key = ", on boards made with:";

std::string trim(std::string s)
{
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Unlike trim, this drops a carriage return too, so a marker or an output line with a CRLF line
// end still compares equal.
std::string trim_right(std::string s)
{
    size_t end = s.find_last_not_of(" \t\r");
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

bool is_marker(const std::string &line)
{
    return line.rfind(not_run_marker, 0) == 0 || line.rfind(run_marker, 0) == 0;
}

// The commands and shown lines of one run block's body.
bool read_commands(const std::vector<std::string> &body, size_t first_line,
                   std::vector<GuideCommand> &commands, std::string &problem)
{
    for (size_t k = 0; k < body.size(); ++k) {
        const std::string &line = body[k];
        if (line.rfind("$ ", 0) == 0) {
            // The line number is taken before the loop below moves k, so a continued command is
            // reported at its "$ " line.
            GuideCommand c{line.substr(2), {}, first_line + k};
            // Backslash and newline stay in the command for the shell to join. The test looks at
            // the grown command, so a continuation that itself ends in a backslash pulls in one
            // more line, until the body runs out.
            while (c.command.size() >= 2 && c.command.compare(c.command.size() - 2, 2, " \\") == 0 &&
                   k + 1 < body.size())
                c.command += "\n" + body[++k];
            commands.push_back(c);
        } else if (commands.empty()) {
            if (!trim(line).empty()) {
                problem = "output before the first command";
                return false;
            }
        } else {
            commands.back().shown.push_back(line);
        }
    }
    if (commands.empty()) {
        problem = "a run block without a command";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> Guide::sessions() const
{
    std::vector<std::string> names;
    for (const GuideBlock &b : blocks)
        if (std::find(names.begin(), names.end(), b.session) == names.end())
            names.push_back(b.session);
    return names;
}

Guide parse_guide(const std::string &markdown)
{
    Guide guide;
    std::vector<std::string> lines;
    std::istringstream in(markdown);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    auto problem = [&guide](size_t line, const std::string &what) {
        guide.problems.push_back("README.md:" + std::to_string(line + 1) + ": " + what);
    };
    std::string marker; // the marker waiting for its block
    size_t marker_line = 0;
    // k also moves in the fence loop below, which leaves it on the closing fence. The ++k here
    // then steps past it, or that fence would open a new block.
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string line = trim_right(lines[k]);
        if (is_marker(line)) {
            if (!marker.empty())
                problem(marker_line, "a marker without a block after it");
            if (line.size() < 4 || line.compare(line.size() - 3, 3, "-->") != 0) {
                problem(k, "a marker must end on its line with -->");
                continue;
            }
            marker = line;
            marker_line = k;
            continue;
        }
        if (line.rfind("```", 0) != 0) {
            // Blank lines may stand between marker and block. Other text drops the marker, so the
            // block that follows is reported as unmarked as well.
            if (!trim(line).empty() && !marker.empty()) {
                problem(marker_line, "a marker must stand right before its block");
                marker.clear();
            }
            if (line.rfind("    $ ", 0) == 0 || line.rfind("\t$ ", 0) == 0)
                problem(k, "a command outside a fenced block");
            continue;
        }
        // A fenced block: its body up to the closing fence.
        size_t open = k;
        std::vector<std::string> body;
        while (++k < lines.size() && lines[k].rfind("```", 0) != 0)
            body.push_back(lines[k]);
        if (k == lines.size()) {
            problem(open, "a block without its closing fence");
            break;
        }
        if (marker.empty()) {
            problem(open, "a block without a marker (<!-- run: ... --> or <!-- not run: ... -->)");
            continue;
        }
        // Cuts off the three closing characters checked when the marker was read. Clearing the
        // marker before the branches keeps it from reaching a second block.
        std::string what = trim(marker.substr(0, marker.size() - 3));
        marker.clear();
        if (what.rfind(not_run_marker, 0) == 0) {
            if (trim(what.substr(not_run_marker.size())).empty())
                problem(marker_line, "say why a block is not run");
            ++guide.shown_only;
            continue;
        }
        std::string name = trim(what.substr(run_marker.size()));
        GuideBlock block;
        block.line = marker_line + 1;
        // "one, on boards made with: --boards 2" gives the name "one" and the machine "--boards
        // 2".
        if (size_t at = name.find(machine_key); at != std::string::npos) {
            block.machine = trim(name.substr(at + machine_key.size()));
            name = trim(name.substr(0, at));
        }
        std::string why;
        if (!read_commands(body, open + 2, block.commands, why)) {
            problem(open, why);
            continue;
        }
        if (name.empty()) {
            problem(marker_line, "a run marker without a session name");
        } else if (name == setup_name) {
            for (const GuideCommand &c : block.commands) {
                if (!c.shown.empty())
                    problem(c.line - 1, "the shell setup shows no output");
                guide.setup.push_back(c.command);
            }
        } else {
            block.session = name;
            guide.blocks.push_back(block);
        }
    }
    if (!marker.empty())
        problem(marker_line, "a marker without a block after it");
    return guide;
}

std::vector<std::string> text_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Fills a table from the ends of both lists backwards, so match[0][0] speaks for the whole. The
// work grows with the product of the lengths, however many "..." there are.
bool shown_lines_match(const std::vector<std::string> &shown, const std::vector<std::string> &actual)
{
    auto clean = [](const std::vector<std::string> &in) {
        std::vector<std::string> out;
        for (const std::string &l : in)
            out.push_back(trim_right(l));
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    };
    const std::vector<std::string> s = clean(shown), a = clean(actual);
    // match[i][j]: shown lines from i match actual lines from j.
    std::vector<std::vector<char>> match(s.size() + 1, std::vector<char>(a.size() + 1, 0));
    match[s.size()][a.size()] = 1;
    for (size_t i = s.size(); i-- > 0;) {
        for (size_t j = a.size() + 1; j-- > 0;) {
            // "..." either stands for nothing (row i + 1) or takes line j and stays (column j + 1,
            // filled just before). For shown a, ..., d and actual a, d: match[2][1] is 1, so
            // match[1][1] is 1, so match[0][0] is 1.
            if (s[i] == "...")
                match[i][j] = match[i + 1][j] || (j < a.size() && match[i][j + 1]);
            else
                match[i][j] = j < a.size() && s[i] == a[j] && match[i + 1][j + 1];
        }
    }
    return match[0][0] != 0;
}

} // namespace zor::e2e
