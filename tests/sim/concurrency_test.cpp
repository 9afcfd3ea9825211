// Several threads on one node: requests, waits woken by other threads,
// opens and closes.
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "sim_test_support.h"

namespace zorsim::test {
namespace {

TEST_F(OpenedNode, ThreadsSharingADescriptorEachSeeTheirOwnRegisters)
{
    constexpr int thread_count = 6;
    constexpr uint32_t rounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // Registers are 0x1000 apart, from 0x1000 for thread 0 to 0x6000 for thread 5, so no
            // thread writes another's. Each read must return the value just written; any other
            // value means that requests were mixed up between threads sharing the descriptor.
            uint32_t offset = 0x1000 * static_cast<uint32_t>(t + 1);
            for (uint32_t i = 0; i < rounds; ++i) {
                auto write = debug(OXLINK_DEBUG_CSR_WRITE, offset, i);
                auto read = debug(OXLINK_DEBUG_CSR_READ, offset);
                if (send(fd.get(), &write) != 0 || send(fd.get(), &read) != 0 ||
                    read.base.cmd_reply != KU_OK || read.result != i)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    NodeStats s = stats();
    // 6 threads of 2000 rounds make 12000 writes and as many reads; a lower count would mean lost
    // updates in the statistics.
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_WRITE), thread_count * rounds);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_READ), thread_count * rounds);
}

// Begins each test with one query that stays pending and its id. A test then calls start_waiter,
// ends the wait from the main thread, joins the waiter and reads result and error. The join comes
// first because those two fields are plain variables written by the waiter.
class BlockedWaiter : public OpenedNode {
protected:
    void SetUp() override
    {
        OpenedNode::SetUp();
        // Makes the driver leave queries unfinished, and the reopen applies it. Without a
        // completion time set, nothing but the test's own action ends the wait.
        sim.set("belmar", 0, "pending", std::to_string(OXLINK_REQ_QUERY));
        reopen();
        query = request<oxlink_query>(OXLINK_REQ_QUERY);
        ASSERT_EQ(call(query), KU_ACTIVE);
        id = query.base.cmd_magic;
    }

    // Starts a thread waiting without limit; returns once it is blocked
    // (or as good as: the wait cannot end before the test acts).
    void start_waiter(uint32_t wait_id)
    {
        waiter = std::thread([this, wait_id] {
            result = wait_for(fd.get(), wait_id, -1);
            // errno belongs to the thread that made the call, so it has to be saved here and not
            // after the join.
            error = errno;
            done.store(true);
        });
        // Gives the thread time to enter the wait. A wait that returned at once would already have
        // set done.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done.load());
    }

    void TearDown() override
    {
        // Destroying a joinable std::thread ends the whole program, so a test that leaves early
        // through an ASSERT still needs its waiter joined.
        if (waiter.joinable())
            waiter.join();
    }

    oxlink_query query{};
    uint32_t id = 0;
    std::thread waiter;
    std::atomic<bool> done{false};
    ssize_t result = 0;
    int error = 0;
};

TEST_F(BlockedWaiter, IsWokenByACancelFromAnotherThread)
{
    start_waiter(id);
    auto cancel = make_record<oxlink_unixcancel>(OXLINK_REQ_CANCEL);
    // The cancel names its target by the id the query was given when it was sent.
    cancel.irpmagic = id;
    EXPECT_EQ(call(cancel), KU_OK);
    waiter.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ECANCELED);
}

TEST_F(BlockedWaiter, WaitingForAnyIsWokenByACancelOfAll)
{
    // Id 0 waits for any request, so the waiter is tied to no particular id when cancel_all ends
    // the query.
    start_waiter(0);
    auto cancel = make_record<oxlink_unixcancel>(OXLINK_REQ_CANCEL);
    cancel.cancel_all = 1;
    EXPECT_EQ(call(cancel), KU_OK);
    waiter.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ECANCELED);
}

TEST_F(BlockedWaiter, IsWokenByClosingTheDescriptor)
{
    start_waiter(id);
    // The waiter must already be inside its call, since it fetches the descriptor from fd itself;
    // the pause in start_waiter sees to that. Closing ends the wait with the same error as a
    // cancel.
    fd.reset();
    waiter.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ECANCELED);
}

TEST_F(OpenedNode, WaiterIsWokenByALaterCompletion)
{
    sim.set("belmar", 0, "pending", std::to_string(OXLINK_REQ_QUERY));
    // The query completes by itself about 50 ms after it is sent, well after the waiter has gone
    // to sleep.
    sim.set("belmar", 0, "pending.ms", "50");
    reopen();
    std::atomic<ssize_t> any{0};
    // Bounded, so that a lost wake-up fails the test instead of hanging it.
    std::thread waiter([&] { any.store(wait_for(fd.get(), 0, 10000)); });
    // The waiter is asleep with nothing pending when the request is posted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    ASSERT_EQ(call(query), KU_ACTIVE);
    waiter.join();
    // A successful wait returns 8, where a cancelled one gives -1. It does not say which request
    // ended, so the id is fetched by the pread below.
    EXPECT_EQ(any.load(), 8);
    uint32_t completed = 0;
    EXPECT_EQ(pread(fd.get(), &completed, sizeof(completed), 0), 4);
    EXPECT_EQ(completed, query.base.cmd_magic);
}

TEST(ConcurrentOpens, OpenAndCloseFromManyThreadsKeepTheCountsRight)
{
    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0, {{"serial", "5"}});
    sim.add_node("alder", 0, {{"serial", "6"}});
    constexpr int thread_count = 4;
    constexpr int rounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // Even threads use belmar0 and odd ones alder0, so two threads compete for each node.
            // The serial in the reply, 5 or 6, shows whether an open landed on the wrong one.
            const char *path = t % 2 ? "/dev/alder0" : "/dev/belmar0";
            uint32_t serial = t % 2 ? 6 : 5;
            for (int i = 0; i < rounds; ++i) {
                // The descriptor is closed at the end of each round, so every open is paired with
                // a close.
                Fd fd(open_node(path));
                auto open = make_record<oxlink_open>(OXLINK_REQ_OPEN);
                if (fd.get() < 0 || send(fd.get(), &open) != 0 || open.serialnumber != serial)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (const char *family : {"belmar", "alder"}) {
        NodeStats s = sim.stats(family, 0);
        // Two threads of 200 rounds give 400 opens for each node.
        EXPECT_EQ(s.opens, thread_count / 2 * rounds) << family;
        EXPECT_EQ(s.closes, s.opens) << family;
    }
}

} // namespace
} // namespace zorsim::test
