// Status map, VDCP memory and shared stream buffers on a simulated board.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_board.h"

namespace vizovi_test {
namespace {

using Mappings = OpenedBelmar2;

TEST_F(Mappings, OpeningMapsTheAnnouncedStreamBuffersMirrored)
{
    const ku_streambuffers &sb = h_->mapmem.shared_streambuffer;
    ASSERT_EQ(sb.buffer_cnt, 2u);
    for (uint32_t i = 0; i < sb.buffer_cnt; ++i) {
        const ku_streambuffer_entry &e = sb.entry[i];
        ASSERT_NE(e.addr, 0u);
        ASSERT_EQ(e.size, 0x100000u);
        // With volatile, each read below goes to memory, so the compiler cannot answer it from the
        // value just stored at another address.
        auto *p = reinterpret_cast<volatile char *>(e.addr);
        const uint32_t n = e.size;
        // The offsets cover both ends of the buffer, both sides of the 4096-byte boundary and the
        // middle. The byte at n + at must be the same memory as the one at at, which lets a block
        // that wraps round the end be accessed in one piece.
        for (uint32_t at : {0u, 1u, 4095u, 4096u, n / 2, n - 1}) {
            p[at] = static_cast<char>('a' + i);
            EXPECT_EQ(p[n + at], static_cast<char>('a' + i)) << "buffer " << i << " at " << at;
        }
        // Writing through the second view checks the other direction, so a mere copy of the buffer
        // would not pass.
        p[n + 9] = 'Q';
        EXPECT_EQ(p[9], 'Q');
    }
    EXPECT_EQ(sb.entry[2].addr, 0u);
}

TEST_F(Mappings, StreamBuffersAreMappedOnlyOnce)
{
    // The refused second call must leave the existing mappings and their count as they were.
    EXPECT_EQ(ku_shared_streambuffer_map(ku_), KU_ERROR_MMAPFAILED);
    EXPECT_EQ(h_->mapmem.shared_streambuffer.buffer_cnt, 2u);
    EXPECT_EQ(ku_shared_streambuffer_unmap(ku_), KU_OK);
    EXPECT_EQ(h_->mapmem.shared_streambuffer.buffer_cnt, 0u);
    // Zero here means the stream buffers were the only mappings the open had left in place.
    EXPECT_EQ(stats().mappings, 0u);
    EXPECT_EQ(ku_shared_streambuffer_map(ku_), KU_OK);
    EXPECT_EQ(h_->mapmem.shared_streambuffer.buffer_cnt, 2u);
}

// Builds on the fixture without an opened handle, because the number of announced buffers has to
// be set on the node before the open reads it.
class StreamBufferCount : public SimBoards, public testing::WithParamInterface<int> {};

TEST_P(StreamBufferCount, MapsUpToFourAndNothingWhenMoreAreAnnounced)
{
    const int count = GetParam();
    sim_.add_node("belmar", 0, {{"streambuffers", std::to_string(count)}});
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI", updater_program, 0, 0, 0), KU_OK)
        << "a failed stream-buffer mapping does not fail the open";
    ku_handle_state *h = ku_internal(ku);
    // Mapping is all or nothing: a board announcing 5 buffers gets 0 mapped, not the first 4.
    const uint32_t expected = count <= 4 ? static_cast<uint32_t>(count) : 0u;
    EXPECT_EQ(h->mapmem.shared_streambuffer.buffer_cnt, expected);
    // The entry is taken by reference so that its distance from the array start is its index; an
    // address must be set exactly for the indexes below the expected count.
    for (const ku_streambuffer_entry &e : h->mapmem.shared_streambuffer.entry)
        EXPECT_EQ(e.addr != 0, &e - h->mapmem.shared_streambuffer.entry < expected);
    // Each buffer is mapped twice in a row for the mirror, so 4 buffers make 8 mappings.
    EXPECT_EQ(sim_.stats("belmar", 0).mappings, 2 * expected);

    // Unmapping succeeds even when nothing was mapped, as with counts 0, 5 and 9.
    ASSERT_EQ(ku_shared_streambuffer_unmap(ku), KU_OK);
    // The direct call reports the error that the open passed over; a count of 0 is no error.
    EXPECT_EQ(ku_shared_streambuffer_map(ku), count <= 4 ? KU_OK : KU_ERROR_PARAMETER);
    EXPECT_EQ(sim_.stats("belmar", 0).mappings, 2 * expected);
    EXPECT_EQ(ku_close(ku), KU_OK);
    EXPECT_EQ(sim_.stats("belmar", 0).mappings, 0u);
}

INSTANTIATE_TEST_SUITE_P(Counts, StreamBufferCount, testing::Values(0, 1, 4, 5, 9));

TEST_F(Mappings, StatusMapIsCountedAndUnmappedByTheLastExit)
{
    // The stream buffers are mapped already, so the status mapping is counted relative to this
    // number.
    const uint64_t before = stats().mappings;
    ASSERT_EQ(ku_mapmem_init(ku_, 0, 0, 1), KU_OK);
    ASSERT_EQ(ku_mapmem_init(ku_, 0, 0, 1), KU_OK);
    // A reference, so the checks further down see the slot as each call leaves it.
    const ku_mapslot &status = h_->mapmem.map[KU_MAP_STATUS];
    EXPECT_EQ(status.usagecount, 2);
    EXPECT_EQ(status.mappedsize, 0x40000);
    EXPECT_EQ(stats().mappings, before + 1) << "mapped once";
    // The geometry is asked once per area, the size once per mapping.
    EXPECT_EQ(stats().code(OXLINK_REQ_MAPMEM), 4u);

    // The first exit only lowers the usage count from 2 to 1, and addresses handed out earlier
    // stay valid until the second.
    EXPECT_EQ(ku_mapmem_exit(ku_, 0, 0, 1), KU_OK);
    EXPECT_EQ(status.bmapped, 1);
    EXPECT_EQ(stats().mappings, before + 1);
    EXPECT_EQ(ku_mapmem_exit(ku_, 0, 0, 1), KU_OK);
    EXPECT_EQ(status.bmapped, 0);
    EXPECT_EQ(status.mappedaddr, nullptr);
    EXPECT_EQ(stats().mappings, before);
    EXPECT_EQ(ku_mapmem_exit(ku_, 0, 0, 1), KU_OK) << "nothing left to release";
}

TEST_F(Mappings, VideoAndAudioAreasAreNotMapped)
{
    EXPECT_EQ(ku_mapmem_init(ku_, 1, 0, 0), KU_ERROR_PROGRAM);
    EXPECT_EQ(ku_mapmem_init(ku_, 0, 1, 1), KU_ERROR_PROGRAM);
    // Both refusals come before any request reaches the driver, even though the second call also
    // asks for the status area.
    EXPECT_EQ(stats().requests, 0u);
    EXPECT_EQ(ku_mapmem_init(ku_, 0, 0, 0), KU_OK) << "geometry only";
    EXPECT_EQ(h_->mapmem.map[KU_MAP_STATUS].bmapped, 0);
    EXPECT_EQ(h_->mapmem.map[KU_MAP_STATUS].bstatusinfo, 1);
}

TEST_F(Mappings, HeaderOffsetHandsOutAddressesPastTheFirstPage)
{
    void *addr = nullptr;
    EXPECT_EQ(ku_mapmem_headeroffset(ku_, 4096, &addr), KU_ERROR_PROGRAM) << "not mapped";
    ASSERT_EQ(ku_mapmem_init(ku_, 0, 0, 1), KU_OK);
    const ku_mapslot &status = h_->mapmem.map[KU_MAP_STATUS];
    // The accepted offsets run from 4096 to mappedsize, both included, so 4095 and mappedsize + 1
    // are the nearest refused ones.
    EXPECT_EQ(ku_mapmem_headeroffset(ku_, 4095, &addr), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_mapmem_headeroffset(ku_, -1, &addr), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_mapmem_headeroffset(ku_, status.mappedsize + 1, &addr), KU_ERROR_PARAMETER);
    // Failed calls leave the caller's pointer untouched.
    EXPECT_EQ(addr, nullptr);
    ASSERT_EQ(ku_mapmem_headeroffset(ku_, 4096, &addr), KU_OK);
    EXPECT_EQ(addr, status.mappedaddr + 4096);
    // This offset gives the address just past the mapping, which may serve as an end marker but
    // must not be read.
    ASSERT_EQ(ku_mapmem_headeroffset(ku_, status.mappedsize, &addr), KU_OK);
    EXPECT_EQ(addr, status.mappedaddr + status.mappedsize);
    EXPECT_EQ(ku_mapmem_headeroffset(ku_, 5000, nullptr), KU_OK);
    EXPECT_EQ(ku_mapmem_exit(ku_, 0, 0, 1), KU_OK);
}

TEST_F(Mappings, MappingCallsCheckTheHandle)
{
    EXPECT_EQ(ku_mapmem_init(nullptr, 0, 0, 1), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_mapmem_exit(nullptr, 0, 0, 1), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_mapmem_headeroffset(nullptr, 4096, nullptr), KU_ERROR_KUNULL);
    // A zeroed handle is not null but lacks the magic value, so it has to get a different error
    // from the null pointer.
    ku_handle dead{};
    EXPECT_EQ(ku_mapmem_init(&dead, 0, 0, 1), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_mapmem_exit(&dead, 0, 0, 1), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_mapmem_headeroffset(&dead, 4096, nullptr), KU_ERROR_KUMAGIC);
}

TEST_F(Mappings, VdcpMemoryMapsOnceUntilUnmapped)
{
    ASSERT_EQ(ku_vtrslave_vdcpmemory_map(ku_, 2), KU_OK);
    void *mem = nullptr;
    int size = 0;
    EXPECT_EQ(ku_vtrslave_vdcpmemory_get(ku_, &mem, &size), KU_OK);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(size, 0x10000);
    // The mapping type is the channel plus 3: channel 2 gives 5 here, and channel 3 gives 6 in the
    // open test below.
    EXPECT_EQ(h_->mapmem.vdcp.type, 5u);
    // Writing the whole reported size would fault if the mapping were shorter than that.
    std::memset(mem, 0x5A, static_cast<size_t>(size));

    EXPECT_EQ(ku_vtrslave_vdcpmemory_map(ku_, 2), KU_ERROR_ALREADY_OPENED);
    EXPECT_EQ(ku_vtrslave_vdcpmemory_unmap(ku_), KU_OK);
    // Asking with nothing mapped is not an error; the caller has to check for the null pointer and
    // zero size.
    EXPECT_EQ(ku_vtrslave_vdcpmemory_get(ku_, &mem, &size), KU_OK);
    EXPECT_EQ(mem, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(ku_vtrslave_vdcpmemory_unmap(ku_), KU_OK) << "nothing mapped";
    EXPECT_EQ(ku_vtrslave_vdcpmemory_map(ku_, 0), KU_OK);
    EXPECT_EQ(ku_vtrslave_vdcpmemory_get(ku_, nullptr, nullptr), KU_OK);
}

TEST_F(Mappings, VdcpMemoryExistsForFourChannels)
{
    // Valid channels are 0 to 3, so -1 and 4 lie just outside on either side.
    for (int channel : {-1, 4, 100}) {
        EXPECT_EQ(ku_vtrslave_vdcpmemory_map(ku_, channel), KU_ERROR_PARAMETER) << channel;
        EXPECT_EQ(h_->mapmem.vdcp.addr, 0u);
    }
}

TEST_F(SimBoards, VtrSlaveOpenMapsTheVdcpMemoryOfItsChannel)
{
    sim_.add_node("belmar", 0);
    struct VdcpCase {
        const char *setup;
        uint32_t type;
    };
    // Without a channel in the setup string channel 0 is used, which gives type 3.
    for (const VdcpCase &c : {VdcpCase{"PCI,channel:3", 6}, VdcpCase{"PCI", 3}}) {
        // Clears the counts of the previous round, so the single option request below belongs to
        // this open.
        sim_.reset_stats("belmar", 0);
        ku_handle *ku = nullptr;
        ASSERT_EQ(ku_openex(&ku, c.setup, updater_program, 0x20, 0, 0), KU_OK);
        EXPECT_NE(ku_internal(ku)->mapmem.vdcp.addr, 0u) << c.setup;
        EXPECT_EQ(ku_internal(ku)->mapmem.vdcp.type, c.type) << c.setup;
        EXPECT_EQ(sim_.stats("belmar", 0).code(OXLINK_REQ_OPTION), 1u) << "slave option set";
        EXPECT_EQ(ku_close(ku), KU_OK);
        EXPECT_EQ(sim_.stats("belmar", 0).mappings, 0u);
    }
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI", updater_program, 0x100, 0, 0), KU_OK);
    EXPECT_EQ(ku_internal(ku)->mapmem.vdcp.addr, 0u) << "no VTR slave bit";
    EXPECT_EQ(ku_close(ku), KU_OK);
}

} // namespace
} // namespace vizovi_test
