// Asynchronous requests on a simulated board: post, poll, finish, cancel.
#include <gtest/gtest.h>

#include "sim_board.h"

namespace vizovi_test {
namespace {

// Queries stay pending in the driver; with a delay they complete by themselves.
class PendingQueries : public OpenedBelmar2 {
protected:
    // The query request is the one left pending. The delay comes from the virtual delay_ms(), so a
    // derived fixture changes the timing without repeating the keys.
    zorsim::testing::KeyValues settings() const override
    {
        return {{"pending", std::to_string(OXLINK_REQ_QUERY)}, {"pending.ms", delay_ms()}};
    }
    virtual std::string delay_ms() const { return "5"; }

    // Probes with trylock, which returns at once instead of blocking. On a non-recursive mutex it
    // fails even for the thread that holds it, so a test can ask about a lock its own post took.
    bool drivercall_free()
    {
        if (pthread_mutex_trylock(&h_->locked.drivercall.lock) != 0)
            return false;
        // The probe has just taken the lock itself; without this unlock the next call that needs
        // the default slot would block.
        pthread_mutex_unlock(&h_->locked.drivercall.lock);
        return true;
    }
};

class UnansweredQueries : public PendingQueries {
protected:
    std::string delay_ms() const override { return "-1"; }
};

TEST_F(PendingQueries, PostedQueryIsCollectedIntoItsRecord)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    // A pending post leaves what the later collection needs in the overlapped: the request id in
    // Offset, the record's address in Internal and its size in OffsetHigh. The record therefore
    // has to stay in place until ready has run.
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_ACTIVE);
    EXPECT_NE(ov.Offset, 0u);
    EXPECT_EQ(ov.Internal, &rec);
    EXPECT_EQ(ov.OffsetHigh, sizeof(rec));
    // The magic is already back to idle while the request is still pending, so it cannot be used
    // to tell whether the answer has arrived.
    EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));

    EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_ACTIVE), KU_OK);
    EXPECT_EQ(rec.result, 0x00050000u);
    EXPECT_EQ(rec.base.cmd_reply, 0u);
    EXPECT_EQ(rec.base.cmd_size, sizeof(rec));
    EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    const zorsim::NodeStats s = stats();
    // Waiting out the delay costs one status request rather than a busy loop, and one fetch brings
    // the answer.
    EXPECT_EQ(s.code(OXLINK_REQ_STATUS), 1u);
    EXPECT_EQ(s.code(OXLINK_REQ_FETCH), 1u);
    EXPECT_EQ(s.refused, 0u);
}

TEST_F(PendingQueries, DefaultSlotHoldsTheGeneralLockUntilFinished)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    // With no overlapped the request uses the slot inside the handle, and post returns with that
    // slot's lock still held. Each such post needs a matching ready, or the next user of the slot
    // waits forever.
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, nullptr), KU_ACTIVE);
    EXPECT_FALSE(drivercall_free());
    EXPECT_EQ(h_->locked.drivercall.overlapped.Internal, &rec);
    EXPECT_EQ(ox_driver_ready(ku_, &rec, nullptr, KU_ACTIVE), KU_OK);
    EXPECT_EQ(rec.result, 0x00050000u);
    EXPECT_TRUE(drivercall_free());
}

