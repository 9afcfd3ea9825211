// The text of the options files: lines, sections and the rewrite.
#include <charconv>
#include <cstdio>

#include "ku_clib_optionfile.h"

namespace ku_optionfile {

namespace {

// Parses options files line by line and rebuilds them with one value changed. The reader and
// rewrite both go by header_card and parse_option, so they agree on what a header and an option
// are. rewrite puts the new value in place, or at the end when the card had no such option.
constexpr std::string_view header_prefix = "[card";

// CR counts as a blank so that files with CRLF line ends parse.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal int with an optional sign at the start of text; the rest after it.
bool take_number(std::string_view &text, int &out)
{
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    // std::from_chars takes a minus but no plus, and skips no blanks, so "5= 7" is refused. A
    // number outside int fails too, and its line is then no option.
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || ptr == begin)
        return false;
    text.remove_prefix(static_cast<size_t>(ptr - text.data()));
    return true;
}

void append_line(std::string &out, std::string_view line)
{
    out.append(line);
    out.push_back('\n');
}

void append_option(std::string &out, int code, int value)
{
    // Two ints of at most 11 characters, '=', the newline and the terminator need 25 bytes.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%d=%d\n", code, value);
    out.append(buf, static_cast<size_t>(n));
}

void append_header(std::string &out, int card)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "[card%d]\n", card);
    out.append(buf, static_cast<size_t>(n));
}

} // namespace

int header_card(std::string_view line)
{
    // "[card3] x" gives 3, while "[card12]" is no header, since ']' must follow the first digit.
    if (line.size() < header_prefix.size() + 2 || !line.starts_with(header_prefix))
        return no_section;
    const char digit = line[header_prefix.size()];
    if (digit < '0' || digit > '9' || line[header_prefix.size() + 1] != ']')
        return no_section;
    return digit - '0';
}

// code may be overwritten even when the result is false.
bool parse_option(std::string_view line, int &code, int &value)
{
    while (!line.empty() && is_blank(line.front()))
        line.remove_prefix(1);
    if (!take_number(line, code) || line.empty() || line.front() != '=')
        return false;
    line.remove_prefix(1);
    if (!take_number(line, value))
        return false;
    for (char c : line)
        if (!is_blank(c))
            return false;
    return true;
}

std::string rewrite(std::string_view old, int card, int code, int value)
{
    std::string out;
    out.reserve(old.size() + 32);
    int section = no_section;
    bool stored = false;
    while (!old.empty()) {
        const size_t end = old.find('\n');
        const std::string_view line = old.substr(0, end);
        old.remove_prefix(end == std::string_view::npos ? old.size() : end + 1);
        int c = 0;
        int v = 0;
        // A line too long for the format is kept whole, whatever it starts with.
        if (line.size() <= line_max && !is_comment(line)) {
            if (int h = header_card(line); h != no_section) {
                section = h;
            } else if (section == card && parse_option(line, c, v)) {
                // Each line of the card with this code gets the new value, because the reader lets
                // the last one win.
                stored = stored || c == code;
                append_option(out, c, c == code ? value : v);
                continue;
            }
        }
        // A last line without a newline gains one here, so that text added after it starts on its
        // own line.
        append_line(out, line);
    }
    if (!stored) {
        // Storing 6=2 for card 0 when the old text ends in a [card1] section adds "[card0]" and
        // then "6=2"; the reader accepts a section opened twice.
        if (section != card)
            append_header(out, card);
        append_option(out, code, value);
    }
    return out;
}

} // namespace ku_optionfile
