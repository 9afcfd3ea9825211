// The options files: the rewrite as a table of contents before and after,
// then the files themselves on a virtual machine (its system folder is the
// board directory's "etc", HOME a folder of the test's own).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ku_clib_optionfile.h"
#include "ku_internal.h"
#include "sim_board.h"

namespace {

namespace fs = std::filesystem;

// One row of the rewrite table: setting option code to value for card must turn the text before
// into exactly after. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct RewriteCase {
    const char *name;
    std::string before;
    int card, code, value;
    std::string after;
};

// One "#" and 254 letters make 255 characters, so a reader that cut lines into 255-character
// pieces would find "5=7" at the start of the next piece and take it for an option.
const std::string long_comment = "#" + std::string(254, 'a') + "5=7";           // 258 characters
// It starts like the header of card 1 but runs on to 307 characters. The option below it must
// still count as card 0's.
const std::string long_header = "[card1]" + std::string(300, 'x');              // not a header
// Without the blanks this would read as option 1. At 261 characters it must be copied untouched,
// and the new "1=2" goes below it.
const std::string blank_line_tail = std::string(250, ' ') + "1=1" + "        "; // 261 characters

// A row holds the whole text, so it also pins what must not change. In NormalisesOnlyItsOwnSection
// " 5=7" loses its blank and "+6=+1" becomes "6=1" under [card0], while "5 = 7" is no option and
// stays, as does " 5=1" under [card1]. A new option goes to the end of the text, and gets a fresh
// header when the last section belongs to another card.
const RewriteCase rewrite_cases[] = {
    {"EmptyFile", "", 0, 5, 7, "[card0]\n5=7\n"},
    {"ChangesTheOption", "[card0]\n5=7\n6=1\n", 0, 5, 9, "[card0]\n5=9\n6=1\n"},
    {"AddsANewOptionAtTheEnd", "[card0]\n5=9\n6=1\n", 0, 8, 2, "[card0]\n5=9\n6=1\n8=2\n"},
    {"AddsAHeaderAfterAnotherCard", "[card0]\n5=9\n[card1]\n3=3\n", 0, 8, 2,
     "[card0]\n5=9\n[card1]\n3=3\n[card0]\n8=2\n"},
    {"NormalisesOnlyItsOwnSection", "# mine\n[card0]\n 5=7\n5 = 7\n+6=+1\n-3=-4\n[card1]\n 5=1\n", 0, 8, 2,
     "# mine\n[card0]\n5=7\n5 = 7\n6=1\n-3=-4\n[card1]\n 5=1\n[card0]\n8=2\n"},
    {"CardTwelveIsNoHeader", "[card0]\n1=1\n[card12]\n2=2\n", 0, 2, 5, "[card0]\n1=1\n[card12]\n2=5\n"},
    {"LastLineWithoutNewline", "[card0]\n5=7", 0, 5, 8, "[card0]\n5=8\n"},
    {"TrailingTextIsNoOption", "[card0]\n5=7abc\n", 0, 5, 8, "[card0]\n5=7abc\n5=8\n"},
    {"SecondCard", "[card0]\n5=7\n[card3]\n5=1\n", 3, 5, 2, "[card0]\n5=7\n[card3]\n5=2\n"},
    {"EveryCopyOfTheOptionChanges", "[card0]\n5=1\n5=2\n", 0, 5, 3, "[card0]\n5=3\n5=3\n"},
    {"CarriageReturnsEndAnOption", "[card0]\r\n5=7\r\n", 0, 6, 1, "[card0]\r\n5=7\n6=1\n"},
    {"ALongCommentStaysWhole", "[card0]\n" + long_comment + "\n", 0, 5, 9,
     "[card0]\n" + long_comment + "\n5=9\n"},
    {"ALongLineIsNoHeader", "[card0]\n" + long_header + "\n5=7\n", 0, 5, 9,
     "[card0]\n" + long_header + "\n5=9\n"},
    {"ALongLineIsNoOption", "[card0]\n" + blank_line_tail + "\n", 0, 1, 2,
     "[card0]\n" + blank_line_tail + "\n1=2\n"},
    {"NoSectionYet", "# only a comment\n4=4\n", 0, 4, 5, "# only a comment\n4=4\n[card0]\n4=5\n"},
};

