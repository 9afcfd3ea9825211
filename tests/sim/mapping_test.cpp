// Mapping geometry, the stream-buffer count and mmap of node memory.
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

#include "sim_test_support.h"

namespace zorsim::test {
namespace {

// Offsets passed to mmap select the memory: stream buffer n begins at stream_offset + n *
// stream_stride, so buffer 1 is at 0x84000000. The VDCP areas begin at vdcp_offset and lie
// 0x100000 apart.
constexpr off_t status_offset = 0x20000000;
constexpr off_t stream_offset = 0x80000000;
constexpr off_t stream_stride = 0x4000000;
constexpr off_t vdcp_offset = 0x40000000;

// Adds geometry requests and mirrored mappings to an opened node. geometry leaves the driver's
// answer in last_status instead of asserting it, so that tests can also check refusals; it holds
// the latest call only.
class NodeMemory : public OpenedNode {
protected:
    oxlink_mapmem geometry(uint32_t command, uint32_t index = 0)
    {
        auto record = request<oxlink_mapmem>(OXLINK_REQ_MAPMEM);
        record.command = command;
        record.index = index;
        // The driver's reply replaces this value, so the size in the returned record is the
        // driver's own.
        record.size = command == 10 ? 0xFFFFFFFFu : 0;
        last_status = call(record);
        return record;
    }

    // Two fixed mappings of one node range back to back in a reservation,
    // shared or private, as the library maps a stream buffer.
    char *map_mirrored(off_t offset, size_t size, int sharing)
    {
        // Reserves one free address range for both halves. MAP_FIXED replaces whatever lies at its
        // address, so it may only be aimed at a range already owned.
        void *reserved = mmap(nullptr, 2 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (reserved == MAP_FAILED)
            return nullptr;
        auto *base = static_cast<char *>(reserved);
        void *first = mmap(base, size, PROT_READ | PROT_WRITE, sharing | MAP_FIXED, fd.get(), offset);
        void *second = mmap(base + size, size, PROT_READ | PROT_WRITE, sharing | MAP_FIXED, fd.get(), offset);
        // A failed mmap returns MAP_FAILED, which differs from both expected addresses, so one
        // comparison covers every failure. The whole reservation is then released, including a
        // half that did succeed.
        if (first != base || second != base + size) {
            munmap(base, 2 * size);
            return nullptr;
        }
        return base;
    }

    int32_t last_status = 0;
};

TEST_F(NodeMemory, GeometryFollowsBoardConf)
{
    sim.set("belmar", 0, "streambuffer.size", "0x20000");
    sim.set("belmar", 0, "statusmap.size", "0x8000");
    sim.set("belmar", 0, "vdcp.size", "0x2000");
    reopen();
    struct Case {
        uint32_t command;
        uint32_t size;
    };
    // Commands 16, 10 and 14 return the three sizes set above. Command 0 has no setting here and
    // reports 0x100000.
    for (Case c : {Case{16, 0x20000}, Case{10, 0x8000}, Case{14, 0x2000}, Case{0, 0x100000}}) {
        oxlink_mapmem g = geometry(c.command);
        EXPECT_EQ(last_status, KU_OK) << "command " << c.command;
        EXPECT_EQ(g.size, c.size) << "command " << c.command;
        EXPECT_EQ(g.minaddr, 0u);
        EXPECT_EQ(g.maxaddr, c.size);
        EXPECT_EQ(g.alignment, 4096u);
    }
    // An unknown command is refused with a parameter error.
    geometry(11);
    EXPECT_EQ(last_status, KU_ERROR_PARAMETER);
}

TEST_F(NodeMemory, StreamBufferCountIsTwoUnlessSet)
{
    auto info = request<oxlink_shared_streambuffer_info>(OXLINK_REQ_STREAMBUFFER_INFO);
    EXPECT_EQ(call(info), KU_OK);
    EXPECT_EQ(info.count, 2u);
    // With two buffers the valid indexes are 0 and 1, so index 2 is the first to be refused.
    geometry(16, 1);
    EXPECT_EQ(last_status, KU_OK);
    geometry(16, 2);
    EXPECT_EQ(last_status, KU_ERROR_PARAMETER);

    sim.set("belmar", 0, "streambuffers", "5");
    reopen();
    // The record is built anew, because the first call has already filled it with its reply.
    info = request<oxlink_shared_streambuffer_info>(OXLINK_REQ_STREAMBUFFER_INFO);
    EXPECT_EQ(call(info), KU_OK);
    EXPECT_EQ(info.count, 5u);
    // The fifth buffer has geometry although no map type reaches it.
    geometry(16, 4);
    EXPECT_EQ(last_status, KU_OK);
}

TEST_F(NodeMemory, SharedMirroredPairAliases)
{
    size_t size = geometry(16, 0).size;
    char *base = map_mirrored(stream_offset, size, MAP_SHARED);
    ASSERT_NE(base, nullptr) << strerror(errno);
    // The first two bytes, the middle and the last byte, so that a mirror that is too short or
    // shifted shows up.
    for (size_t i : {size_t{0}, size_t{1}, size / 2, size - 1}) {
        // Gives values from 0x40 to 0x71 and so never the 0x11 written back through the mirror;
        // each of the two writes must be seen on the other side.
        base[i] = static_cast<char>(0x40 + i % 50);
        EXPECT_EQ(base[size + i], base[i]) << "offset " << i;
        base[size + i] = static_cast<char>(0x11);
        EXPECT_EQ(base[i], 0x11) << "offset " << i;
    }
    // Each half counts as a mapping of its own, while the anonymous reservation beneath them is
    // not counted.
    EXPECT_EQ(stats().mappings, 2u);
    EXPECT_EQ(stats().mapped_bytes, 2 * size);
    ASSERT_EQ(munmap(base, 2 * size), 0);
    EXPECT_EQ(stats().mapped_bytes, 0u);
}

TEST_F(NodeMemory, PrivateMirroredPairCopiesOnWriteAsTheKernelDoes)
{
    size_t size = geometry(16, 0).size;
    char *base = map_mirrored(stream_offset, size, MAP_PRIVATE);
    ASSERT_NE(base, nullptr) << strerror(errno);
    base[5] = 0x5A;
    // Writing to a private mapping gives that half its own copy of the page, so the mirror does
    // not see the value. A stream buffer therefore aliases only when it is mapped shared.
    EXPECT_NE(base[size + 5], 0x5A);
    ASSERT_EQ(munmap(base, 2 * size), 0);
}

TEST_F(NodeMemory, EachMapTypeHasItsOwnMemorySharedByEveryOpen)
{
    const size_t size = 4096;
    auto *status =
        static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), status_offset));
    auto *stream1 = static_cast<char *>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), stream_offset + stream_stride));
    ASSERT_NE(status, MAP_FAILED);
    ASSERT_NE(stream1, MAP_FAILED);
    status[0] = 'S';
    stream1[0] = 'B';
    // A second open of the same node must see the bytes written through the first descriptor.
    Fd other(open_node("/dev/belmar0"));
    auto *again = static_cast<char *>(mmap(nullptr, size, PROT_READ, MAP_SHARED, other.get(), status_offset));
    ASSERT_NE(again, MAP_FAILED);
    EXPECT_EQ(again[0], 'S');
    auto *stream0 =
        static_cast<char *>(mmap(nullptr, size, PROT_READ, MAP_SHARED, other.get(), stream_offset));
    ASSERT_NE(stream0, MAP_FAILED);
    // The 'B' went to buffer 1, so buffer 0 still reads 0 and the two do not overlap.
    EXPECT_EQ(stream0[0], 0);
    // Mappings outlive the descriptor, as with any driver.
    other.reset();
    EXPECT_EQ(again[0], 'S');
    for (char *p : {status, stream1, again, stream0})
        munmap(p, size);
    // The unmaps alone bring the count to 0, although fd is still open.
    EXPECT_EQ(stats().mappings, 0u);
}

