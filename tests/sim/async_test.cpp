// Pending requests: waits, timeouts, cancel, completion and the sleeping
// driver.
#include <cerrno>
#include <vector>

#include "driver/records.h"
#include "sim_test_support.h"

namespace zorsim::test {
namespace {

// Fixture for requests that the driver answers with KU_ACTIVE. From then on the request is known
// by the id found in its cmd_magic, which wait_for(), cancel() and complete() take; a plain call
// still carries the handle's own magic.
class PendingQueries : public OpenedNode {
protected:
    // Queries stay pending; with ms >= 0 they complete after ms.
    void make_queries_pending(int ms = -1)
    {
        // The setting holds the code of the request kind to keep pending. It is written before
        // reopen(), so the newly opened node starts with it. Without "pending.ms" the queries
        // never complete by themselves.
        sim.set("belmar", 0, "pending", std::to_string(OXLINK_REQ_QUERY));
        if (ms >= 0)
            sim.set("belmar", 0, "pending.ms", std::to_string(ms));
        reopen();
    }

    // Posts a serial-number query; returns its id.
    uint32_t post(oxlink_query &query)
    {
        query = request<oxlink_query>(OXLINK_REQ_QUERY);
        query.query = KU_QUERY_SERIALNUMBER;
        EXPECT_EQ(call(query), KU_ACTIVE);
        // Id 0 is kept for "all" in cancel() and "any" in wait_for(), so a real id must differ
        // from it.
        EXPECT_NE(query.base.cmd_magic, 0u);
        EXPECT_NE(query.base.cmd_magic, magic);
        return query.base.cmd_magic;
    }

    int32_t cancel(uint32_t id)
    {
        auto record = make_record<oxlink_unixcancel>(OXLINK_REQ_CANCEL);
        record.cancel_all = id == 0 ? 1 : 0;
        record.irpmagic = id;
        return call(record);
    }

    // Completion request 154 or 34 sent in the posted record.
    int32_t complete(void *posted, uint32_t code, uint32_t id)
    {
        auto *base = static_cast<oxlink_base *>(posted);
        // The header of the posted record is reused: it announces completion_record_size even when
        // the buffer behind it is smaller. This overwrites the query's own header, so tests that
        // need the record again pass a copy.
        base->cmd_size = completion_record_size;
        base->cmd_magic = magic;
        base->cmd_code = code;
        // cmd_reply carries the id in and the status out, so the caller must keep the id elsewhere
        // for a second call.
        base->cmd_reply = id;
        EXPECT_EQ(send(fd.get(), posted), 0);
        return static_cast<int32_t>(base->cmd_reply);
    }
};

TEST_F(PendingQueries, WaitTimesOutWithEagainWhileStillPending)
{
    make_queries_pending();
    oxlink_query query;
    uint32_t id = post(query);
    for (int32_t timeout : {0, 20}) {
        errno = 0;
        EXPECT_EQ(wait_for(fd.get(), id, timeout), -1);
        EXPECT_EQ(errno, EAGAIN);
    }
    // A wait that times out leaves the request alone: its status is still KU_ACTIVE, not an error.
    EXPECT_EQ(complete(&query, OXLINK_REQ_STATUS, id), KU_ACTIVE);
}

TEST_F(PendingQueries, CancelByIdEndsTheWaitWithEcanceledAndForgetsTheRequest)
{
    make_queries_pending();
    oxlink_query first, second;
    uint32_t a = post(first);
    uint32_t b = post(second);
    EXPECT_NE(a, b);
    EXPECT_EQ(cancel(a), KU_OK);
    errno = 0;
    // With no time limit, this wait can only return because the request was cancelled. Reporting
    // ECANCELED uses the id up, so the next wait gets EINVAL, as for an id that never existed.
    EXPECT_EQ(wait_for(fd.get(), a, -1), -1);
    EXPECT_EQ(errno, ECANCELED);
    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), a, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    // The other one is untouched.
    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), b, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(PendingQueries, CancelOfAllEndsEveryPendingRequestButTheOpenRequest)
{
    make_queries_pending();
    oxlink_query q1, q2;
    uint32_t ids[] = {post(q1), post(q2)};
    EXPECT_EQ(cancel(0), KU_OK);
    for (uint32_t id : ids) {
        errno = 0;
        EXPECT_EQ(wait_for(fd.get(), id, -1), -1);
        EXPECT_EQ(errno, ECANCELED);
    }
    // The open request has an id too and stays pending through a cancel of all. Cancelling it by
    // id is refused as a bad parameter, while an id nobody holds is reported as not found.
    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), open_record.base.cmd_magic, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(cancel(open_record.base.cmd_magic), KU_ERROR_PARAMETER);
    EXPECT_EQ(cancel(12345), KU_ERROR_ASYNCNOTFOUND);
}

