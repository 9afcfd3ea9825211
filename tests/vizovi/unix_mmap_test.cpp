// Mappings of the transport layer, on a plain memory file standing in for
// the node: the kernel's own mmap shows whether the views alias.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "ku_internal.h"

namespace {

class MemoryNode : public testing::Test {
protected:
    void SetUp() override
    {
        fd_ = memfd_create("node", MFD_CLOEXEC);
        ASSERT_GE(fd_, 0);
        // Sparse: large enough for the offsets of every map type.
        ASSERT_EQ(ftruncate(fd_, 0x90000000L), 0);
        page_ = static_cast<int>(sysconf(_SC_PAGESIZE));
    }
    void TearDown() override { close(fd_); }
    int fd_ = -1;
    int page_ = 4096;
};

TEST_F(MemoryNode, MirroredMappingShowsEveryByteAtBothCopies)
{
    const int n = 4 * page_;
    char *addr = nullptr;
    int size = 0;
    ASSERT_EQ(ox_driver_unix_mmap(fd_, ku_maptype_streambuffer + 1, &addr, &size, n, 1), KU_OK);
    ASSERT_NE(addr, nullptr);
    EXPECT_EQ(size, n);
    for (int i : {0, 1, page_ - 1, page_, n - 1}) {
        addr[i] = static_cast<char>(0x40 + i % 50);
        EXPECT_EQ(addr[n + i], addr[i]) << "offset " << i;
    }
    addr[n + 7] = 'z';
    EXPECT_EQ(addr[7], 'z');

    // Both copies show the file range of map type 8.
    char file_byte = 0;
    ASSERT_EQ(pread(fd_, &file_byte, 1, 0x84000000L + 7), 1);
    EXPECT_EQ(file_byte, 'z');
    EXPECT_EQ(ox_driver_unix_munmap(fd_, ku_maptype_streambuffer + 1, addr, size, 1), KU_OK);
}

TEST_F(MemoryNode, PlainMappingIsSharedWithTheNode)
{
    char *addr = nullptr;
    int size = 0;
    ASSERT_EQ(ox_driver_unix_mmap(fd_, ku_maptype_status, &addr, &size, page_, 0), KU_OK);
    std::memcpy(addr + 100, "state", 5);
    char back[5] = {};
    ASSERT_EQ(pread(fd_, back, 5, 0x20000000L + 100), 5);
    EXPECT_EQ(std::memcmp(back, "state", 5), 0);
    EXPECT_EQ(ox_driver_unix_munmap(fd_, ku_maptype_status, addr, size, 0), KU_OK);
}

TEST_F(MemoryNode, RefusesMapTypesOutsideTheTable)
{
    for (int type : {11, -1, 1000}) {
        char *addr = reinterpret_cast<char *>(1);
        int size = 1;
        EXPECT_EQ(ox_driver_unix_mmap(fd_, type, &addr, &size, page_, 0), KU_ERROR_PARAMETER);
    }
}

TEST_F(MemoryNode, FailedMirrorLeavesNothingMappedAndClearsTheOutputs)
{
    // A size that is not a whole number of pages cannot place the second
    // copy right behind the first.
    for (int bad : {page_ + 1, 0, -page_}) {
        char *addr = reinterpret_cast<char *>(1);
        int size = 1;
        EXPECT_EQ(ox_driver_unix_mmap(fd_, ku_maptype_streambuffer, &addr, &size, bad, 1),
                  KU_ERROR_MMAPFAILED)
            << bad;
        EXPECT_EQ(addr, nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(ClosedNode, MappingFailsWithMmapFailed)
{
    char *addr = reinterpret_cast<char *>(1);
    int size = 1;
    EXPECT_EQ(ox_driver_unix_mmap(-1, 0, &addr, &size, 4096, 0), KU_ERROR_MMAPFAILED);
    EXPECT_EQ(addr, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(ox_driver_unix_mmap(-1, 7, &addr, &size, 4096, 1), KU_ERROR_MMAPFAILED);
    EXPECT_EQ(addr, nullptr);
}

} // namespace
