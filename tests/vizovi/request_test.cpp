// Synchronous requests on a simulated board.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>

#include "sim_board.h"

namespace vizovi_test {
namespace {

using Requests = OpenedBelmar2;

// A record must carry the idle tag to be accepted. Zero, the driver's own magic and an arbitrary
// number are each turned away before anything is sent, as the request count of 0 shows.
TEST_F(Requests, RefusesRecordWithoutIdleMagic)
{
    for (uint32_t magic : {0u, static_cast<uint32_t>(h_->vizovi.drivermagic), 0x2BC4u}) {
        oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
        rec.base.cmd_magic = magic;
        EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &rec), KU_ERROR_INTERNALMAGIC);
        EXPECT_EQ(rec.base.cmd_magic, magic) << "a refused record is left as it was";
        ku_overlapped_internal ov{};
        EXPECT_EQ(ox_driver_post(ku_, OXLINK_REQ_QUERY, &rec, &ov), KU_ERROR_INTERNALMAGIC);
        // Given the status of a post that failed, the ready call hands it back and does not wait
        // for an answer.
        EXPECT_EQ(ox_driver_ready(ku_, &rec, &ov, KU_ERROR_INTERNALMAGIC), KU_ERROR_INTERNALMAGIC);
    }
    EXPECT_EQ(stats().requests, 0u);
}

// The handle is checked first: null gives KU_ERROR_KUNULL and a wrong magic gives
// KU_ERROR_KUMAGIC. Cancel differs and reports KU_ERROR_KUMAGIC for null as well.
TEST_F(Requests, RefusesNullAndDeadHandlesBeforeLookingAtTheRecord)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_driver_call(nullptr, OXLINK_REQ_QUERY, &rec), KU_ERROR_KUNULL);
    EXPECT_EQ(ox_driver_post(nullptr, OXLINK_REQ_QUERY, &rec, nullptr), KU_ERROR_KUNULL);
    EXPECT_EQ(ox_driver_ready(nullptr, &rec, nullptr, KU_ACTIVE), KU_ERROR_KUNULL);
    EXPECT_EQ(ox_driver_poll(nullptr, &rec, 0, nullptr), KU_ERROR_KUNULL);
    EXPECT_EQ(ox_driver_cancel(nullptr, nullptr), KU_ERROR_KUMAGIC);

    // Zeroed apart from its magic, so a call that went past the magic check would work with an
    // empty handle.
    ku_handle dead{};
    dead.magic = 0x47615744;
    EXPECT_EQ(ox_driver_call(&dead, OXLINK_REQ_QUERY, &rec), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ox_driver_post(&dead, OXLINK_REQ_QUERY, &rec, nullptr), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ox_driver_ready(&dead, &rec, nullptr, KU_ACTIVE), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ox_driver_poll(&dead, &rec, 0, nullptr), KU_ERROR_KUMAGIC);
    // The idle tag is still there, so the refused calls have not claimed the record.
    EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    EXPECT_EQ(stats().requests, 0u);
}

// The call fills in the request code itself and leaves the reply in the same record.
TEST_F(Requests, AnswersWithTheDriversReplyAndTheDriverSawItsMagic)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    ASSERT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &rec), KU_OK);
    EXPECT_EQ(rec.result, 0x00050000u);
    EXPECT_EQ(rec.base.cmd_code, static_cast<uint32_t>(OXLINK_REQ_QUERY));
    const zorsim::NodeStats s = stats();
    EXPECT_EQ(s.code(OXLINK_REQ_QUERY), 1u);
    // The driver refused nothing, so the tag had been exchanged for the one it expects before the
    // record was sent.
    EXPECT_EQ(s.refused, 0u);

    // A driver status passes through unchanged.
    oxlink_query unknown = query_record(9999);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &unknown), KU_ERROR_NOTSUPPORTED);
}

