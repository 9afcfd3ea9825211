/*
 * Checks how bs_parse_cmdline turns an argument list into options, an optional dump result and an
 * optional loaded session, and checks the usage text word for word. A table of cases drives one
 * parameterised test. For each row the test makes a fresh scratch folder holding one loadable
 * container, fills the folder's path into the arguments and parses them with stdout captured.
 * Dumping and loading take place during parsing, so the test afterwards compares the fields of the
 * result and also looks at the disk.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "../support/test_names.h"
#include "frontend.h"
#include "updater_support.h"

using zor::test::Bytes;
using zor::test::ScratchDir;
using zor::test::StreamCapture;

namespace {

// Expected effect of -w. With none the dump result stays empty, with written it is KU_OK and
// out.bin exists, and with failed it is KU_ERROR_FILEWRITE.
enum class Dump {
    none,
    written,
    failed
};
// Expected effect of -r. With none neither a file name nor a session is set, while failed still
// leaves the name of the refused file next to a null session.
enum class Load {
    none,
    loaded,
    failed
};

// One command line and all it should lead to. The options are compared even when bad is set, so a
// row with a usage error must also list what the other arguments still set.
struct GrammarCase {
    const char *what;
    std::vector<std::string> args; // "{dir}" stands for the scratch folder
    bs_options options;
    Dump dump;
    Load load;
    std::string out; // printed while parsing
};

// Names the case in test listings.
void PrintTo(const GrammarCase &c, std::ostream *os) { *os << c.what; }

// The defaults stand for no dump, no load and nothing printed, so a row spells these out only
// where it differs.
GrammarCase gc(const char *what, std::vector<std::string> args, bs_options options, Dump dump = Dump::none,
               Load load = Load::none, std::string out = "")
{
    return GrammarCase{what, std::move(args), options, dump, load, std::move(out)};
}

// Must stay above grammar_cases: objects in one source file are initialised in order of
// definition, and a row of the table copies this string.
const std::string dump_failed = "Dump failed: 'KU_ERROR_FILEWRITE. Couldn't write to file.'\n\n";

// Serial 0 and card id -1 are the values of options that were not given. That is why "-s 0" and
// "-c -1" are expected to give the same result as an empty command line.
bs_options opts(bool bad, bool all = false, bool force = false, uint32_t serial = 0, int cardid = -1)
{
    return bs_options{bad, all, force, serial, cardid};
}

// A usage error sets bad but does not stop parsing: "-x -a" still sets updateall. A glued value is
// an error that takes no further argument, so in "-s5 -a" the -a counts, whereas in "-s -a" the -a
// is used up as the value and updateall stays false. Numbers must fit entirely: 4294967297 is 2^32
// + 1 and would turn into serial 1 if it were cut to 32 bits. A refused value keeps the earlier
// one, so "-s 5 -s x" leaves 5. A dump ends parsing, whether it succeeds or not.
const GrammarCase grammar_cases[] = {
    gc("no arguments", {}, opts(false)),
    gc("all and force", {"-a", "-f"}, opts(false, true, true)),
    gc("glued flag text", {"-ax", "-f"}, opts(true, false, true)),
    gc("glued flag text after a flag", {"-a", "-afoo"}, opts(true, true)),
    gc("lone dash", {"-"}, opts(true)),
    gc("no dash", {"firmware.bin"}, opts(true)),
    gc("unknown letter", {"-x", "-a"}, opts(true, true)),
    gc("capital letter", {"-A"}, opts(true)),
    gc("value option last", {"-a", "-s"}, opts(true, true)),
    gc("glued value consumes nothing", {"-s5", "-a"}, opts(true, true)),
    gc("glued file name", {"-r/tmp/x"}, opts(true)),
    gc("value that looks like an option is no serial", {"-s", "-a"}, opts(true)),
    gc("serial", {"-s", "77"}, opts(false, false, false, 77)),
    gc("serial zero means none", {"-s", "0"}, opts(false)),
    gc("largest serial", {"-s", "4294967295"}, opts(false, false, false, 4294967295u)),
    gc("serial with trailing text", {"-s", "12abc"}, opts(true)),
    gc("serial without number", {"-s", "abc"}, opts(true)),
    gc("empty serial", {"-s", ""}, opts(true)),
    gc("serial with leading blank", {"-s", " 12"}, opts(true)),
    gc("serial with plus sign", {"-s", "+12"}, opts(true)),
    gc("negative serial", {"-s", "-1"}, opts(true)),
    gc("serial past 32 bits", {"-s", "4294967297"}, opts(true)),
    gc("bad serial after a good one", {"-s", "5", "-s", "x"}, opts(true, false, false, 5)),
    gc("later serial wins", {"-s", "5", "-s", "7"}, opts(false, false, false, 7)),
    gc("card id", {"-c", "2"}, opts(false, false, false, 0, 2)),
    gc("negative card id", {"-c", "-1"}, opts(false)),
    gc("very negative card id", {"-c", "-2147483648"}, opts(false, false, false, 0, INT_MIN)),
    gc("card id without number", {"-c", "x"}, opts(true)),
    gc("card id with trailing text", {"-c", "1abc"}, opts(true)),
    gc("empty card id", {"-c", ""}, opts(true)),
    gc("lone minus card id", {"-c", "-"}, opts(true)),
    gc("card id with plus sign", {"-c", "+1"}, opts(true)),
    gc("huge card id", {"-c", "99999999999"}, opts(true)),
    gc("card id below int", {"-c", "-2147483649"}, opts(true)),
    gc("card and serial", {"-c", "2", "-s", "77"}, opts(false, false, false, 77, 2)),
    gc("dump after a usage error", {"-x", "-w", "{dir}/out.bin"}, opts(true), Dump::written),
    gc("arguments after a dump are not examined", {"-w", "{dir}/out.bin", "-x", "-a"}, opts(false),
       Dump::written),
    gc("dump holds built-in images after -r", {"-r", "{dir}/good.bin", "-w", "{dir}/out.bin"}, opts(false),
       Dump::written, Load::loaded),
    gc("dump without file name", {"-a", "-w"}, opts(true, true)),
    gc("dump with glued name", {"-wout.bin"}, opts(true)),
    gc("dump that cannot be written", {"-w", "{dir}/missing/out.bin", "-a"}, opts(false), Dump::failed,
       Load::none, dump_failed),
    gc("missing container", {"-r", "{dir}/missing.bin"}, opts(false), Dump::none, Load::failed),
    gc("the last -r counts when it fails", {"-r", "{dir}/good.bin", "-r", "{dir}/missing.bin"}, opts(false),
       Dump::none, Load::failed),
    gc("the last -r counts when it loads", {"-r", "{dir}/missing.bin", "-r", "{dir}/good.bin"}, opts(false),
       Dump::none, Load::loaded),
};

class Grammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(Grammar, ParsesTheCommandLine)
{
    const GrammarCase &c = GetParam();
    ScratchDir dir;
    // One valid entry for board type 28, chip 0. Its 32 bytes are the buffer size that the loaded
    // case looks for below.
    zor::test::write_bytes(dir.file("good.bin"), zor::test::entry_bytes(28, 0, 1, 0, Bytes(32, 0x11)));
    std::vector<std::string> args{"zorbootstrap"};
    for (std::string arg : c.args) {
        // The six characters replaced include the slash, so dir.file("") has to end with a
        // separator itself: "{dir}/out.bin" becomes the folder's path followed by out.bin.
        if (size_t at = arg.find("{dir}/"); at != std::string::npos)
            arg.replace(at, 6, dir.file(""));
        args.push_back(arg);
    }
    // Pointers are taken only after args is complete, because a later push_back could move the
    // strings and leave these pointers dangling.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    // Ends the array with a null pointer as main's argv does. The count passed on comes from args
    // and leaves it out.
    argv.push_back(nullptr);

    bs_cmdline cmd;
    StreamCapture out(stdout);
    bs_parse_cmdline(static_cast<int>(args.size()), argv.data(), cmd);
    EXPECT_EQ(out.take(), c.out);

    EXPECT_EQ(cmd.options.bad, c.options.bad);
    EXPECT_EQ(cmd.options.updateall, c.options.updateall);
    EXPECT_EQ(cmd.options.force, c.options.force);
    EXPECT_EQ(cmd.options.serial, c.options.serial);
    EXPECT_EQ(cmd.options.cardid, c.options.cardid);

    // The dump result is an optional value, so "no dump was tried" can be told apart from a dump
    // that returned KU_OK.
    EXPECT_EQ(cmd.dumpresult.has_value(), c.dump != Dump::none);
    if (c.dump == Dump::written) {
        EXPECT_EQ(cmd.dumpresult, KU_OK);
        // The built-in set: five images, the bitstream among them.
        EXPECT_GT(std::filesystem::file_size(dir.file("out.bin")), 28734918u);
    }
    if (c.dump == Dump::failed) {
        EXPECT_EQ(cmd.dumpresult, KU_ERROR_FILEWRITE);
    }
    // Also covers the failed dump, whose target lies in a folder that does not exist: nothing may
    // appear under the plain name either.
    if (c.dump != Dump::written) {
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.bin")));
    }

    switch (c.load) {
    case Load::none:
        EXPECT_EQ(cmd.loadfile, nullptr);
        EXPECT_EQ(cmd.session, nullptr);
        break;
    case Load::loaded:
        EXPECT_EQ(cmd.loadresult, KU_OK);
        // Has to be an ASSERT, since the next line dereferences the session.
        ASSERT_NE(cmd.session, nullptr);
        EXPECT_EQ(cmd.session->cards[0].data[0].buffersize, 32u);
        break;
    case Load::failed:
        EXPECT_EQ(cmd.loadresult, KU_ERROR_FILEREAD);
        // In the row that loads good.bin first, a null session proves that the later failure also
        // discards the session already loaded.
        EXPECT_EQ(cmd.session, nullptr);
        EXPECT_EQ(std::string(cmd.loadfile), dir.file("missing.bin"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, Grammar, testing::ValuesIn(grammar_cases),
                         zor::test_names::NamedByWhat());

// The text is compared as a whole, so a change in order, spacing or the closing blank line fails
// here and must be made in both places.
TEST(Usage, ListsTheSixOptionsInOrder)
{
    StreamCapture out(stdout);
    bs_print_usage();
    EXPECT_EQ(out.take(), " Options:\n"
                          " -a               : Update all cards without interaction.\n"
                          " -f               : Force update of all chips (ignore version check).\n"
                          " -w <filename>    : Dump upgrade configuration to file.\n"
                          " -r <filename>    : Use upgrade configuration file.\n"
                          " -s <#>           : Program card with serial <#>.\n"
                          " -c <#>           : Program card with id <#>.\n"
                          "\n");
}

} // namespace
