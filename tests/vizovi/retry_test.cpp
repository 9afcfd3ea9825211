// Requests to a sleeping driver.  This program replaces ku_usleep with a
// counter, so the 15 s of the full retry run take no time.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include "../support/test_names.h"
#include "sim_board.h"

namespace {
// Both counters are shared by every test in the program, so the fixture clears them before each
// test body.
std::atomic<int> pauses{0};
std::atomic<int> paused_us{0};
} // namespace

// The linkage, name and parameters must stay those of the library's function, or its calls would
// not reach this one and would really wait.
extern "C" int ku_usleep(ku_handle *, int usec)
{
    ++pauses;
    paused_us += usec;
    return KU_OK;
}

namespace vizovi_test {
namespace {

class SleepingDriver : public OpenedBelmar2 {
protected:
    void SetUp() override
    {
        OpenedBelmar2::SetUp();
        pauses = 0;
        paused_us = 0;
    }
    // Reopens with the first `count` queries of the open answered 219.
    void sleep_for_queries(int count)
    {
        // The settings go in before the close and reopen, because the count of sleeping answers
        // starts with an open.
        sim_.set("belmar", 0, "sleeping", std::to_string(count));
        sim_.set("belmar", 0, "sleeping.code", std::to_string(OXLINK_REQ_QUERY));
        ASSERT_EQ(ku_close(ku_), KU_OK);
        ASSERT_EQ(ku_openex(&ku_, "PCI,card:0", updater_program, 0, 0, 0), KU_OK);
        // Cleared after the open, so that only the test's own requests count. The expected sends
        // also need an open that makes no query itself, since that would use up a sleeping answer.
        sim_.reset_stats("belmar", 0);
        pauses = 0;
        paused_us = 0;
    }
};

// `sending` stops at the first awake answer or at the limit, so `sends` is the smaller of
// `sleeping` + 1 and 150: 2 gives 3, 149 and 400 both give 150.
struct RetryCase {
    const char *what;
    int sleeping;
    int status;
    int sends;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RetryCase.
void PrintTo(const RetryCase &c, std::ostream *os) { *os << c.what; }

class SleepingDriverRetries : public SleepingDriver, public testing::WithParamInterface<RetryCase> {};

TEST_P(SleepingDriverRetries, SendsAgainEvery100msUpTo150Times)
{
    const RetryCase c = GetParam();
    sleep_for_queries(c.sleeping);
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &rec), c.status);
    // The record must be idle again after giving up as well as after success.
    EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), static_cast<uint64_t>(c.sends));
    // Pauses lie between sends, with none after the last: 150 sends make 149 pauses, 14,900,000 us
    // in all.
    EXPECT_EQ(pauses.load(), c.sends - 1);
    EXPECT_EQ(paused_us.load(), (c.sends - 1) * 100000);
    EXPECT_EQ(stats().refused, 0u) << "every retry carried the driver magic";
}

constexpr RetryCase retry_cases[] = {
    {.what = "awake", .sleeping = 0, .status = KU_OK, .sends = 1},
    {.what = "asleep for 2 sends", .sleeping = 2, .status = KU_OK, .sends = 3},
    {.what = "awake at the last send", .sleeping = 149, .status = KU_OK, .sends = 150},
    {.what = "asleep for every send", .sleeping = 150, .status = KU_ERROR_SLEEPING, .sends = 150},
    {.what = "asleep for longer", .sleeping = 400, .status = KU_ERROR_SLEEPING, .sends = 150},
};

INSTANTIATE_TEST_SUITE_P(Counts, SleepingDriverRetries, testing::ValuesIn(retry_cases),
                         zor::test_names::NamedByWhat{});

TEST_F(SleepingDriver, PostRetriesLikeACall)
{
    sleep_for_queries(2);
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    EXPECT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_OK);
    EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_OK), KU_OK);
    EXPECT_EQ(rec.result, 0x00050000u);
    EXPECT_EQ(pauses.load(), 2);
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 3u);
}

TEST_F(SleepingDriver, PostGivesUpAfter150Sends)
{
    sleep_for_queries(150);
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, nullptr), KU_ERROR_SLEEPING);
    // Finishing takes the status of the post and hands the failure on; the counts below cover both
    // calls, so it starts no second round of sends.
    EXPECT_EQ(ox_driver_ready(ku_, &rec, nullptr, KU_ERROR_SLEEPING), KU_ERROR_SLEEPING);
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 150u);
    EXPECT_EQ(pauses.load(), 149);
}

TEST_F(SleepingDriver, FailedRegisterQueryReportsTheFailureAndLeavesTheWord)
{
    // Set by hand, since sleep_for_queries() puts only queries to sleep; 150 answers use up every
    // send.
    sim_.set("belmar", 0, "sleeping", "150");
    sim_.set("belmar", 0, "sleeping.code", std::to_string(OXLINK_REQ_DEBUG));
    ASSERT_EQ(ku_close(ku_), KU_OK);
    ASSERT_EQ(ku_openex(&ku_, "PCI,card:0", updater_program, 0, 0, 0), KU_OK);

    uint32_t word = 0xDEADBEEF;
    const auto address = reinterpret_cast<uintptr_t>(&word);
    oxlink_debug rec = debug_record(OXLINK_DEBUG_CSR_QUERY, 0x10, static_cast<uint32_t>(address));
    // The address travels in two halves: 0x7FFC12345678 gives value 0x12345678 and valuehigh
    // 0x7FFC. Widening first keeps the shift by 32 defined where pointers have 32 bits.
    rec.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &rec), KU_ERROR_SLEEPING);
    // The preset pattern would show a write through the address despite the failure.
    EXPECT_EQ(word, 0xDEADBEEFu);
}

} // namespace
} // namespace vizovi_test