// The tag must return on success, on an error status from the driver and on a failed ioctl alike.
// If one path left it out, the next call with that record would end in KU_ERROR_INTERNALMAGIC.
TEST_F(Requests, PutsTheIdleTagBackAfterEveryCompletedRequest)
{
    oxlink_query ok = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &ok), KU_OK);
    EXPECT_EQ(ok.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));

    oxlink_query failing = query_record(9999);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &failing), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(failing.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));

    // The driver refuses a record of the wrong size for its code.
    oxlink_debug wrong_size = debug_record(OXLINK_DEBUG_CSR_READ, 0x10);
    wrong_size.base.cmd_size = 64;
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &wrong_size), KU_ERROR_BUFFERSIZE);
    EXPECT_EQ(wrong_size.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));

    // A header too short for the driver fails the ioctl itself.
    oxlink_query torn = query_record(KU_QUERY_DRIVERVERSION);
    torn.base.cmd_size = 8;
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &torn), KU_ERROR_IOCTL_FAILED);
    EXPECT_EQ(torn.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));

    // So the same record can be sent again and again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_QUERY, &ok), KU_OK);
}

// Write and read use separate records, so the value can only have come back through the board's
// register.
TEST_F(Requests, ReadsAndWritesBoardRegisters)
{
    oxlink_debug write = debug_record(OXLINK_DEBUG_CSR_WRITE, 0x20, 0xCAFE);
    ASSERT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &write), KU_OK);
    oxlink_debug read = debug_record(OXLINK_DEBUG_CSR_READ, 0x20);
    ASSERT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &read), KU_OK);
    EXPECT_EQ(read.result, 0xCAFEu);
}

// The begin and end marks of a batch are answered inside the library with KU_OK, and the record
// gets its idle tag back as after a real request.
TEST_F(Requests, CompletesBatchBracketsWithoutTheDriver)
{
    for (uint32_t op : {OXLINK_DEBUG_BATCH_BEGIN, OXLINK_DEBUG_BATCH_END}) {
        oxlink_debug rec = debug_record(op, 0);
        EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &rec), KU_OK);
        EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    }
    // The lock is not held afterwards: a request of the same class goes through.
    oxlink_debug read = debug_record(OXLINK_DEBUG_CSR_READ, 0x10);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &read), KU_OK);
    // The one request counted is the register read; the two marks added none.
    EXPECT_EQ(stats().requests, 1u);
}

// The driver is sent an ordinary read, and the library then stores the result at the caller's
// address. That address travels in two halves: 0x00007FFF12345678 would give value 0x12345678 and
// valuehigh 0x7FFF.
TEST_F(Requests, QueryStoresTheRegisterInTheCallersWordAndSendsARead)
{
    uint32_t word = 0;
    const auto address = reinterpret_cast<uintptr_t>(&word);
    oxlink_debug rec = debug_record(OXLINK_DEBUG_CSR_QUERY, 0x10, static_cast<uint32_t>(address));
    // Widened to 64 bits first, because shifting a 32-bit address by 32 would be undefined.
    rec.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    ASSERT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &rec), KU_OK);
    EXPECT_EQ(word, 0x1234u);
    const zorsim::NodeStats s = stats();
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_READ), 1u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_QUERY), 0u);
}

// A driver that answers register reads with 0x1234 and puts another
// address into the reply's value fields, as a faulty one might.
class AddressRewritingBoard : public zorsim::Board {
public:
    // Keeps only the pointer, so the word must outlive the board.
    AddressRewritingBoard(const zorsim::BoardContext &context, uint32_t *elsewhere)
        : Board(context), elsewhere_(elsewhere)
    {
    }
    // Gives the same value for every register, so no register has to be prepared.
    int csr_read(uint32_t, uint32_t &value) override
    {
        value = 0x1234;
        return KU_OK;
    }
    // Alters the finished reply on its way back and passes the status on unchanged, so the library
    // sees a successful read with a foreign address in it.
    int answer(uint32_t code, std::span<std::byte> record, int status) override
    {
        // The size is checked as well as the code, so the copies below stay within the record.
        if (code == OXLINK_REQ_DEBUG && record.size() == sizeof(oxlink_debug)) {
            oxlink_debug reply;
            // Copied out and back because the record is a plain run of bytes, with no promise of
            // the alignment an oxlink_debug needs.
            std::memcpy(&reply, record.data(), sizeof reply);
            const auto address = reinterpret_cast<uintptr_t>(elsewhere_);
            reply.value = static_cast<uint32_t>(address);
            reply.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
            std::memcpy(record.data(), &reply, sizeof reply);
        }
        return status;
    }

private:
    uint32_t *elsewhere_;
};

