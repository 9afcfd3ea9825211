// The visible form of program output, the terminal rendering, the line
// difference and the session files: the end-to-end tests stand on them.
#include <gtest/gtest.h>

#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

// The text holds a tabbed line, three draws of one bar and a last draw without a line feed, so
// several tests can feed the same bytes to the visible form and to the terminal rendering.
const std::string bar_output = "  plx     1.4.3.1\t1288\t'plx eeprom'\n\n"
                               "\r  [....] 0% Program\r  [##..] 50% Program\r  [####] 100% Program\n"
                               "\r  [....] 0% Verify";

TEST(VisibleForm, PutsEachRedrawOfABarOnItsOwnLine)
{
    // The first carriage return follows a line feed and so opens its line without a backslash
    // before it. The next two stand in mid-line and each cost a backslash and a line feed.
    EXPECT_EQ(to_visible(bar_output), "  plx     1.4.3.1\\t1288\\t'plx eeprom'\n\n"
                                      "\\r  [....] 0% Program\\\n"
                                      "\\r  [##..] 50% Program\\\n"
                                      "\\r  [####] 100% Program\n"
                                      "\\r  [....] 0% Verify\\\n");
}

TEST(VisibleForm, GivesBackEveryOutputByteForByte)
{
    // The bytes need an array because a string made from the bare literal would stop at the
    // embedded NUL. The spaces after the hex escapes matter too: without one, the d and e of "del"
    // would be read as more hex digits.
    static constexpr char control_bytes[] = "nul \0 bell \a escape \x1b del \x7f high \xff\n";
    // The list includes text that looks like escapes, commands, comments and statuses, since such
    // output must not be mistaken for the markup of a session.
    const std::string outputs[] = {
        "",
        "\n",
        "no line feed at the end",
        bar_output,
        "\r\r\n\r",
        "a back\\slash, \\r and \\\\ as text\n",
        "$ not a command\n# not a comment\n[exit 0] not a status\n",
        std::string(control_bytes, sizeof control_bytes - 1),
        "\\\n",
    };
    for (const std::string &raw : outputs) {
        std::string visible = to_visible(raw), back, error;
        ASSERT_TRUE(from_visible(visible, back, error)) << visible << ": " << error;
        EXPECT_EQ(back, raw) << visible;
        EXPECT_TRUE(visible.empty() || visible.back() == '\n') << visible;
        // A byte above 0x7F fails on either kind of char: it is negative and below 0x20 where char
        // is signed, and above 0x7E where it is unsigned.
        for (char c : visible)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "invisible byte in " << visible;
    }
}

