// Records the driver must refuse, and how: a status in cmd_reply, nothing
// read or written outside the record, nothing reaching the board.
#include <cerrno>
#include <ostream>
#include <vector>

#include "driver/records.h"
#include "sim_test_support.h"

namespace zorsim {
// What a case's ctest name shows after the case name, instead of its bytes.
void PrintTo(const RecordSize &r, std::ostream *os)
{
    *os << "code " << r.code << ", " << r.size << " bytes";
}
} // namespace zorsim

namespace zorsim::test {
namespace {

// Differs from the zeros that fill the record, so even a stray zero written behind it is noticed.
constexpr std::byte guard{0xA5};

// A record of `size` bytes inside a larger guarded buffer.
struct Guarded {
    // The 64 bytes behind the record keep the guard value; nothing is watched in front of it.
    explicit Guarded(uint32_t size) : bytes(size + 64, guard)
    {
        std::fill(bytes.begin(), bytes.begin() + size, std::byte{0});
        record_size = size;
    }
    std::byte *record() { return bytes.data(); }
    // Writes four 32-bit words, 16 bytes in all, so the record must be at least that long. The
    // size stated here is what the driver is told and is independent of the buffer's real length.
    void header(uint32_t size, uint32_t magic, uint32_t code)
    {
        store_u32(record(), 0, size);
        store_u32(record(), 4, magic);
        store_u32(record(), 8, code);
        store_u32(record(), 12, 0);
    }
    // The reply shares the word at offset 12 that header() cleared, so a status read here after a
    // send came from the driver.
    int32_t reply() { return static_cast<int32_t>(load_u32(record(), 12)); }
    bool guard_intact() const
    {
        return std::all_of(bytes.begin() + record_size, bytes.end(), [](std::byte b) { return b == guard; });
    }
    std::vector<std::byte> bytes;
    uint32_t record_size;
};

class RecordChecks : public OpenedNode, public ::testing::WithParamInterface<RecordSize> {};

TEST_P(RecordChecks, RefusesARecordOneByteShortWithoutTouchingMore)
{
    RecordSize r = GetParam();
    // For a record of 160 bytes the buffer holds 159 zeros and then the guard, so a driver that
    // wrote the full size would change the first guard byte.
    Guarded g(r.size - 1);
    // The magic is the right one for the code, which leaves the size as the only thing to refuse.
    g.header(r.size - 1, r.code == OXLINK_REQ_CANCEL || r.code == OXLINK_REQ_OPEN ? OXLINK_IDLE_MAGIC : magic,
             r.code);
    // The ioctl itself succeeds; the refusal is found in the reply word.
    ASSERT_EQ(send(fd.get(), g.record()), 0);
    EXPECT_EQ(g.reply(), KU_ERROR_BUFFERSIZE);
    EXPECT_TRUE(g.guard_intact());
}

TEST_P(RecordChecks, RefusesARecordOneByteLonger)
{
    RecordSize r = GetParam();
    Guarded g(r.size + 1);
    g.header(r.size + 1, r.code == OXLINK_REQ_CANCEL || r.code == OXLINK_REQ_OPEN ? OXLINK_IDLE_MAGIC : magic,
             r.code);
    ASSERT_EQ(send(fd.get(), g.record()), 0);
    EXPECT_EQ(g.reply(), KU_ERROR_BUFFERSIZE);
    EXPECT_TRUE(g.guard_intact());
}

TEST_P(RecordChecks, RefusesAWrongMagicAndLeavesTheBoardAlone)
{
    RecordSize r = GetParam();
    uint64_t seen = 0;
    // Taken after the fixture's own open request, so that the later comparison covers just the
    // records sent below.
    sim.with_board("belmar", 0, [&](Board &board) { seen = board.requests_seen(); });
    // The open and cancel requests want the idle tag, all others the driver magic.
    bool tag_wanted = r.code == OXLINK_REQ_CANCEL || r.code == OXLINK_REQ_OPEN;
    // Each kind of record is also given the magic that is right for the other kind, to show that
    // the two are not interchangeable.
    std::vector<uint32_t> wrong_magics =
        tag_wanted ? std::vector<uint32_t>{magic, 0} : std::vector<uint32_t>{magic + 1, 0, OXLINK_IDLE_MAGIC};
    for (uint32_t wrong : wrong_magics) {
        Guarded g(r.size);
        g.header(r.size, wrong, r.code);
        ASSERT_EQ(send(fd.get(), g.record()), 0);
        EXPECT_EQ(g.reply(), KU_ERROR_INTERNALMAGIC) << "magic " << wrong;
        EXPECT_TRUE(g.guard_intact());
    }
    uint64_t after = 0;
    sim.with_board("belmar", 0, [&](Board &board) { after = board.requests_seen(); });
    EXPECT_EQ(after, seen);
}

INSTANTIATE_TEST_SUITE_P(EveryFixedSizeRecord, RecordChecks, ::testing::ValuesIn(record_sizes),
                         [](const ::testing::TestParamInfo<RecordSize> &param) {
                             // Test names must be unique within the suite, so this works as long
                             // as record_sizes lists a code once.
                             return "Code" + std::to_string(param.param.code);
                         });

TEST_F(OpenedNode, CountsRefusedRecordsInTheJournal)
{
    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    // Flipping the lowest bit gives a value that differs from the magic whatever the magic is.
    query.base.cmd_magic = magic ^ 1;
    EXPECT_EQ(call(query), KU_ERROR_INTERNALMAGIC);
    NodeStats s = stats();
    EXPECT_EQ(s.refused, 1u);
    // A refused record is counted under its code as well as among the refused.
    EXPECT_EQ(s.code(OXLINK_REQ_QUERY), 1u);
    ASSERT_FALSE(s.recent.empty());
    EXPECT_EQ(s.recent.back().code, static_cast<uint32_t>(OXLINK_REQ_QUERY));
    EXPECT_EQ(s.recent.back().reply, KU_ERROR_INTERNALMAGIC);
}

TEST_F(OpenedNode, AcceptsRecordsOfUnknownCodesUpTo64KiB)
{
    // The buffer really has the one byte beyond the limit, so the stated size is true and only the
    // limit can refuse it.
    std::vector<std::byte> big(max_record_size + 1);
    store_u32(big.data(), 0, max_record_size + 1);
    store_u32(big.data(), 4, magic);
    store_u32(big.data(), 8, 200);
    ASSERT_EQ(send(fd.get(), big.data()), 0);
    EXPECT_EQ(static_cast<int32_t>(load_u32(big.data(), 12)), KU_ERROR_BUFFERSIZE);
    // A size the driver accepts reaches the board, which knows no code 200.
    store_u32(big.data(), 0, 100);
    // Just the size word was rewritten; the magic and the code are still those stored for the
    // first send.
    ASSERT_EQ(send(fd.get(), big.data()), 0);
    EXPECT_EQ(static_cast<int32_t>(load_u32(big.data(), 12)), KU_ERROR_NOTSUPPORTED);
}

TEST_F(OpenedNode, FailsTheIoctlItselfForUnreadableRecords)
{
    errno = 0;
    EXPECT_EQ(ioctl(fd.get(), 0, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);

    // A record of 12 bytes ends where the reply word would begin, so there is no room for a status
    // and the ioctl has to report the failure.
    Guarded tiny(12);
    store_u32(tiny.record(), 0, 12);
    errno = 0;
    EXPECT_EQ(send(fd.get(), tiny.record()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(tiny.guard_intact());

    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    errno = 0;
    // The record is valid and only the request number is not 0, so the call fails before the
    // journal counts the query.
    EXPECT_EQ(ioctl(fd.get(), 1, &query), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 0u);
}

TEST_F(OpenedNode, RequestsOnAClosedDescriptorFailWithEbadf)
{
    // Kept because reset() sets the stored descriptor to -1, and the test is about a number that
    // was once open.
    int number = fd.get();
    fd.reset();
    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    errno = 0;
    EXPECT_EQ(ioctl(number, 0, &query), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace zorsim::test