TEST_F(PendingQueries, CancelledRequestNeverReachesTheBoard)
{
    // Here the debug requests are held back instead of the queries, so make_queries_pending() does
    // not fit.
    sim.set("belmar", 0, "pending", std::to_string(OXLINK_REQ_DEBUG));
    reopen();
    auto write = debug(OXLINK_DEBUG_CSR_WRITE, 0x40, 7);
    EXPECT_EQ(call(write), KU_ACTIVE);
    EXPECT_EQ(cancel(write.base.cmd_magic), KU_OK);
    // Starting at 1 tells the outcomes apart: 0 is the untouched register, 7 would be the
    // cancelled write, 1 a read that stored nothing.
    uint32_t value = 1;
    sim.with_board("belmar", 0, [&](Board &board) { board.csr_read(0x40, value); });
    EXPECT_EQ(value, 0u);
}

// The posted record is 28 bytes; the completion requests announce 256, but
// the driver writes no further than the record was posted with.
TEST_F(PendingQueries, CompletionGivesFinalStatusThenCopiesBackOnlyThePostedSize)
{
    make_queries_pending(0);
    // 256 + 16 = 272 bytes of 0x5A. Everything from byte 28 on must keep that value, both inside
    // the announced 256 bytes and behind them.
    std::vector<std::byte> buffer(completion_record_size + 16, std::byte{0x5A});
    auto *query = reinterpret_cast<oxlink_query *>(buffer.data());
    *query = request<oxlink_query>(OXLINK_REQ_QUERY);
    query->query = KU_QUERY_SERIALNUMBER;
    ASSERT_EQ(call(*query), KU_ACTIVE);
    uint32_t id = query->base.cmd_magic;
    query->base.cmd_magic = OXLINK_IDLE_MAGIC; // at rest, as the library leaves it
    EXPECT_EQ(query->result, 0u);

    EXPECT_EQ(wait_for(fd.get(), id, -1), 8);
    // STATUS leaves the id valid so that FETCH can still use it; FETCH then collects the request.
    // The order cannot be swapped, as STATUS after FETCH finds no such id.
    EXPECT_EQ(complete(query, OXLINK_REQ_STATUS, id), KU_OK);
    EXPECT_EQ(complete(query, OXLINK_REQ_FETCH, id), KU_OK);
    EXPECT_EQ(query->result, 4711u);
    EXPECT_EQ(query->query, static_cast<uint32_t>(KU_QUERY_SERIALNUMBER));
    // complete() had put 256, the handle's magic and the FETCH code into the header. After the
    // fetch it must again read as the query at rest.
    EXPECT_EQ(query->base.cmd_size, sizeof(oxlink_query));
    EXPECT_EQ(query->base.cmd_code, static_cast<uint32_t>(OXLINK_REQ_QUERY));
    EXPECT_EQ(query->base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    for (size_t i = sizeof(oxlink_query); i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], std::byte{0x5A}) << "byte " << i;
    // Collected: the id is gone.
    EXPECT_EQ(complete(query, OXLINK_REQ_STATUS, id), KU_ERROR_ASYNCNOTFOUND);
}

