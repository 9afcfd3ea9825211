// The user guide (README.md) runs as written: every command block is either
// run here, against virtual boards, or says why it is not; what the guide
// shows of a command's output is what the command prints.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/test_names.h"
#include "guide.h"
#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

namespace fs = std::filesystem;

const std::string readme = std::string(ZOR_SOURCE_DIR) + "/README.md";

// Ends the last line with a newline too, so the joined setup can stand directly in front of a
// command.
std::string join(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// Google Test calls this to register the GuideSession tests, before any test runs, so an exception
// here would not show up as a test failure. Returning a name instead keeps one test alive, which
// reads the guide again and fails with the real error.
std::vector<std::string> session_names()
{
    try {
        std::vector<std::string> names = parse_guide(read_text(readme)).sessions();
        // Without a name there would be no GuideSession test at all. "none" matches no block, and
        // the session count in the Guide test is what fails then.
        return names.empty() ? std::vector<std::string>{"none"} : names;
    } catch (const std::exception &) {
        return {"unreadable"}; // the test of that name says why
    }
}

TEST(Guide, MarksEveryBlockAndSetsUpTheShellOnce)
{
    Guide guide = parse_guide(read_text(readme));
    // Comparing with an empty list, rather than asking empty(), makes a failure print the
    // problems.
    EXPECT_EQ(guide.problems, std::vector<std::string>{});
    EXPECT_FALSE(guide.setup.empty()) << "the guide says how to put the tools on PATH";
    // The lower bounds catch a guide that parses without problems but has lost its blocks.
    EXPECT_GE(guide.sessions().size(), 5u);
    EXPECT_GE(guide.shown_only, 1u);
}

TEST(GuideReader, FindsBlocksMarkersAndTheirProblems)
{
    const std::string text = "# Title\n"
                             "<!-- not run: installs packages -->\n"
                             "```sh\n"
                             "apt-get install things\n"
                             "```\n"
                             "<!-- run: shell setup -->\n"
                             "```sh\n"
                             "$ export PATH=here:$PATH\n"
                             "```\n"
                             "text\n"
                             "<!-- run: one, on boards made with: --boards 2 -->\n"
                             "```console\n"
                             "$ zorbootstrap -a \\\n"
                             "  -f\n"
                             "banner\n"
                             "...\n"
                             "$ zorinfo\n"
                             "```\n"
                             "<!-- run: two -->\n"
                             "```console\n"
                             "$ true\n"
                             "```\n";
    Guide g = parse_guide(text);
    EXPECT_EQ(g.problems, std::vector<std::string>{});
    EXPECT_EQ(g.shown_only, 1u);
    EXPECT_EQ(g.setup, std::vector<std::string>{"export PATH=here:$PATH"});
    ASSERT_EQ(g.blocks.size(), 2u);
    EXPECT_EQ(g.blocks[0].session, "one");
    EXPECT_EQ(g.blocks[0].machine, "--boards 2");
    ASSERT_EQ(g.blocks[0].commands.size(), 2u);
    // The continuation keeps its backslash, newline and indent, since the shell is to read it as
    // the guide has it.
    EXPECT_EQ(g.blocks[0].commands[0].command, "zorbootstrap -a \\\n  -f");
    EXPECT_EQ(g.blocks[0].commands[0].shown, (std::vector<std::string>{"banner", "..."}));
    EXPECT_EQ(g.blocks[0].commands[0].line, 13u);
    EXPECT_EQ(g.blocks[1].machine, "");
    EXPECT_EQ(g.sessions(), (std::vector<std::string>{"one", "two"}));

    const char *bad[] = {
        "```sh\nmake\n```\n",                            // no marker
        "<!-- run: x -->\n\ntext\n```sh\n$ true\n```\n", // marker away from its block
        "<!-- run: x -->\n```sh\noutput\n$ true\n```\n", // output before a command
        "<!-- run: x -->\n```sh\n```\n",                 // nothing to run
        "<!-- not run: -->\n```sh\nmake\n```\n",         // no reason
        "<!-- run: x -->\n```sh\n$ true\n",              // not closed
        "Run it:\n\n    $ zorbootstrap\n",               // indented command
    };
    // Asks for at least one problem, not for a certain one: the text with the marker away from its
    // block, for example, yields two.
    for (const char *b : bad)
        EXPECT_FALSE(parse_guide(b).problems.empty()) << b;
}

TEST(GuideReader, MatchesShownLinesWithEllipsesAndIgnoresTrailingBlanks)
{
    using L = std::vector<std::string>;
    EXPECT_TRUE(shown_lines_match({"a", "...", "d"}, {"a", "b", "c", "d"}));
    // The two empty lines at the end are dropped first, then "..." stands for no line at all.
    EXPECT_TRUE(shown_lines_match({"a", "...", "d"}, {"a", "d", "", ""}));
    EXPECT_TRUE(shown_lines_match({"..."}, {}));
    EXPECT_TRUE(shown_lines_match({"a  "}, {"a"}));
    EXPECT_TRUE(shown_lines_match({}, {""}));
    EXPECT_FALSE(shown_lines_match({}, {"a"})) << "no lines shown: the command prints nothing";
    EXPECT_FALSE(shown_lines_match({"a", "...", "d"}, {"a", "b"}));
    // Matching is anchored at both ends: without "..." in front, the extra "a" is a mismatch.
    EXPECT_FALSE(shown_lines_match(L{"b"}, {"a", "b"}));
    EXPECT_FALSE(shown_lines_match({"...", "x", "..."}, {"a", "b"}));
}

class GuideSession : public testing::TestWithParam<std::string> {};

TEST_P(GuideSession, RunsAsTheGuideShows)
{
    Guide guide = parse_guide(read_text(readme));
    // A block with a problem may be missing from the list, so running the rest would prove little.
    ASSERT_EQ(guide.problems, std::vector<std::string>{});

    // The guide runs from the top of a checkout with a build in `build`.
    Sandbox box(false);
    fs::create_directory_symlink(ZOR_BINARY_DIR, fs::path(box.path()) / "build");
    const std::string setup = join(guide.setup);
    // Set once per session: a later block finds the boards as the earlier commands left them.
    bool machine_made = false;
    for (const GuideBlock &block : guide.blocks) {
        if (block.session != GetParam())
            continue;
        // Filled afresh for each block, so a block without boards runs without the machine's
        // environment even after another block made one.
        std::vector<std::string> env;
        if (!block.machine.empty()) {
            if (!machine_made) {
                zor::test::Finished made =
                    box.run(setup + "zorsim create machine " + block.machine + " >/dev/null");
                ASSERT_EQ(made.status, 0) << "README.md:" << block.line << ": " << made.err;
                machine_made = true;
            }
            env = box.machine_env("machine");
        }
        for (const GuideCommand &c : block.commands) {
            // The setup goes in front of each command as text; it is not run once for the session.
            zor::test::Finished done = box.run(setup + c.command, env, true);
            std::vector<std::string> shown = text_lines(render_terminal(done.out));
            // Status 0 alone is not enough: a timeout, a signal or a differing line fails the
            // command as well.
            bool ok =
                !done.timed_out && done.signal == 0 && done.status == 0 && shown_lines_match(c.shown, shown);
            if (!ok) {
                ADD_FAILURE() << "README.md:" << c.line << ": $ " << c.command << "\nended with ["
                              << status_text(done) << "]" << (done.timed_out ? " (timed out)" : "")
                              << "\nthe guide shows:\n"
                              << join(c.shown) << "the terminal shows:\n"
                              << join(shown);
                return; // later commands build on this one
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readme, GuideSession, testing::ValuesIn(session_names()),
                         [](const testing::TestParamInfo<std::string> &param) {
                             // Google Test allows only letters, digits and underscores in these
                             // names, while a session name may hold blanks. The results must also
                             // differ from each other, or registration fails.
                             return zor::test_names::test_name(param.param);
                         });

} // namespace
} // namespace zor::e2e
