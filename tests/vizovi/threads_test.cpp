// One handle used from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "sim_board.h"

namespace vizovi_test {
namespace {

using SharedHandle = OpenedBelmar2;

// A request of each class and the status the minimal board gives it;
// sent in a debug record, cut to the size the driver knows for its code.
struct ClassRequest {
    int code;
    // Passed as the first argument of debug_record(), the place of a debug request's opcode. The
    // two vsync-wait rows differ in nothing else.
    uint32_t at16;
    int status;
    uint32_t size = 0; // 0: the whole debug record
};

TEST_F(SharedHandle, ThreadsOfDifferentRequestClassesShareOneHandle)
{
    const ClassRequest classes[] = {
        {OXLINK_REQ_DEBUG, OXLINK_DEBUG_CSR_READ, KU_OK},        // drivercall
        {OXLINK_REQ_CAPTURE_WAIT, 0, KU_ERROR_NOTSUPPORTED, 80}, // capture
        {OXLINK_REQ_QUEUE_VSYNCWAIT, 1, KU_ERROR_NOTSUPPORTED},  // vsyncrec
        {OXLINK_REQ_QUEUE_VSYNCWAIT, 2, KU_ERROR_NOTSUPPORTED},  // vsyncdis
        {OXLINK_REQ_RS422, 0, KU_ERROR_NOTSUPPORTED},            // rs422port
        {OXLINK_REQ_NOLOCK, 0, KU_ERROR_NOTSUPPORTED},           // none
    };
    // Rounds per thread, not in total: the vsync-wait code appears in two rows, so the board must
    // count 2 * 200 = 400 of them at the end.
    constexpr int rounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (const ClassRequest &c : classes) {
        threads.emplace_back([this, c, &wrong] {
            for (int i = 0; i < rounds; ++i) {
                // A fresh record each round, since the magic and the result are checked on the
                // record after the call.
                oxlink_debug rec = debug_record(c.at16, 0x10);
                if (c.size != 0)
                    rec.base.cmd_size = c.size;
                const int st = ox_driver_call(ku_, c.code, &rec);
                // A request that ends in an error status must still hand its record back with the
                // idle magic.
                if (st != c.status || rec.base.cmd_magic != OXLINK_IDLE_MAGIC)
                    ++wrong;
                if (c.code == OXLINK_REQ_DEBUG && rec.result != 0x1234u)
                    ++wrong;
            }
        });
    }
    // Status-map users come and go meanwhile under the mmap lock.
    threads.emplace_back([this, &wrong] {
        for (int i = 0; i < rounds; ++i) {
            // Each successful init is paired with an exit, so the usage count can return to 0 by
            // the end.
            if (ku_mapmem_init(ku_, 0, 0, 1) != KU_OK || ku_mapmem_exit(ku_, 0, 0, 1) != KU_OK)
                ++wrong;
        }
    });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    const zorsim::NodeStats s = stats();
    EXPECT_EQ(s.refused, 0u);
    EXPECT_EQ(s.code(OXLINK_REQ_DEBUG), static_cast<uint64_t>(rounds));
    EXPECT_EQ(s.code(OXLINK_REQ_QUEUE_VSYNCWAIT), static_cast<uint64_t>(2 * rounds));
    EXPECT_EQ(h_->mapmem.map[KU_MAP_STATUS].usagecount, 0);
    EXPECT_EQ(h_->mapmem.map[KU_MAP_STATUS].bmapped, 0);
}

// Makes each driver query stay pending for a while, so that a post returns KU_ACTIVE and the tests
// can act before the answer comes.
class PendingQueries : public OpenedBelmar2 {
protected:
    zorsim::testing::KeyValues settings() const override
    {
        return {{"pending", std::to_string(OXLINK_REQ_QUERY)}, {"pending.ms", delay_ms_}};
    }
    std::string delay_ms_ = "20";
};

TEST_F(PendingQueries, PollerHandsACompletionToTheFinishingThread)
{
    oxlink_query first = query_record(KU_QUERY_DRIVERVERSION);
    oxlink_query second = query_record(KU_QUERY_SERIALNUMBER);
    ku_overlapped_internal ov_first{};
    ku_overlapped_internal ov_second{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &first, &ov_first), KU_ACTIVE);
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &second, &ov_second), KU_ACTIVE);
    const uint32_t first_id = ov_first.Offset;

    // Carries the id of the first completion to the main thread, which blocks on it until the
    // first poll has returned. A failed poll sends 0, which the comparison with first_id then
    // shows.
    std::promise<uint32_t> seen_first;
    std::atomic<bool> collected{false};
    std::thread poller([&] {
        ku_overlapped_internal any{};
        const int st = ox_driver_poll(ku_, nullptr, -1, &any);
        seen_first.set_value(st == KU_OK ? any.Offset : 0);
        // The first completion is not collected yet: this poll waits for
        // its finisher before it looks for the next one.
        ku_overlapped_internal next{};
        EXPECT_EQ(ox_driver_poll(ku_, nullptr, -1, &next), KU_OK);
        EXPECT_TRUE(collected.load()) << "polled on before the first completion was collected";
        EXPECT_EQ(next.Offset, ov_second.Offset);
    });
    ASSERT_EQ(seen_first.get_future().get(), first_id);
    // Give a faulty poller the time to run ahead.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Set before the collecting call, because that call can release the poller, which reads the
    // flag at once.
    collected = true;
    EXPECT_EQ(ox_driver_ready(ku_, &first, &ov_first, KU_ACTIVE), KU_OK);
    poller.join();
    EXPECT_EQ(first.result, 0x00050000u);
    // Collected only after the join, so the poller's second poll found this request still
    // uncollected.
    EXPECT_EQ(ox_driver_ready(ku_, &second, &ov_second, KU_ACTIVE), KU_OK);
    EXPECT_EQ(h_->renderpoll.magic, 0);
}

