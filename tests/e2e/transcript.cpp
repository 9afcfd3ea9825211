/*
 * Converts raw program output to printable lines and back, and reports how two texts differ line
 * by line. to_visible escapes control and non-ASCII bytes, and from_visible restores the exact
 * bytes; a backslash before a line feed marks a break that the raw text does not have.
 * render_terminal goes one way only, keeping what is left after carriage returns let later text
 * overwrite earlier text. line_diff strips the common head and tail, aligns the middle with
 * edit_script and prints the changes with some context. The functions share no state.
 */
#include "transcript.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zor::e2e {

namespace {

// At the start of a line these would read as a command, a comment or a status in a session file.
bool line_start_special(char c) { return c == '$' || c == '#' || c == '['; }

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The views point into text, which must outlive them. A final line feed adds no empty line: "a\nb"
// and "a\nb\n" both give two lines, and an empty text gives none.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

enum class Op {
    same,
    removed,
    added
};

// The edit script of a longest common subsequence of the lines.
std::vector<Op> edit_script(const std::vector<std::string_view> &a, const std::vector<std::string_view> &b)
{
    const size_t n = a.size(), m = b.size();
    // at(i, j) is the length of the longest common subsequence of a from i on and b from j on. The
    // extra row and column stay 0 for the used-up ends. Filling from the back lets the walk below
    // run forward and emit the operations in order.
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t & { return lcs[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<Op> ops;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            ops.push_back(Op::same);
            ++i;
            ++j;
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            ops.push_back(Op::removed);
            ++i;
        } else {
            ops.push_back(Op::added);
            ++j;
        }
    }
    return ops;
}

} // namespace

std::string to_visible(std::string_view raw)
{
    std::string out;
    bool line_start = true;
    for (size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        if (line_start && line_start_special(c))
            out += '\\';
        switch (c) {
        case '\n':
            out += '\n';
            break;
        case '\r':
            if (!line_start)
                out += "\\\n";
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // The casts matter where char is signed: a byte such as 0xC3 would be negative there,
            // and %02X would print it sign-extended.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                out += hex;
            } else {
                out += c;
            }
        }
        line_start = c == '\n';
    }
    // Marks a missing last line feed, so "ok" and "ok\n" stay distinct. Empty input stays empty.
    if (!out.empty() && out.back() != '\n')
        out += "\\\n";
    return out;
}

bool from_visible(std::string_view visible, std::string &raw, std::string &error)
{
    // On failure raw keeps what was decoded up to the bad escape.
    raw.clear();
    for (size_t k = 0; k < visible.size(); ++k) {
        if (visible[k] != '\\') {
            raw += visible[k];
            continue;
        }
        if (++k == visible.size()) {
            error = "a backslash ends the text";
            return false;
        }
        const char e = visible[k];
        switch (e) {
        // A break that to_visible added; it stands for no raw byte.
        case '\n':
            break;
        case 'r':
            raw += '\r';
            break;
        case 't':
            raw += '\t';
            break;
        case '\\':
        case '$':
        case '#':
        case '[':
            raw += e;
            break;
        case 'x': {
            // k is at the x, so both digits must lie within the text. A bad first digit makes lo
            // -1 too, and one test covers both. \x1B gives 1 * 16 + 11 = 27.
            int hi = k + 2 < visible.size() ? hex_value(visible[k + 1]) : -1;
            int lo = hi >= 0 ? hex_value(visible[k + 2]) : -1;
            if (lo < 0) {
                error = "\\x without two hex digits";
                return false;
            }
            raw += static_cast<char>(hi * 16 + lo);
            k += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + e;
            return false;
        }
    }
    return true;
}

std::string render_terminal(std::string_view raw)
{
    std::string out;
    std::string line;
    size_t column = 0;
    // column is at most line.size(), since it only grows here or returns to 0; past the end,
    // appending therefore hits the right place. "100%\r5%" gives "5%0%", because the older tail is
    // not erased.
    auto put = [&](char c) {
        if (column < line.size())
            line[column] = c;
        else
            line += c;
        ++column;
    };
    for (char c : raw) {
        if (c == '\n') {
            // The whole line is kept, even when the column stands in its middle.
            out += line;
            out += '\n';
            line.clear();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\t') {
            // A tab writes at least one space, up to the next multiple of 8: column 3 goes to 8,
            // and 8 to 16.
            do
                put(' ');
            while (column % 8 != 0);
        } else {
            put(c);
        }
    }
    out += line;
    return out;
}

std::string line_diff(std::string_view expected, std::string_view actual, size_t max_lines)
{
    if (expected == actual)
        return {};
    std::vector<std::string_view> a = split_lines(expected), b = split_lines(actual);
    // Lines that only differ in a last line feed are equal here.
    if (a == b)
        return expected.size() < actual.size() ? "(the actual text has one more line feed at the end)\n"
                                               : "(the actual text lacks the line feed at the end)\n";

    // The common head and tail need no table.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    // Subtracting head stops a line from being counted twice: for one x against two, head is 1 and
    // tail must stay 0.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::vector<std::string_view> mid_a(a.begin() + head, a.end() - tail);
    std::vector<std::string_view> mid_b(b.begin() + head, b.end() - tail);
    std::vector<Op> ops(head, Op::same);
    // Bounds the table of edit_script, which grows with the product: 2000 by 2000 lines just fit,
    // at about 16 MB.
    if (mid_a.size() * mid_b.size() <= 4'000'000) {
        std::vector<Op> middle = edit_script(mid_a, mid_b);
        ops.insert(ops.end(), middle.begin(), middle.end());
    } else { // too large to align: everything in between differs
        ops.insert(ops.end(), mid_a.size(), Op::removed);
        ops.insert(ops.end(), mid_b.size(), Op::added);
    }
    ops.insert(ops.end(), tail, Op::same);

    constexpr size_t context = 3;
    std::vector<bool> shown(ops.size(), false);
    // Marks three lines on both sides of each change. Changes with up to six equal lines between
    // them share a hunk. The test on k keeps the unsigned subtraction from wrapping.
    for (size_t k = 0; k < ops.size(); ++k)
        if (ops[k] != Op::same)
            for (size_t c = k >= context ? k - context : 0; c < ops.size() && c <= k + context; ++c)
                shown[c] = true;

    std::string out;
    size_t lines = 0;
    size_t ia = 0, ib = 0;
    bool in_hunk = false;
    for (size_t k = 0; k < ops.size(); ++k) {
        if (shown[k] && !in_hunk) {
            out += "@@ expected line " + std::to_string(ia + 1) + ", actual line " + std::to_string(ib + 1) +
                   " @@\n";
        }
        in_hunk = shown[k];
        if (shown[k]) {
            // Only text lines count towards the limit, not the @@ headers.
            if (++lines > max_lines) {
                out += "... (more differences)\n";
                return out;
            }
            switch (ops[k]) {
            case Op::same:
                out += " " + std::string(a[ia]) + "\n";
                break;
            case Op::removed:
                out += "-" + std::string(a[ia]) + "\n";
                break;
            case Op::added:
                out += "+" + std::string(b[ib]) + "\n";
                break;
            }
        }
        // Equal lines advance both positions, a removal only ia and an addition only ib. This runs
        // for hidden lines too, or later headers and lines would be wrong.
        if (ops[k] != Op::added)
            ++ia;
        if (ops[k] != Op::removed)
            ++ib;
    }
    return out;
}

} // namespace zor::e2e