class Rewrite : public testing::TestWithParam<RewriteCase> {};

// Works on strings in memory alone, so a failure here lies in the rewriting and not in file
// handling.
TEST_P(Rewrite, GivesTheFileByteForByte)
{
    const RewriteCase &c = GetParam();
    EXPECT_EQ(ku_optionfile::rewrite(c.before, c.card, c.code, c.value), c.after);
}

// The lambda names each instance after its row, so a failure shows the row's name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Contents, Rewrite, testing::ValuesIn(rewrite_cases),
                         [](const testing::TestParamInfo<RewriteCase> &p) { return p.param.name; });

// Gives an empty string for a file that can't be opened, so a missing file and an empty one look
// the same here. Tests that care about the difference ask fs::exists.
std::string read_text(const std::string &path)
{
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons need.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string &path, const std::string &text)
{
    // The temporary stream replaces any old content and is closed at the end of the statement, so
    // the library's next read sees the complete text.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs f in a child process as an ordinary user; its exit status.
int as_user(const std::function<int()> &f)
{
    // Giving up the super-user's rights can't be undone, so it happens in a child and the test
    // process keeps them.
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first: after setuid the process would no longer have the right
        // to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(120);
        // _exit ends the child without running the exit handlers and buffers it inherited from the
        // test program. Only the low 8 bits of f's result reach the parent, so f must return a
        // value from 0 to 255.
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 255 stands for a child ended by a signal, which has no exit status of its own.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A board at card 0 on a virtual machine; the test runs as the super-user,
// so the writer's file is the system file.
class OptionFiles : public vizovi_test::OpenedBelmar2 {
protected:
    // HOME points at the test's folder before the base class sets up, so nothing done from there
    // on can reach the real options file of whoever runs the tests.
    void SetUp() override
    {
        ASSERT_EQ(getuid(), 0u) << "these tests write the system file as the super-user";
        home_ = sim_.path() + "/home";
        fs::create_directory(home_);
        // The child of as_user runs under another user id and must be able to create its file
        // here.
        fs::permissions(home_, fs::perms::all);
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        // An empty optional records that HOME was not set, which differs from set but empty.
        old_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", home_.c_str(), 1);
        OpenedBelmar2::SetUp();
    }
    // Undoes SetUp in reverse: the base class finishes while HOME still names the test's folder,
    // and then HOME is restored or removed, whichever it was before.
    void TearDown() override
    {
        OpenedBelmar2::TearDown();
        if (old_home_)
            setenv("HOME", old_home_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // With option_store off, ku_option_save and ku_option_load work on the options files, which is
    // what these tests look at.
    zorsim::testing::KeyValues settings() const override
    {
        return {{"video", "on"}, {"option_store", "off"}};
    }

    // The file written when the process runs as the super-user.
    std::string system_file() const { return sim_.path() + "/etc/zor.rc"; }
    // The file written for an ordinary user; reading takes it after the system file.
    std::string user_file() const { return home_ + "/.zor.rc"; }

    std::string home_;
    std::optional<std::string> old_home_;
};

// Three saves cover creating the file with its header, changing a line in place, and adding a line
// at the end.
TEST_F(OptionFiles, SavingWithoutStoredValuesWritesTheSystemFile)
{
    EXPECT_EQ(ku_option_save(ku_, 5, 7), KU_OK);
    EXPECT_EQ(read_text(system_file()), "[card0]\n5=7\n");
    EXPECT_EQ(ku_option_save(ku_, 5, 9), KU_OK);
    EXPECT_EQ(ku_option_save(ku_, 8, 2), KU_OK);
    EXPECT_EQ(read_text(system_file()), "[card0]\n5=9\n8=2\n");
    int value = 0;
    EXPECT_EQ(ku_option_load(ku_, 8, &value), KU_OK);
    EXPECT_EQ(value, 2);
    // The new content is prepared under this name, which must be gone after a successful save.
    EXPECT_FALSE(fs::exists(sim_.path() + "/etc/.zor.rc.new"));
}

// Separates two failures: a file that exists without the option gives KU_ERROR_NODATA, and no file
// at all gives KU_ERROR_FILEREAD. The 42 shows that the caller's variable is left alone in both
// cases.
TEST_F(OptionFiles, LoadingAnOptionNoFileHoldsIsNoData)
{
    write_text(system_file(), "[card1]\n5=7\n");
    int value = 42;
    EXPECT_EQ(ku_option_load(ku_, 5, &value), KU_ERROR_NODATA);
    EXPECT_EQ(value, 42);
    fs::remove(system_file());
    EXPECT_EQ(ku_option_load(ku_, 5, &value), KU_ERROR_FILEREAD);
    EXPECT_EQ(value, 42);
}

// Both files are read, the system file first, and a later match replaces an earlier one: option 5
// becomes 1 and then 2. Option 6 stands only in the system file and keeps its 6.
TEST_F(OptionFiles, TheUserFileWinsOverTheSystemFile)
{
    write_text(system_file(), "[card0]\n5=1\n6=6\n");
    write_text(user_file(), "[card0]\n5=2\n");
    int value = 0;
    // The 3 does not choose the section: the values still come from [card0], the card the handle
    // was opened on.
    EXPECT_EQ(ku_option_file_read(ku_, 3, 0, 5, &value), KU_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ku_option_file_read(ku_, 3, 0, 6, &value), KU_OK);
    EXPECT_EQ(value, 6);
    // Asking for one option needs somewhere to put its value, so a null pointer is refused.
    EXPECT_EQ(ku_option_file_read(ku_, 0, 0, 6, nullptr), KU_ERROR_PARAMETER);
}

// The current section is not reset between the files. The system file ends inside [card0], so the
// user file's "5=2" counts for card 0 though it has no header, while "5=1" belongs to card 1.
TEST_F(OptionFiles, TheSectionRunsOnFromTheSystemFileIntoTheUserFile)
{
    write_text(system_file(), "[card1]\n5=1\n[card0]\n");
    write_text(user_file(), "5=2\n");
    int value = 0;
    EXPECT_EQ(ku_option_file_read(ku_, 0, 0, 5, &value), KU_OK);
    EXPECT_EQ(value, 2);
}

TEST_F(OptionFiles, ApplyingSetsEveryOptionInFileOrderAndReportsFailures)
{
    ASSERT_EQ(ku_close(ku_), KU_OK); // a fresh open with a failing option
    // Makes setting option 7 fail with status 79, the number expected in the printed line below.
    sim_.set("belmar", 0, "fail_option", "7:79");
    // The new handle goes back into ku_, so the fixture goes on with an open handle.
    ASSERT_EQ(ku_openex(&ku_, "PCI,card:0", vizovi_test::updater_program, 0, 0, 0), KU_OK);
    write_text(system_file(), "[card0]\n5=1\n7=3\n[card1]\n9=9\n");
    write_text(user_file(), "[card0]\n5=2\n6=4\n");
    testing::internal::CaptureStdout();
    // Here the 1 asks for the options to be set on the board, and code -1 means no single option
    // is wanted, so the null pointer is accepted. A failing option is printed and passed over: 6=4
    // comes after it and is still set, and the result stays KU_OK.
    EXPECT_EQ(ku_option_file_read(ku_, 0, 1, -1, nullptr), KU_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "this_code=7 this_value=3 err=79\n");
    int value = 0;
    EXPECT_EQ(ku_option_get(ku_, 5, &value), KU_OK);
    EXPECT_EQ(value, 2) << "the later line was set last";
    EXPECT_EQ(ku_option_get(ku_, 6, &value), KU_OK);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(ku_option_get(ku_, 9, &value), KU_OK);
    EXPECT_EQ(value, 0) << "another card's option";
}

// The system file is read before HOME is needed, so the call reports an error and has stored a
// value all the same. A caller can't take the failure to mean that value is unchanged.
TEST_F(OptionFiles, AMissingHomeFailsTheReadAfterTheSystemFile)
{
    write_text(system_file(), "[card0]\n5=1\n");
    unsetenv("HOME");
    int value = 0;
    EXPECT_EQ(ku_option_file_read(ku_, 0, 0, 5, &value), KU_ERROR_FILEREAD);
    EXPECT_EQ(value, 1);
    // The slash, 250 letters and "/.zor.rc" make a name of 259 characters, which is treated like a
    // missing HOME.
    const std::string too_long(250, 'h');
    setenv("HOME", ("/" + too_long).c_str(), 1);
    // Cleared so that the 1 expected below must come from the second read.
    value = 0;
    EXPECT_EQ(ku_option_file_read(ku_, 0, 0, 5, &value), KU_ERROR_FILEREAD);
    EXPECT_EQ(value, 1);
}

// The writer chooses its file by user id, so the same call that writes the system file elsewhere
// writes the one under HOME from the child.
TEST_F(OptionFiles, AnOrdinaryUserWritesTheUserFile)
{
    ku_handle *ku = ku_;
    fs::permissions(sim_.path(), fs::perms::owner_all | fs::perms::others_exec); // the way to HOME
    EXPECT_EQ(as_user([ku] { return ku_option_file_write(ku, 0, 5, 7); }), KU_OK);
    EXPECT_EQ(read_text(user_file()), "[card0]\n5=7\n");
    EXPECT_FALSE(fs::exists(system_file()));
    // A HOME too long for the file's name counts as missing.
    setenv("HOME", ("/" + std::string(248, 'h')).c_str(), 1);
    // The child inherits the HOME set just above. The full name would have 249 + 8 = 257
    // characters.
    EXPECT_EQ(as_user([ku] { return ku_option_file_write(ku, 0, 5, 8); }), KU_ERROR_FILEWRITE);
    unsetenv("HOME");
    EXPECT_EQ(as_user([ku] { return ku_option_file_write(ku, 0, 5, 8); }), KU_ERROR_FILEWRITE);
    // Neither failed write touched the file saved earlier.
    EXPECT_EQ(read_text(user_file()), "[card0]\n5=7\n");
}

// Saving replaces the file by a new one, which could easily lose the permissions or put a plain
// file where the link was. Both must survive, with the new content in the file the link points to.
TEST_F(OptionFiles, TheFileKeepsItsModeAndItsLink)
{
    const std::string real = sim_.path() + "/shared";
    fs::create_directory(real);
    write_text(real + "/options", "[card0]\n5=7\n");
    // Set explicitly, since the mode of a newly created file depends on the umask.
    chmod((real + "/options").c_str(), 0640);
    // A relative link counts from the folder it lies in: from etc, "../shared/options" leads to
    // the shared folder made above.
    fs::create_symlink("../shared/options", system_file());
    EXPECT_EQ(ku_option_file_write(ku_, 0, 5, 9), KU_OK);
    EXPECT_TRUE(fs::is_symlink(system_file()));
    EXPECT_EQ(read_text(real + "/options"), "[card0]\n5=9\n");
    struct stat st {};
    ASSERT_EQ(stat((real + "/options").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Looks for a leftover beside the real file, not beside the link.
    EXPECT_FALSE(fs::exists(real + "/.zor.rc.new"));
}

// The target is an absolute path here, so it must be used as it stands and not joined to the
// link's folder.
TEST_F(OptionFiles, ALinkByItsWholePathIsFollowedToo)
{
    const std::string real = sim_.path() + "/elsewhere.rc";
    write_text(real, "# kept\n");
    fs::create_symlink(real, system_file());
    EXPECT_EQ(ku_option_file_write(ku_, 0, 1, 2), KU_OK);
    EXPECT_TRUE(fs::is_symlink(system_file()));
    EXPECT_EQ(read_text(real), "# kept\n[card0]\n1=2\n");
}

// A save that can't be completed must leave the old file byte for byte, whether writing stops
// midway or can't begin.
TEST_F(OptionFiles, AFailedWriteLeavesTheOldFile)
{
    // 8 + 4 + 103 = 115 bytes; with "5=123456" in place of "5=7" the rewrite needs 120, well over
    // the 64 allowed below.
    const std::string old = "[card0]\n5=7\n# " + std::string(100, 'c') + "\n";
    write_text(system_file(), old);
    ku_handle *ku = ku_;
    // The rewrite is larger than the process may write.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the library can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        // Set in the child only, so the test process can go on writing files of any size.
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(ku_option_file_write(ku, 0, 5, 123456));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // After death by a signal the exit status would mean nothing, so the test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), KU_ERROR_FILEWRITE);
    EXPECT_EQ(read_text(system_file()), old);
    EXPECT_FALSE(fs::exists(sim_.path() + "/etc/.zor.rc.new"));
    // A temporary name taken by a folder: nothing can be written.
    fs::create_directory(sim_.path() + "/etc/.zor.rc.new");
    EXPECT_EQ(ku_option_file_write(ku_, 0, 5, 8), KU_ERROR_FILEWRITE);
    EXPECT_EQ(read_text(system_file()), old);
}

TEST_F(OptionFiles, ContentTooLargeToHoldLeavesTheFile)
{
    write_text(system_file(), "[card0]\n5=7\n");
    // Growing the file fills it with zero bytes behind the 12 bytes of text, one byte past the
    // limit.
    fs::resize_file(system_file(), ku_optionfile::content_max + 1);
    EXPECT_EQ(ku_option_file_write(ku_, 0, 5, 8), KU_ERROR_MALLOC);
    EXPECT_EQ(fs::file_size(system_file()), ku_optionfile::content_max + 1);
    EXPECT_EQ(read_text(system_file()).substr(0, 12), "[card0]\n5=7\n");
}

// Each save reads the whole file and replaces it. Without a lock across both steps, two processes
// could start from the same content and the later one would drop the other's option.
TEST_F(OptionFiles, ConcurrentSaversLoseNothing)
{
    constexpr int savers = 4;
    constexpr int each = 40;
    ku_handle *ku = ku_;
    pid_t pids[savers];
    for (int s = 0; s < savers; ++s) {
        // No file exists yet, so the children also compete to create it.
        pids[s] = fork();
        if (pids[s] == 0) {
            // Process s uses the codes from 1000 * (s + 1), so 1000 to 1039 for the first and 4000
            // to 4039 for the last. They don't overlap, and a missing code can only be a lost
            // save.
            for (int i = 0; i < each; ++i)
                if (ku_option_file_write(ku, 0, 1000 * (s + 1) + i, i) != KU_OK)
                    _exit(1);
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int s = 0; s < savers; ++s) {
        for (int i = 0; i < each; ++i) {
            // No saver writes -1, so a value left unset can't pass for a saved one.
            int value = -1;
            ASSERT_EQ(ku_option_file_read(ku_, 0, 0, 1000 * (s + 1) + i, &value), KU_OK);
            EXPECT_EQ(value, i) << "option " << 1000 * (s + 1) + i;
        }
    }
}

// Arguments are checked before any file is touched. The last read has no place for a value either,
// yet the null handle is what gets reported.
TEST_F(OptionFiles, NegativeCodesAndBadHandlesAreRefused)
{
    EXPECT_EQ(ku_option_file_write(ku_, 0, -1, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_option_file_write(nullptr, 0, 1, 1), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_option_file_read(nullptr, 0, 0, -1, nullptr), KU_ERROR_KUNULL);
    EXPECT_FALSE(fs::exists(system_file()));
}

} // namespace
