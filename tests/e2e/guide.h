// The command blocks of the user guide (README.md), so that a test can run
// every command in it and compare what it prints with what the guide shows.
//
// Every fenced block of the guide is preceded by a marker comment:
//   <!-- not run: REASON -->                   shown only (builds, installs)
//   <!-- run: shell setup -->                   lines every command runs after
//   <!-- run: NAME -->                          a session: commands run in a
//                                               scratch folder, blocks of one
//                                               NAME in order in the same one
//   <!-- run: NAME, on boards made with: ARGS -->
//                                               the same on a machine whose
//                                               boards `zorsim create` made
//                                               with ARGS (made at the first
//                                               such block of the session)
// In a run block, "$ " starts a command (a line ending in " \" goes on in
// the next line); the lines after it, up to the next command, are what the
// terminal shows of its output, a line "..." standing for any number of
// lines.  Every command must end with status 0.
#ifndef ZOR_TESTS_E2E_GUIDE_H
#define ZOR_TESTS_E2E_GUIDE_H

#include <string>
#include <vector>

namespace zor::e2e {

struct GuideCommand {
    std::string command;
    std::vector<std::string> shown; // output lines as the guide shows them
    size_t line = 0;
};

struct GuideBlock {
    std::string session; // empty for the shell setup
    std::string machine; // zorsim create arguments; empty: none
    std::vector<GuideCommand> commands;
    size_t line = 0; // line of the marker
};

struct Guide {
    std::vector<std::string> setup; // commands of the shell setup block
    std::vector<GuideBlock> blocks; // run blocks, in the order of the guide
    size_t shown_only = 0;          // blocks marked "not run"
    std::vector<std::string> problems;

    std::vector<std::string> sessions() const; // names in order of first use
};

Guide parse_guide(const std::string &markdown);

// Whether output lines match what the guide shows ("..." stands for any
// lines).  Trailing blanks of a line and empty lines at the end do not count.
bool shown_lines_match(const std::vector<std::string> &shown, const std::vector<std::string> &actual);

// The lines of a text as shown_lines_match takes them.
std::vector<std::string> text_lines(const std::string &text);

} // namespace zor::e2e

#endif