TEST(VisibleForm, RefusesWhatNoOutputGives)
{
    // In order: a backslash with nothing after it, not even a line feed, an unknown escape, a hex
    // escape cut short, and one without hex digits.
    for (const char *bad : {"trailing \\", "\\q", "\\x4", "\\xZZ"}) {
        std::string raw, error;
        EXPECT_FALSE(from_visible(bad, raw, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Terminal, ShowsTheLastDrawOfEachLineWithTabsExpanded)
{
    // The first line ends at column 17 before its tab, which therefore becomes seven spaces up to
    // column 24. "1288" then ends at 28 and its tab gives four.
    EXPECT_EQ(render_terminal(bar_output), "  plx     1.4.3.1       1288    'plx eeprom'\n\n"
                                           "  [####] 100% Program\n"
                                           "  [....] 0% Verify");
    // A shorter draw leaves the tail of a longer one, as on a terminal.
    EXPECT_EQ(render_terminal("\r100% Program/Verify\r 99%\n"), " 99% Program/Verify\n");
}

TEST(LineDiff, NamesTheLinesThatDifferWithTheirContext)
{
    EXPECT_EQ(line_diff("a\nb\n", "a\nb\n"), "");
    EXPECT_EQ(line_diff("1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nfive\n6\n7\n8\n9\n"),
              "@@ expected line 2, actual line 2 @@\n"
              " 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n+9\n");
    EXPECT_NE(line_diff("a\n", "a"), "") << "a missing line feed is a difference";
    std::string many_a, many_b;
    // No line of one text occurs in the other, so the full difference would run to 1000 lines.
    for (int k = 0; k < 500; ++k) {
        many_a += "line " + std::to_string(k) + "\n";
        many_b += "other " + std::to_string(k) + "\n";
    }
    std::string cut = line_diff(many_a, many_b, 20);
    EXPECT_NE(cut.find("... (more differences)"), std::string::npos);
    // The margin above 20 leaves room for the header and the closing mark.
    EXPECT_LT(std::count(cut.begin(), cut.end(), '\n'), 25);
}

TEST(SessionFile, ReadsCommandsOutputsStatusesAndCommentsAndWritesThemBack)
{
    const std::string text = "# story\n"
                             "$ zorsim create boards\n"
                             "/dev/belmar0  serial 1001  boards/belmar0\n"
                             "\n"
                             "$ false\n"
                             "[exit 1]\n"
                             "# between\n"
                             "$ true\n"
                             "# the end\n";
    Session s;
    std::string error;
    ASSERT_TRUE(parse_session(text, s, error)) << error;
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].comments, std::vector<std::string>{"# story"});
    // The blank line before the next command belongs to the output and must survive.
    EXPECT_EQ(s.steps[0].expected, "/dev/belmar0  serial 1001  boards/belmar0\n\n");
    EXPECT_EQ(s.steps[1].status, "exit 1");
    EXPECT_EQ(s.steps[1].expected, "");
    // Lines count from one, with comments, outputs and statuses included.
    EXPECT_EQ(s.steps[2].line, 8u);
    // These comments have no command after them to belong to, so the session itself holds them.
    EXPECT_EQ(s.trailing_comments, std::vector<std::string>{"# the end"});
    EXPECT_EQ(format_session(s), text);

    // In order: output before any command, output after a status, no command at all, and two
    // statuses for one command.
    for (const char *bad : {"output first\n$ true\n", "$ true\n[exit 1]\nmore output\n", "# only a comment\n",
                            "$ true\n[exit 1]\n[exit 2]\n"}) {
        EXPECT_FALSE(parse_session(bad, s, error)) << bad;
    }
}

TEST(SessionStep, ReportsOutputStatusAndStandardErrorThatDiffer)
{
    Sandbox box;
    // The braces give the comments, command, expected output, status and line number. Output and
    // status match here, so standard error alone has to raise the problem.
    Step step{{}, "echo one; echo two >&2; exit 3", "one\n", "exit 3", 1};
    Step actual;
    std::string problems = run_step(box, step, actual);
    EXPECT_NE(problems.find("standard error:\ntwo\n"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("standard output differs"), std::string::npos) << problems;

    // The shell's printf turns \r into a carriage return, so the output is "a", a return and "b"
    // without a line feed. Both the second line and the status differ from what is expected.
    step = Step{{}, "printf 'a\\rb'; exit 0", "a\\\n\\rc\\\n", "exit 1", 2};
    problems = run_step(box, step, actual);
    EXPECT_NE(problems.find("-\\rc\\\n+\\rb\\\n"), std::string::npos) << problems;
    EXPECT_NE(problems.find("ended with [exit 0], expected [exit 1]"), std::string::npos) << problems;
    EXPECT_EQ(actual.expected, "a\\\n\\rb\\\n");
    // Exit status 0 is kept as an empty status, the same as a session step with no status line.
    EXPECT_EQ(actual.status, "");

    // The 2 is printed by echo and comes from zorsim run without arguments. The last command is
    // echo, so the step itself ends with 0.
    step = Step{{},
                "ls firmware/plx_2_2_0_1.bin && zorsim 2>/dev/null; echo $?",
                "firmware/plx_2_2_0_1.bin\n2\n",
                "",
                3};
    EXPECT_EQ(run_step(box, step, actual), "") << "the firmware link and the tools are there";
}

} // namespace
} // namespace zor::e2e
