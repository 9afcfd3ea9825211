// What the driver core offers every video service: record sizes and the
// caller's memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/caller_memory.h"
#include "driver/records.h"
#include "video_test_support.h"

namespace zorsim::test {
namespace {

// Tests the driver core at two levels. Video records of chosen sizes go through an opened node,
// where the reply tells whether the core refused the size or let the record through to the board.
// The copies to and from the caller's memory are then compared with CallerMappings, which answers
// the same question either by asking the kernel or from a text listing. The process's own pages
// serve where real copies are made, and a handwritten listing covers gaps and malformed lines.
struct SizeCase {
    uint32_t code;
    uint32_t size;
    bool accepted;
};

// The sizes are a set and not a range: the jack offset request takes 68 and 72 bytes but not the
// 70 between them.
constexpr SizeCase size_cases[] = {
    {video::req_jackoffset, 72, true},  {video::req_jackoffset, 68, true},
    {video::req_jackoffset, 70, false}, {video::req_jackoffset, 76, false},
    {video::req_video, 160, true},      {video::req_video, 164, false},
    {video::req_rasterinfo, 388, true}, {video::req_tick, 176, true},
    {video::req_tick, 172, false},      {video::req_hw_periph, 32800, true},
    {video::req_capture, 192, true},    {video::req_capture, 80, false},
};

// A minimal board without video answers accepted video records with
// KU_ERROR_NOTSUPPORTED; the core refuses a wrong size first.
TEST_F(OpenedNode, RecordSizesOfTheVideoRequests)
{
    for (const SizeCase &c : size_cases) {
        // Exactly as long as the size it states, and zero-filled, so the reply word starts at 0.
        std::vector<std::byte> record(c.size);
        store_u32(record.data(), 0, c.size);
        store_u32(record.data(), 4, magic);
        store_u32(record.data(), 8, c.code);
        ASSERT_EQ(send(fd.get(), record.data()), 0);
        // Both outcomes are errors; which one comes back tells how far the record got.
        EXPECT_EQ(static_cast<int32_t>(load_u32(record.data(), 12)),
                  c.accepted ? KU_ERROR_NOTSUPPORTED : KU_ERROR_BUFFERSIZE)
            << "code " << c.code << " size " << c.size;
    }
}

class CallerMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked for at run time because mprotect works on whole pages and their size depends on
        // the system.
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Readable-writable, read-only, inaccessible: one page each.
        base = static_cast<std::byte *>(
            mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(base, MAP_FAILED);
        // All three pages start out writable and are narrowed here, which leaves neighbouring
        // ranges with different rights and no gap between them.
        ASSERT_EQ(mprotect(base + page, page, PROT_READ), 0);
        ASSERT_EQ(mprotect(base + 2 * page, page, PROT_NONE), 0);
    }
    void TearDown() override { munmap(base, 3 * page); }
    static std::string own_maps()
    {
        // Reads until the end, since the listing can be longer than one chunk and a read may
        // return less than was asked for. If the file can't be opened the text stays empty.
        std::string text;
        int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        char chunk[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
        return text;
    }
    // Addresses are handled as plain integers, so the cases can also name null and ranges that
    // wrap around.
    uint64_t at(size_t offset) const { return reinterpret_cast<uintptr_t>(base + offset); }

    size_t page = 0;
    std::byte *base = nullptr;
};

TEST_F(CallerMemory, CopiesOnlyWhereTheWholeRangeAllows)
{
    struct Case {
        const char *what;
        uint64_t address;
        size_t size;
        bool readable, writable;
    };
    // Two pages, the size of the largest case. It starts as zeros and so do the mapped pages, so
    // the copies in the loop leave the writable page at zero for the last check.
    std::vector<std::byte> buffer(2 * page);
    // With pages of 4096 bytes, the third case covers offsets 2048 to 6143 and enters the
    // read-only page at 4096, so it can be read but not written. The wrapping case starts 3 bytes
    // below the top of the address space, and adding 8 gives an end of 5, below its start.
    const Case cases[] = {
        {"writable page", at(0), page, true, true},
        {"both accessible pages", at(0), 2 * page, true, false},
        {"into the read-only page", at(page / 2), page, true, false},
        {"read-only page", at(page), page, true, false},
        {"into the inaccessible page", at(page + page / 2), page, false, false},
        {"null", 0, 4, false, false},
        {"wrapping", ~uint64_t{0} - 2, 8, false, false},
    };
    // The copies and both ways of checking a range agree: the kernel asked
    // for each mapping, and the text listing of all of them.
    CallerMappings asked;
    // The listing is a snapshot, so it has to be taken after SetUp has given the pages their
    // rights.
    CallerMappings listed(own_maps());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(copy_from_caller(buffer.data(), c.address, c.size), c.readable);
        EXPECT_EQ(copy_to_caller(c.address, buffer.data(), c.size), c.writable);
        for (CallerMappings *m : {&asked, &listed}) {
            EXPECT_EQ(m->allow(c.address, c.size, CallerAccess::read), c.readable);
            EXPECT_EQ(m->allow(c.address, c.size, CallerAccess::write), c.writable);
        }
    }
    // 16 bytes from offset 8 fill offsets 8 to 23; the byte at 24 shows that the copy stopped in
    // time.
    std::memset(buffer.data(), 0x5A, 16);
    ASSERT_TRUE(copy_to_caller(at(8), buffer.data(), 16));
    EXPECT_EQ(base[8], std::byte{0x5A});
    EXPECT_EQ(base[23], std::byte{0x5A});
    EXPECT_EQ(base[24], std::byte{0});
}

// A listing is walked mapping after mapping; a gap or a line that does not
// read as a mapping refuses the range.
TEST(CallerMappingsListed, RangesAcrossMappingsGapsAndBadLines)
{
    // Bounds are hexadecimal and the end is not part of the mapping. Nothing covers 4000 to 5000,
    // and the last four lines are each malformed or shortened in a different way.
    CallerMappings listed("1000-3000 rw-p 00000000 00:00 0 \n"
                          "3000-4000 r--p 00000000 08:01 12 /lib/x.so\n"
                          "5000-6000 rw-s 00000000 00:05 7 /memfd:area (deleted)\n"
                          "6000-7000 ---p 00000000 00:00 0\n"
                          "not a mapping\n"
                          "8000-7000 rw-p 00000000 00:00 0\n"
                          "9000-a000 rw-p\n"
                          "b000-c000 rw");
    struct Case {
        const char *what;
        uint64_t address;
        size_t size;
        bool readable, writable;
    };
    // The range across two runs from 0x2800 to 0x3800 and passes from a writable mapping into a
    // read-only one at 0x3000, so only reading is allowed. The one up to the gap ends exactly at
    // 0x4000 and is still inside. A line that stops after its rights counts as a mapping, but one
    // with just two letters of rights does not.
    const Case cases[] = {
        {"inside one", 0x1800, 0x100, true, true},
        {"across two", 0x2800, 0x1000, true, false},
        {"up to the gap", 0x3000, 0x1000, true, false},
        {"into the gap", 0x3800, 0x1000, false, false},
        {"shared", 0x5000, 0x1000, true, true},
        {"into the inaccessible", 0x5800, 0x1000, false, false},
        {"before the first", 0x800, 0x1000, false, false},
        {"end before start", 0x7800, 0x100, false, false},
        {"without a device", 0x9000, 0x100, true, true},
        {"cut short", 0xb000, 0x100, false, false},
        {"null", 0, 4, false, false},
        {"nothing at a mapping", 0x1000, 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reading and writing are asked separately, as a range may allow the first without the
        // second.
        EXPECT_EQ(listed.allow(c.address, c.size, CallerAccess::read), c.readable);
        EXPECT_EQ(listed.allow(c.address, c.size, CallerAccess::write), c.writable);
    }
}

} // namespace
} // namespace zorsim::test
