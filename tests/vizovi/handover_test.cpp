// Completions handed over from a polling thread to the thread that
// finishes the request, while another post waits out a sleeping board.
// This program replaces ku_usleep with a gate the test opens, so the
// pauses of that post end exactly when the test says.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "sim_board.h"

namespace {

std::mutex gate_mu;
std::condition_variable gate_cv;
bool in_pause = false;
bool gate_open = false;

} // namespace

extern "C" int ku_usleep(ku_handle *, int)
{
    std::unique_lock lock(gate_mu);
    in_pause = true;
    gate_cv.notify_all();
    gate_cv.wait(lock, [] { return gate_open; });
    return KU_OK;
}

namespace vizovi_test {
namespace {

using namespace std::chrono_literals;

constexpr int sleeping_answers = 20;

// Queries stay pending and complete by themselves after 1 ms; the next 20
// register requests are answered KU_ERROR_SLEEPING.
class Handover : public OpenedBelmar2 {
protected:
    void SetUp() override
    {
        {
            std::lock_guard lock(gate_mu);
            in_pause = false;
            gate_open = false;
        }
        OpenedBelmar2::SetUp();
    }
    zorsim::testing::KeyValues settings() const override
    {
        return {{"csr.0x10", "0x1234"},
                {"pending", std::to_string(OXLINK_REQ_QUERY)},
                {"pending.ms", pending_ms()},
                {"sleeping", std::to_string(sleeping_answers)},
                {"sleeping.code", std::to_string(OXLINK_REQ_DEBUG)}};
    }
    virtual std::string pending_ms() const { return "1"; }

    // Polls in another thread; a poll still waiting after 5 s has hung, and
    // is woken by hand so that the test can end.
    int poll_within_5s(ku_overlapped_internal *ov, int timeout)
    {
        auto poll = std::async(std::launch::async,
                               [this, ov, timeout] { return ox_driver_poll(ku_, nullptr, timeout, ov); });
        if (poll.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << "the poll hangs on a completion that was already collected";
            pthread_mutex_lock(&h_->renderpoll.lock);
            h_->renderpoll.magic = 0;
            pthread_cond_broadcast(&h_->renderpoll.cond);
            pthread_mutex_unlock(&h_->renderpoll.lock);
        }
        return poll.get();
    }
};

// The finisher collects a completion while its poller is held up behind a
// post that waits out a sleeping board; the poller must not hand over the
// id of a request already gone, or every later poll waits for ever.
TEST_F(Handover, CompletionCollectedDuringASleepingPostLeavesNoStaleHandover)
{
    oxlink_query first = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal first_ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &first, &first_ov), KU_ACTIVE);

    // A register request posted while the board sleeps: it stops in its
    // first pause until the gate opens.
    oxlink_debug sleeper = debug_record(OXLINK_DEBUG_CSR_READ, 0x10);
    ku_overlapped_internal sleeper_ov{};
    std::thread post([&] { EXPECT_EQ(ox_driver_post(ku_, OXLINK_REQ_DEBUG, &sleeper, &sleeper_ov), KU_OK); });
    {
        std::unique_lock lock(gate_mu);
        gate_cv.wait(lock, [] { return in_pause; });
    }

    auto poller =
        std::async(std::launch::async, [&] { return ox_driver_poll(ku_, nullptr, 1000, &first_ov); });
    EXPECT_EQ(ox_driver_ready(ku_, &first, &first_ov, KU_ACTIVE), KU_OK);
    EXPECT_EQ(first.result, 0x00050000u);
    {
        std::lock_guard lock(gate_mu);
        gate_open = true;
    }
    gate_cv.notify_all();
    post.join();
    EXPECT_EQ(ox_driver_ready(ku_, &sleeper, &sleeper_ov, KU_OK), KU_OK);
    EXPECT_EQ(sleeper.result, 0x1234u);
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUG), static_cast<uint64_t>(sleeping_answers + 1));
    const int first_poll = poller.get();
    EXPECT_TRUE(first_poll == KU_OK || first_poll == KU_ERROR_CANCELED) << first_poll;

    oxlink_query second = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal second_ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &second, &second_ov), KU_ACTIVE);
    EXPECT_EQ(poll_within_5s(&second_ov, 1000), KU_OK);
    EXPECT_EQ(ox_driver_ready(ku_, &second, &second_ov, KU_ACTIVE), KU_OK);
    EXPECT_EQ(h_->renderpoll.magic, 0);
}

class UnansweredHandover : public Handover {
protected:
    std::string pending_ms() const override { return "-1"; }
};

// A poll that timed out saw no completion and hands nothing over: a poll
// of another request waits only for its own timeout.
TEST_F(UnansweredHandover, TimedOutPollHandsNothingOver)
{
    oxlink_query first = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal first_ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &first, &first_ov), KU_ACTIVE);
    EXPECT_EQ(ox_driver_poll(ku_, nullptr, 0, &first_ov), KU_ACTIVE);
    EXPECT_EQ(h_->renderpoll.magic, 0);

    oxlink_query second = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal second_ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &second, &second_ov), KU_ACTIVE);
    EXPECT_EQ(poll_within_5s(&second_ov, 20), KU_ACTIVE);

    EXPECT_EQ(ox_driver_cancel(ku_, &first_ov), KU_OK);
    EXPECT_EQ(ox_driver_cancel(ku_, &second_ov), KU_OK);
}

} // namespace
} // namespace vizovi_test
