// The options files' text: what a line is, how the reader walks a file and
// how the writer rewrites one.  Pure functions on memory, so that tests and
// the fuzz target reach them without files; ku_clib_optionfile.cpp adds the
// files.
#ifndef KU_CLIB_OPTIONFILE_H
#define KU_CLIB_OPTIONFILE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "vizovi.h"

namespace ku_optionfile {

// Longest line the format knows; longer lines are kept whole but never
// taken for a header or an option.
inline constexpr size_t line_max = 255;

// Largest old content a rewrite holds in memory (a file of options is a few
// kilobytes): above it the file is left alone with KU_ERROR_MALLOC.
inline constexpr size_t content_max = size_t{16} << 20;

// Sections: none before the first header; headers name cards 0 to 9 only.
inline constexpr int no_section = -1;

// The card of a header line "[cardD]...", or no_section.
int header_card(std::string_view line);
inline bool is_comment(std::string_view line) { return !line.empty() && line[0] == '#'; }

// "code=value": optional leading blanks, two decimal int numbers and
// nothing between them but '='; trailing blanks (a CR among them) allowed.
bool parse_option(std::string_view line, int &code, int &value);

// Calls f(code, value) for every option line of `card`'s sections in
// content, in order; `section` carries the open section from one file to
// the next.
template <class F>
void each_option(std::string_view content, int card, int &section, F &&f)
{
    while (!content.empty()) {
        const size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        int code = 0;
        int value = 0;
        if (line.size() > line_max || is_comment(line))
            continue;
        if (int c = header_card(line); c != no_section)
            section = c;
        else if (section == card && parse_option(line, code, value))
            f(code, value);
    }
}

// The file content after storing code=value for card into `old`.
std::string rewrite(std::string_view old, int card, int code, int value);

} // namespace ku_optionfile

// ku_option_load()'s file fall-back: the value of `option` in the files,
// KU_ERROR_NODATA when they hold none for this card (pvalue unchanged).
int ku_optionfile_load(ku_handle *ku, int option, int *pvalue);

#endif