TEST_F(PendingQueries, CancelEndsAWaitInAnotherThread)
{
    // With -1 the query stays pending until it is cancelled. The board is closed and opened again
    // after the change, and h_ is fetched anew because the old pointer belonged to the closed
    // handle.
    sim_.set("belmar", 0, "pending.ms", "-1");
    ASSERT_EQ(ku_close(ku_), KU_OK);
    ASSERT_EQ(ku_openex(&ku_, "PCI,card:0", updater_program, 0, 0, 0), KU_OK);
    h_ = ku_internal(ku_);

    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_ACTIVE);
    auto waiter = std::async(std::launch::async, [&] { return ox_driver_ready(ku_, &rec, &ov, KU_ACTIVE); });
    // Whether the wait has begun or not, the cancel must end it.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "nothing completes the request but the cancel";
    EXPECT_EQ(ox_driver_cancel(ku_, &ov), KU_OK);
    EXPECT_EQ(waiter.get(), KU_ERROR_CANCELED);
}

TEST_F(PendingQueries, DefaultSlotKeepsOtherGeneralRequestsOutUntilFinished)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    // Without an overlapped the request takes the handle's default slot.
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, nullptr), KU_ACTIVE);
    std::atomic<bool> finished{false};
    auto other = std::async(std::launch::async, [&] {
        oxlink_debug read = debug_record(OXLINK_DEBUG_CSR_READ, 0x10);
        const int st = ox_driver_call(ku_, OXLINK_REQ_DEBUG, &read);
        // True only if the read came back after the flag was set, that is, after the main thread
        // began to finish the query.
        return st == KU_OK && finished.load();
    });
    // Longer than the 20 ms the answer takes: a query that is answered but not yet collected must
    // still hold the slot.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before ox_driver_ready(), which frees the slot: the other thread may finish its read
    // before that call returns.
    finished = true;
    EXPECT_EQ(ox_driver_ready(ku_, &rec, nullptr, KU_ACTIVE), KU_OK);
    EXPECT_TRUE(other.get()) << "the register read ran while the default slot was taken";
}

} // namespace
} // namespace vizovi_test