TEST_F(NodeMemory, RefusesMappingsOutsideAnArea)
{
    off_t vdcp = geometry(14).size;
    struct Case {
        off_t offset;
        size_t length;
    };
    // In order: a page more than the area holds, the page just past the fourth VDCP area, a fifth
    // VDCP area, an offset in no area, a fifth stream buffer at 0x90000000, an offset not on a
    // page boundary and a length of 0.
    for (Case c : {Case{vdcp_offset, static_cast<size_t>(vdcp) + 4096},
                   Case{vdcp_offset + 0x100000 * 3 + vdcp, 4096}, Case{vdcp_offset + 0x100000 * 4, 4096},
                   Case{0x70000000, 4096}, Case{stream_offset + 4 * stream_stride, 4096},
                   Case{status_offset + 1, 4096}, Case{status_offset, 0}}) {
        errno = 0;
        EXPECT_EQ(mmap(nullptr, c.length, PROT_READ, MAP_SHARED, fd.get(), c.offset), MAP_FAILED)
            << std::hex << c.offset << " " << c.length;
        EXPECT_EQ(errno, EINVAL);
    }
    // The last page of the fourth VDCP area is inside.
    void *last =
        mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd.get(), vdcp_offset + 0x100000 * 3 + vdcp - 4096);
    // The counterpart to the second case above: one page lower, the same request is accepted.
    EXPECT_NE(last, MAP_FAILED);
    munmap(last, 4096);
}

TEST_F(NodeMemory, TracksWhatStaysMappedThroughPartialUnmapsAndFixedReplacement)
{
    const size_t page = 4096;
    auto *p = static_cast<char *>(mmap(nullptr, 4 * page, PROT_READ, MAP_SHARED, fd.get(), status_offset));
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_EQ(stats().mapped_bytes, 4 * page);
    // Cuts out the second of four pages. Page 0 and pages 2 to 3 remain, which makes 3 pages in 2
    // separate mappings.
    ASSERT_EQ(munmap(p + page, page), 0);
    EXPECT_EQ(stats().mapped_bytes, 3 * page);
    EXPECT_EQ(stats().mappings, 2u);
    // An anonymous fixed mapping over the last page replaces node memory.
    ASSERT_NE(mmap(p + 3 * page, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
              MAP_FAILED);
    // Only pages 0 and 2 are still node memory. The driver has to notice the replacement although
    // no munmap was called.
    EXPECT_EQ(stats().mapped_bytes, 2 * page);
    // Spans the hole, the anonymous page and the two node pages at once; only the node pages may
    // be subtracted, which brings the total to exactly 0.
    munmap(p, 4 * page);
    EXPECT_EQ(stats().mapped_bytes, 0u);
}

} // namespace
} // namespace zorsim::test