// The library must remember the caller's address from before the call, since the reply overwrites
// the record. Reading the address from the reply would put 0x1234 into elsewhere and leave word at
// 0.
TEST_F(SimBoards, QueryStoresInTheCallersWordWhateverTheReplySaysOfItsAddress)
{
    uint32_t word = 0;
    uint32_t elsewhere = 0;
    sim_.add_node("belmar", 0);
    zorsim::BoardContext context{sim_.node_dir("belmar", 0), "belmar", 0, {}};
    // The special board has to be in place before the open below, which is why this test does not
    // start from an already opened one. The simulator takes ownership of it.
    sim_.install_board("belmar", 0, std::make_unique<AddressRewritingBoard>(context, &elsewhere));
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI,card:0", updater_program, 0, 0, 0), KU_OK);

    const auto address = reinterpret_cast<uintptr_t>(&word);
    oxlink_debug rec = debug_record(OXLINK_DEBUG_CSR_QUERY, 0x10, static_cast<uint32_t>(address));
    rec.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    EXPECT_EQ(ox_driver_call(ku, OXLINK_REQ_DEBUG, &rec), KU_OK);
    EXPECT_EQ(word, 0x1234u);
    EXPECT_EQ(elsewhere, 0u) << "the reply's address fields were followed";
    EXPECT_EQ(ku_close(ku), KU_OK);
}

// Without an address the read still takes place and its value is found in the record's result;
// only the store is left out.
TEST_F(Requests, QueryWithoutAddressStoresNothing)
{
    oxlink_debug rec = debug_record(OXLINK_DEBUG_CSR_QUERY, 0x10, 0);
    EXPECT_EQ(ox_driver_call(ku_, OXLINK_REQ_DEBUG, &rec), KU_OK);
    EXPECT_EQ(rec.result, 0x1234u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_READ), 1u);
}

// The slot number travels in the record's first debug field. A closed slot and a number out of
// range give different errors, and neither reaches the driver.
TEST_F(Requests, RefusesClosedAndOutOfRangeSlotsWithoutSending)
{
    struct SlotCase {
        int code;
        uint32_t slot;
        int status;
    };
    // 0xFFFFFFFF would turn into -1 as a signed index and slip past a check of the upper bound
    // alone.
    const SlotCase cases[] = {
        {OXLINK_REQ_FIFO, 0, KU_ERROR_FIFOCLOSED},         {OXLINK_REQ_FIFO, 16, KU_ERROR_PARAMETER},
        {OXLINK_REQ_FIFO, 0xFFFFFFFF, KU_ERROR_PARAMETER}, {OXLINK_REQ_DIRECT, 3, KU_ERROR_DIRECT_CLOSED},
        {OXLINK_REQ_DIRECT, 16, KU_ERROR_PARAMETER},
    };
    for (const SlotCase &c : cases) {
        oxlink_debug rec = debug_record(c.slot, 0);
        EXPECT_EQ(ox_driver_call(ku_, c.code, &rec), c.status) << c.code << " slot " << c.slot;
        EXPECT_EQ(rec.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    }
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(Requests, SendsFifoRequestsOfAnOpenSlotUnderItsLock)
{
    // A fifo service opens slot 2 this way.
    ku_lockslot &slot = h_->locked.fifo[2];
    ASSERT_EQ(pthread_mutex_init(&slot.lock, nullptr), 0);
    // The flag is what marks the slot as open, so it is set only once the mutex can be used.
    slot.initialized = 1;
    oxlink_debug rec = debug_record(2, 0);
    // What the board answers doesn't matter here, only that the slot no longer counts as closed;
    // the next check shows that the request was sent.
    EXPECT_NE(ox_driver_call(ku_, OXLINK_REQ_FIFO, &rec), KU_ERROR_FIFOCLOSED);
    EXPECT_EQ(stats().code(OXLINK_REQ_FIFO), 1u);
    // trylock gives 0 only when nobody holds the mutex. It then holds the mutex itself, so it must
    // be unlocked before closing destroys it.
    EXPECT_EQ(pthread_mutex_trylock(&slot.lock), 0) << "the slot lock was given back";
    pthread_mutex_unlock(&slot.lock);
    // Closing destroys the mutex of an open slot.
}

// The handle and record would be good for an ordinary query, so the error comes from the audio
// entry point itself, which sends nothing.
TEST_F(Requests, AudioRequestsAreNotImplemented)
{
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_audiodriver_call(ku_, OXLINK_REQ_QUERY, &rec), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(stats().requests, 0u);
}

} // namespace
} // namespace vizovi_test