TEST_F(PendingQueries, CompletionRequestsRefuseUnknownAndUnfinishedIds)
{
    make_queries_pending();
    oxlink_query query;
    uint32_t id = post(query);
    oxlink_query copy = query;
    EXPECT_EQ(complete(&copy, OXLINK_REQ_STATUS, id + 100), KU_ERROR_ASYNCNOTFOUND);
    EXPECT_EQ(complete(&copy, OXLINK_REQ_FETCH, id + 100), KU_ERROR_ASYNCNOTFOUND);
    copy = query;
    // On an unfinished request STATUS would answer KU_ACTIVE, but FETCH is refused and must leave
    // the result untouched.
    EXPECT_EQ(complete(&copy, OXLINK_REQ_FETCH, id), KU_ERROR_NOTREADY);
    EXPECT_EQ(copy.result, 0u);
    EXPECT_EQ(cancel(id), KU_OK);
    EXPECT_EQ(complete(&copy, OXLINK_REQ_STATUS, id), KU_ERROR_CANCELED);
}

TEST_F(PendingQueries, WaitForAnyReportsEachCompletionOnceThroughPread)
{
    make_queries_pending(0);
    oxlink_query q1, q2;
    uint32_t first = post(q1);
    uint32_t second = post(q2);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 2; ++i) {
        // Waiting on id 0 ends with any completion but does not say which one; the pread that
        // follows gives the id.
        ASSERT_EQ(wait_for(fd.get(), 0, 1000), 8);
        uint32_t id = 0;
        ASSERT_EQ(pread(fd.get(), &id, sizeof(id), 0), 4);
        seen.push_back(id);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{first, second}));
    // Neither request was fetched, yet a third wait finds nothing: being reported once is enough
    // to drop out of the wait for any.
    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), 0, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(PendingQueries, DelayedRequestCompletesOnlyAfterItsTime)
{
    make_queries_pending(200);
    oxlink_query query;
    uint32_t id = post(query);
    errno = 0;
    // This poll has to run within 200 ms of the post to find the request still pending.
    EXPECT_EQ(wait_for(fd.get(), id, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(wait_for(fd.get(), id, -1), 8);
    EXPECT_EQ(complete(&query, OXLINK_REQ_STATUS, id), KU_OK);
}

TEST_F(OpenedNode, WaitAndPreadRefuseMalformedArguments)
{
    // A wait is two words, id and timeout, written at offset 0. The calls below break this in
    // turn: 4 bytes, 12 bytes, then 8 bytes at offset 4.
    uint32_t words[3] = {open_record.base.cmd_magic, 0, 0};
    errno = 0;
    EXPECT_EQ(pwrite(fd.get(), words, 4, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(pwrite(fd.get(), words, 12, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(pwrite(fd.get(), words, 8, 4), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), 999, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    uint16_t tiny;
    errno = 0;
    EXPECT_EQ(pread(fd.get(), &tiny, sizeof(tiny), 0), -1);
    EXPECT_EQ(errno, EINVAL);
    // Preset to 1 so that the 0 read back is known to come from the driver.
    uint32_t id = 1;
    EXPECT_EQ(pread(fd.get(), &id, sizeof(id), 0), 4);
    EXPECT_EQ(id, 0u); // no completion reported yet
}

TEST_F(OpenedNode, SleepingDriverAnswers219TheGivenNumberOfTimes)
{
    sim.set("belmar", 0, "sleeping", "2");
    reopen();
    // The open request inside reopen() does not use up the count, so both refusals fall on the
    // queries.
    for (int32_t expected : {KU_ERROR_SLEEPING, KU_ERROR_SLEEPING, KU_OK, KU_OK}) {
        auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
        query.query = KU_QUERY_SERIALNUMBER;
        EXPECT_EQ(call(query), expected);
    }
}

TEST_F(OpenedNode, SleepingCanBeLimitedToOneRequestCode)
{
    sim.set("belmar", 0, "sleeping", "1");
    sim.set("belmar", 0, "sleeping.code", std::to_string(OXLINK_REQ_QUERY));
    reopen();
    // Without "sleeping.code" this read would take the single refusal and the query after it would
    // succeed.
    auto read = debug(OXLINK_DEBUG_CSR_READ, 0);
    EXPECT_EQ(call(read), KU_OK);
    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    query.query = KU_QUERY_SERIALNUMBER;
    EXPECT_EQ(call(query), KU_ERROR_SLEEPING);
    EXPECT_EQ(query.result, 0u);
    EXPECT_EQ(call(query), KU_OK);
    EXPECT_EQ(query.result, 4711u);
}

} // namespace
} // namespace zorsim::test
