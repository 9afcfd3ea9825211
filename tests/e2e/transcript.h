/* Program output as the end-to-end tests keep it in the repository, and the
   difference of two outputs shown line by line.

   The visible form keeps every byte but shows the invisible ones:
     \r     a carriage return; one that does not start a line is put at the
            start of the next line, after a backslash that ends the line
            before ("\" at the end of a line: no line feed here)
     \t     a tab
     \\     a backslash
     \xHH   any other control byte, and any byte outside ASCII
     \$ \# \[  those characters at the start of a line (where a session file
            gives them another meaning)
   Output that does not end in a line feed ends in "\" and a line feed.
   So a progress bar redrawn three times reads
     \r  [#######...] 14% Program\
     \r  [########..] 16% Program\
     \r  [##########] 100% Program
   and the output can be restored from it byte for byte. */
#ifndef ZOR_TESTS_E2E_TRANSCRIPT_H
#define ZOR_TESTS_E2E_TRANSCRIPT_H

#include <string>
#include <string_view>

namespace zor::e2e {

std::string to_visible(std::string_view raw);

// Restores the output; false with the reason when the text is not a valid
// visible form.
bool from_visible(std::string_view visible, std::string &raw, std::string &error);

// What a terminal would show of the output: a carriage return goes back to
// the start of the line, later characters overwrite earlier ones, a tab
// moves to the next multiple of eight columns.
std::string render_terminal(std::string_view raw);

// Lines that differ between two texts, as "-expected" and "+actual" with
// three lines of context and the line numbers of the expected text; empty
// when the texts are equal.  Long differences are cut after max_lines.
std::string line_diff(std::string_view expected, std::string_view actual, size_t max_lines = 120);

} // namespace zor::e2e

#endif