TEST_F(PendingQueries, ReadyGivesBackTheDefaultSlotOnEveryPath)
{
    // A status other than pending comes back unchanged.
    oxlink_query bad = query_record(KU_QUERY_DRIVERVERSION);
    bad.base.cmd_magic = 0;
    // The post fails on the zeroed magic, yet ready still has to be called with that status,
    // because ready is what gives the slot back.
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &bad, nullptr), KU_ERROR_INTERNALMAGIC);
    EXPECT_EQ(ox_driver_ready(ku_, &bad, nullptr, KU_ERROR_INTERNALMAGIC), KU_ERROR_INTERNALMAGIC);
    EXPECT_TRUE(drivercall_free());

    // A pending status without a request id.
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &bad, nullptr), KU_ERROR_INTERNALMAGIC);
    // Clearing the id and passing KU_ACTIVE by hand sends ready down its waiting path with nothing
    // to wait for.
    h_->locked.drivercall.overlapped.Offset = 0;
    EXPECT_EQ(ox_driver_ready(ku_, &bad, nullptr, KU_ACTIVE), KU_ERROR_ASYNCNOTFOUND);
    EXPECT_TRUE(drivercall_free());
    // Both posts were refused before they reached the board, and ready did not ask it about an id
    // of 0 either.
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(OpenedBelmar2, PostAnsweredAtOnceNeedsNoWait)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_OK);
    EXPECT_EQ(rec.result, 0x00050000u);
    // Ready gets the final status from post and hands it back; the answer is already in the
    // record, so no fetch is sent.
    EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_OK), KU_OK);
    EXPECT_EQ(stats().code(OXLINK_REQ_FETCH), 0u);
}

TEST_F(UnansweredQueries, PollTimesOutThenReportsTheCancel)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_ACTIVE);
    const uint32_t id = ov.Offset;
    // A timeout of 0 looks once and returns. The id survives an unsuccessful poll, so the same
    // overlapped can be polled or cancelled afterwards.
    EXPECT_EQ(ox_driver_poll(ku_, nullptr, 0, &ov), KU_ACTIVE);
    EXPECT_EQ(ov.Offset, id);
    EXPECT_EQ(ox_driver_cancel(ku_, &ov), KU_OK);
    // Polling does not use up the outcome: ready reports the same cancel once more.
    EXPECT_EQ(ox_driver_poll(ku_, nullptr, 0, &ov), KU_ERROR_CANCELED);
    EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_ACTIVE), KU_ERROR_CANCELED);
    EXPECT_EQ(stats().code(OXLINK_REQ_CANCEL), 1u);
}

TEST_F(UnansweredQueries, CancelOfAllEndsEveryPendingRequest)
{
    oxlink_query a = query_record(KU_QUERY_DRIVERVERSION);
    oxlink_query b = query_record(KU_QUERY_SERIALNUMBER);
    ku_overlapped_internal ova{};
    ku_overlapped_internal ovb{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &a, &ova), KU_ACTIVE);
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &b, &ovb), KU_ACTIVE);
    EXPECT_NE(ova.Offset, ovb.Offset);
    // A null overlapped means every request pending on the handle, not the default slot. Each
    // request still has to be collected through its own overlapped.
    EXPECT_EQ(ox_driver_cancel(ku_, nullptr), KU_OK);
    EXPECT_EQ(ox_driver_ready(ku_, &a, &ova, KU_ACTIVE), KU_ERROR_CANCELED);
    EXPECT_EQ(ox_driver_ready(ku_, &b, &ovb, KU_ACTIVE), KU_ERROR_CANCELED);
}

TEST_F(PendingQueries, PollForAnyCompletionNamesTheRequest)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ku_overlapped_internal ov{};
    ASSERT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_ACTIVE);
    ku_overlapped_internal any{};
    // An overlapped with Offset 0 matches whichever request completes, and -1 waits without a
    // limit. Poll writes the id it found into Offset; the handle remembers that id until ready
    // collects the answer and clears both.
    ASSERT_EQ(ox_driver_poll(ku_, nullptr, -1, &any), KU_OK);
    EXPECT_EQ(any.Offset, ov.Offset);
    EXPECT_EQ(h_->renderpoll.magic, static_cast<int>(ov.Offset)) << "seen, not yet collected";
    EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_ACTIVE), KU_OK);
    EXPECT_EQ(h_->renderpoll.magic, 0) << "handed over";
    EXPECT_EQ(ov.Offset, 0u);
    EXPECT_EQ(rec.result, 0x00050000u);
}

} // namespace
} // namespace vizovi_test
