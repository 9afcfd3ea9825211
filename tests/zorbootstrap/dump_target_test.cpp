// Where a dump lands: a new or ordinary file is replaced whole, a symbolic
// link is followed, and a FIFO, a device node or a file with several names
// is written in place (a FIFO stands for device nodes: both are written
// through, never replaced).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "session_internal.h"
#include "updater_support.h"

using zor::test::Bytes;
using zor::test::ScratchDir;

namespace {

// Three chips of eight bytes each: a container of 3 * (24 + 8) bytes.
int tiny_catalogue(bs_device_setup *, unsigned int chipid, unsigned int *ptype, unsigned int *pversion,
                   char *, unsigned char **pbuffer, unsigned int *pbuffersize)
{
    static unsigned char image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    *ptype = 0;
    *pversion = chipid;
    *pbuffer = image;
    *pbuffersize = sizeof(image);
    return 0;
}

constexpr size_t dump_size = 3 * (24 + 8);

class DumpTarget : public testing::Test {
protected:
    void SetUp() override
    {
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_new_session(&pbs), KU_OK);
        session.reset(pbs);
        session->cardcount = 1;
        session->cards[0].devtype = 24; // three chips
        session->cards[0].bitfile = tiny_catalogue;
        old_contents = Bytes(500, 0x55);
    }
    int dump(const std::string &path) { return bs_write_file(session.get(), path.c_str()); }
    bool is_dump(const std::string &path) const { return zor::test::read_bytes(path).size() == dump_size; }
    static struct stat lstat_of(const std::string &path)
    {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    ScratchDir dir;
    bs_session session;
    Bytes old_contents;
};

TEST_F(DumpTarget, SymbolicLinksAreFollowedToTheirFinalTarget)
{
    struct Case {
        const char *what;
        const char *link;   // the name given to -w
        const char *middle; // a link between, or null
        const char *target; // the file the chain ends in
        bool target_exists;
    };
    const Case cases[] = {
        {"relative link", "link.bin", nullptr, "real.bin", true},
        {"chain of links", "first.bin", "second.bin", "sub/real.bin", true},
        {"link to a name not yet taken", "dangling.bin", nullptr, "new.bin", false},
    };
    std::filesystem::create_directory(dir.file("sub"));
    for (const Case &c : cases) {
        if (c.target_exists)
            zor::test::write_bytes(dir.file(c.target), old_contents);
        if (c.middle) {
            std::filesystem::create_symlink(c.target, dir.file(c.middle));
            std::filesystem::create_symlink(c.middle, dir.file(c.link));
        } else {
            std::filesystem::create_symlink(c.target, dir.file(c.link));
        }
        ASSERT_EQ(dump(dir.file(c.link)), KU_OK) << c.what;
        EXPECT_TRUE(S_ISLNK(lstat_of(dir.file(c.link)).st_mode)) << c.what;
        if (c.middle) {
            EXPECT_TRUE(S_ISLNK(lstat_of(dir.file(c.middle)).st_mode)) << c.what;
        }
        EXPECT_TRUE(S_ISREG(lstat_of(dir.file(c.target)).st_mode)) << c.what;
        EXPECT_TRUE(is_dump(dir.file(c.target))) << c.what;
    }
    // Nothing left behind beside the targets.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.file(""))) {
        EXPECT_EQ(entry.path().filename().string().rfind(".zor", 0), std::string::npos) << entry.path();
    }
}

TEST_F(DumpTarget, FifoReaderGetsTheWholeDump)
{
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the dump; the dump is far smaller than the
    // pipe's buffer, so it all waits there once the writer is done.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(dump(fifo), KU_OK);
    size_t total = 0;
    char buffer[256];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        total += static_cast<size_t>(n);
    ::close(reader);
    EXPECT_EQ(total, dump_size);
    EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
}

TEST_F(DumpTarget, EveryNameOfAHardLinkedFileSeesTheDump)
{
    const std::string first = dir.file("first.bin");
    const std::string second = dir.file("second.bin");
    zor::test::write_bytes(first, old_contents);
    std::filesystem::create_hard_link(first, second);
    ASSERT_EQ(dump(first), KU_OK);
    EXPECT_TRUE(is_dump(first));
    EXPECT_TRUE(is_dump(second));
    EXPECT_EQ(lstat_of(first).st_nlink, 2u);
    EXPECT_EQ(lstat_of(first).st_ino, lstat_of(second).st_ino);
}

TEST_F(DumpTarget, ReplacedFileKeepsItsModeAndOwner)
{
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        const std::string path = dir.file("out.bin");
        zor::test::write_bytes(path, old_contents);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const bool as_root = ::geteuid() == 0;
        if (as_root) {
            ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
        }
        ASSERT_EQ(dump(path), KU_OK);
        const struct stat st = lstat_of(path);
        EXPECT_TRUE(is_dump(path));
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (as_root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4321u);
        }
    }
}

TEST_F(DumpTarget, NewFileGetsTheModeOfAnyNewFile)
{
    const mode_t mask = ::umask(022);
    ASSERT_EQ(dump(dir.file("new.bin")), KU_OK);
    ::umask(mask);
    EXPECT_EQ(lstat_of(dir.file("new.bin")).st_mode & 07777, 0644u);
}

TEST_F(DumpTarget, LongestNameThatFitsIsWritten)
{
    const std::string name(255, 'n');
    ASSERT_EQ(dump(dir.file(name)), KU_OK);
    EXPECT_TRUE(is_dump(dir.file(name)));
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
}

} // namespace
