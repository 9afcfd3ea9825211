// The interposer: every call on paths and descriptors that are not
// simulated nodes reaches the real system unchanged, every entry point
// reaches the driver for simulated ones, and the preload library does the
// same for a program that knows nothing of it.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim_test_support.h"

// Entry points of glibc that fortified programs reach through open. They are declared by hand so
// that the tests can call them directly.
extern "C" int __open_2(const char *path, int flags);
extern "C" int __open64_2(const char *path, int flags);

namespace zorsim::test {
namespace {

using zorsim::testing::SimDir;

// One simulated node, /dev/belmar0 with serial 1234. The driver's own count of opens tells the
// tests which side served a call: it stays 0 when the real system did and grows when the driver
// did.
class Interposer : public ::testing::Test {
protected:
    void SetUp() override { sim.add_node("belmar", 0, {{"serial", "1234"}}); }
    uint64_t opens() { return sim.stats("belmar", 0).opens; }
    SimDir sim;
};

TEST_F(Interposer, RealFilesWorkThroughEveryInterceptedCall)
{
    std::string path = sim.path() + "/plain.bin";
    Fd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    ASSERT_GE(file.get(), 0) << strerror(errno);
    EXPECT_EQ(pwrite(file.get(), "abcdefgh", 8, 0), 8);
    // Overwrites the last two bytes, so "abcdefgh" becomes "abcdefXY". The reads and the mapping
    // below all look for that result.
    EXPECT_EQ(pwrite64(file.get(), "XY", 2, 6), 2);
    char buffer[8] = {};
    EXPECT_EQ(pread(file.get(), buffer, 8, 0), 8);
    EXPECT_EQ(std::string(buffer, 8), "abcdefXY");
    EXPECT_EQ(pread64(file.get(), buffer, 2, 1), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // Extends the file to the full page that is mapped next.
    ASSERT_EQ(ftruncate(file.get(), 4096), 0);
    auto *map = static_cast<char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file.get(), 0));
    ASSERT_NE(map, MAP_FAILED);
    EXPECT_EQ(map[7], 'Y');
    EXPECT_EQ(munmap(map, 4096), 0);
    // An ioctl on a real descriptor is the system's, not the driver's.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Fd reader(pipe_fds[0]), writer(pipe_fds[1]);
    ASSERT_EQ(write(writer.get(), "xyz", 3), 3);
    int pending = 0;
    EXPECT_EQ(ioctl(reader.get(), FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 3);
    // release hands the descriptor over, so that Fd does not close it a second time.
    EXPECT_EQ(::close(file.release()), 0);
    EXPECT_EQ(opens(), 0u);
}

TEST_F(Interposer, OtherDevicePathsAreTheSystems)
{
    Fd zero(::open("/dev/zero", O_RDONLY));
    ASSERT_GE(zero.get(), 0);
    // Starts as 1 so that the zero read from the device is seen to have been written.
    char byte = 1;
    EXPECT_EQ(pread(zero.get(), &byte, 1, 0), 1);
    EXPECT_EQ(byte, 0);
    // Near misses of a node name: no number, a letter before the number, a further path component
    // and another family. Each must go on to the system, which has no such file.
    for (const char *path : {"/dev/belmar", "/dev/belmarx0", "/dev/belmar0/x", "/dev/pine0"}) {
        errno = 0;
        EXPECT_EQ(::open(path, O_RDWR), -1) << path;
        EXPECT_EQ(errno, ENOENT) << path;
    }
    EXPECT_EQ(opens(), 0u);
}

TEST_F(Interposer, EveryOpenEntryPointReachesTheDriver)
{
    // An absolute path makes openat ignore its directory, so AT_FDCWD and the invalid -1 both have
    // to work. Only the fourth call passes O_CLOEXEC, and its flag is checked below.
    std::vector<int> fds = {
        ::open("/dev/belmar0", O_RDWR),           open64("/dev/belmar0", O_RDWR),
        openat(AT_FDCWD, "/dev/belmar0", O_RDWR), openat64(-1, "/dev/belmar0", O_RDWR | O_CLOEXEC),
        __open_2("/dev/belmar0", O_RDWR),         __open64_2("/dev/belmar0", O_RDWR),
    };
    for (int fd : fds)
        EXPECT_GE(fd, 0);
    EXPECT_EQ(opens(), fds.size());
    EXPECT_EQ(fcntl(fds[3], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    for (int fd : fds)
        EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(sim.stats("belmar", 0).closes, fds.size());
}

TEST_F(Interposer, PathsRelativeToADirectoryAreNotSimulated)
{
    Fd dev(::open("/dev", O_RDONLY | O_DIRECTORY));
    ASSERT_GE(dev.get(), 0);
    errno = 0;
    // Names the same node, but relative to an open directory. The call goes to the system, whose
    // /dev has no belmar0.
    EXPECT_EQ(openat(dev.get(), "belmar0", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(opens(), 0u);
}

TEST_F(Interposer, LargeFileEntryPointsReachTheDriver)
{
    Fd fd(open_node("/dev/belmar0"));
    auto open = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    ASSERT_EQ(send(fd.get(), &open), 0);
    uint32_t words[2] = {open.base.cmd_magic, 0};
    errno = 0;
    EXPECT_EQ(pwrite64(fd.get(), words, sizeof(words), 0), -1);
    EXPECT_EQ(errno, EAGAIN);
    // Starts at 5 so that the 0 expected afterwards can only come from the driver's reply.
    uint32_t id = 5;
    EXPECT_EQ(pread64(fd.get(), &id, sizeof(id), 0), 4);
    EXPECT_EQ(id, 0u);
    void *map = mmap64(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0x20000000);
    ASSERT_NE(map, MAP_FAILED);
    // The driver's own count shows that mmap64 reached it and was not served by the system.
    EXPECT_EQ(sim.stats("belmar", 0).mappings, 1u);
    munmap(map, 4096);
}

TEST_F(Interposer, WithoutZorsimDirNothingIsSimulated)
{
    std::string dir = sim.path();
    // An unset variable and an empty one both switch the simulation off.
    for (const char *value : {static_cast<const char *>(nullptr), ""}) {
        if (value)
            setenv("ZORSIM_DIR", value, 1);
        else
            unsetenv("ZORSIM_DIR");
        errno = 0;
        EXPECT_EQ(::open("/dev/belmar0", O_RDWR), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    // Restored before opens is called and for the tests that follow. The open below then succeeds
    // in the same process, so the variable is not read just once at the start.
    setenv("ZORSIM_DIR", dir.c_str(), 1);
    EXPECT_EQ(opens(), 0u);
    Fd fd(open_node("/dev/belmar0"));
    EXPECT_GE(fd.get(), 0);
}

// Runs the probe program with the given extra environment; its output.
std::string run_probe(const std::vector<std::string> &environment, const char *path)
{
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child writes to the pipe through its standard output and has no use for the reading end.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The child gets these variables and nothing from the test's own environment, so a call that
    // leaves out LD_PRELOAD or ZORSIM_DIR really runs without it.
    std::vector<std::string> env = environment;
    // Otherwise AddressSanitizer stops a program in which another library is preloaded ahead of
    // its runtime.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    // The pointers refer to the strings in env, which must not be changed or moved until the spawn
    // is done.
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = ZORSIM_PROBE;
    std::string argument = path;
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    // Ends once every writing end is closed, which is why the parent gives up its own copy first.
    // Reading comes before waitpid, as a child with more output than the pipe holds would
    // otherwise block and never exit.
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    // posix_spawn returns its error number directly. Without a child there is nothing to wait for.
    if (spawned != 0)
        return "spawn failed";
    int status = 0;
    waitpid(child, &status, 0);
    return output;
}

TEST_F(Interposer, PreloadLibraryPresentsNodesToAPlainProgram)
{
    std::string dir = "ZORSIM_DIR=" + sim.path();
    std::string preload = std::string("LD_PRELOAD=") + ZORSIM_PRELOAD;
    // The library and the directory are both needed: with the two set the node answers, and with
    // either one missing the open fails as on a machine without the device.
    EXPECT_EQ(run_probe({dir, preload}, "/dev/belmar0"), "reply -1 serial 1234\n");
    EXPECT_EQ(run_probe({dir, preload}, "/dev/belmar1"), "open failed: No such file or directory\n");
    EXPECT_EQ(run_probe({dir}, "/dev/belmar0"), "open failed: No such file or directory\n");
    EXPECT_EQ(run_probe({preload}, "/dev/belmar0"), "open failed: No such file or directory\n");
    // Real paths pass through: /dev/null opens, and its ioctl is the system's.
    EXPECT_EQ(run_probe({dir, preload}, "/dev/null"), "ioctl failed: Inappropriate ioctl for device\n");
}

} // namespace
} // namespace zorsim::test
