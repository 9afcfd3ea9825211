// Which lock each class of request takes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ku_internal.h"

namespace {

// Names the lock instead of pointing to it, because the case table is built before a handle
// exists. The fixture's expected() turns the name into an address inside its own handle.
enum class Expect {
    drivercall,
    none,
    rs422port,
    vsyncrec,
    vsyncdis,
    capture,
    fifo3,
    direct5
};

// record_with() stores at16 and at20 in the same two fields for every code, and the selector reads
// them as the request class requires. Classes that ignore them have zeros here.
struct LockCase {
    int code;
    uint32_t at16;
    uint32_t at20;
    Expect lock;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LockCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << "code " << c.code << " (" << c.at16 << ", " << c.at20 << ")";
}

// TICK goes without a lock for 5 or 6 in the second field only; a 5 in the first changes nothing.
// VSYNCWAIT follows the low bit, so 1 and 3 take the record lock. The code 256 + NOLOCK checks
// that a code is not cut down to its low byte, which would leave the call unlocked.
const LockCase lock_cases[] = {
    {OXLINK_REQ_TICK, 0, 5, Expect::none},
    {OXLINK_REQ_TICK, 0, 6, Expect::none},
    {OXLINK_REQ_TICK, 0, 4, Expect::drivercall},
    {OXLINK_REQ_TICK, 5, 0, Expect::drivercall},
    {OXLINK_REQ_FIFO, 3, 17, Expect::drivercall},
    {OXLINK_REQ_FIFO, 3, 16, Expect::fifo3},
    {OXLINK_REQ_RS422, 0, 0, Expect::rs422port},
    {OXLINK_REQ_QUEUE_VSYNCWAIT, 1, 0, Expect::vsyncrec},
    {OXLINK_REQ_QUEUE_VSYNCWAIT, 3, 0, Expect::vsyncrec},
    {OXLINK_REQ_QUEUE_VSYNCWAIT, 2, 0, Expect::vsyncdis},
    {OXLINK_REQ_QUEUE_VSYNCWAIT, 0, 0, Expect::vsyncdis},
    {OXLINK_REQ_CAPTURE, 0, 0, Expect::capture},
    {OXLINK_REQ_CAPTURE_WAIT, 0, 0, Expect::capture},
    {OXLINK_REQ_DIRECT, 5, 0, Expect::direct5},
    {OXLINK_REQ_NOLOCK, 0, 0, Expect::none},
    {OXLINK_REQ_DEBUG, 0, 0, Expect::drivercall},
    {OXLINK_REQ_MAPMEM, 0, 0, Expect::drivercall},
    {255, 0, 0, Expect::drivercall},
    {256 + OXLINK_REQ_NOLOCK, 0, 0, Expect::drivercall},
    {-1, 0, 0, Expect::drivercall},
};

class LockSelection : public testing::TestWithParam<LockCase> {
protected:
    // Slots 3 and 5 must be marked open first, or the selector would refuse them as closed instead
    // of returning their locks.
    void SetUp() override
    {
        h_->locked.fifo[3].initialized = 1;
        h_->locked.direct[5].initialized = 1;
    }
    pthread_mutex_t *expected(Expect e)
    {
        ku_locktable &t = h_->locked;
        switch (e) {
        case Expect::drivercall:
            return &t.drivercall.lock;
        case Expect::none:
            return nullptr;
        case Expect::rs422port:
            return &t.rs422port.lock;
        case Expect::vsyncrec:
            return &t.vsyncrec.lock;
        case Expect::vsyncdis:
            return &t.vsyncdis.lock;
        case Expect::capture:
            return &t.capture.lock;
        case Expect::fifo3:
            return &t.fifo[3].lock;
        case Expect::direct5:
            return &t.direct[5].lock;
        }
        // Not reached for the enumerators above. With no default label, a compiler can warn when a
        // new enumerator is missing from the switch.
        return nullptr;
    }
    std::unique_ptr<ku_handle_state> h_ = std::make_unique<ku_handle_state>();
};

// A record of 1072 bytes is large enough for every field looked at.
oxlink_debug record_with(uint32_t at16, uint32_t at20)
{
    oxlink_debug rec{};
    rec.debug = at16;
    rec.offset = at20;
    return rec;
}

TEST_P(LockSelection, TakesTheLockOfTheRequestClass)
{
    const LockCase &c = GetParam();
    oxlink_debug rec = record_with(c.at16, c.at20);
    // A value that is no real lock shows that the selector wrote its result. Starting from null,
    // the cases expecting no lock would pass even if nothing were written.
    pthread_mutex_t *lock = reinterpret_cast<pthread_mutex_t *>(1);
    ASSERT_EQ(ox_driver_select_lock(h_.get(), c.code, &rec.base, &lock), KU_OK);
    EXPECT_EQ(lock, expected(c.lock));
}

INSTANTIATE_TEST_SUITE_P(Classes, LockSelection, testing::ValuesIn(lock_cases));

struct ClosedCase {
    int code;
    uint32_t slot;
    int status;
};

TEST(LockSelectionOfSlots, RefusesClosedAndOutOfRangeSlotsWithoutTouchingTheTable)
{
    // Slot tables sit between other lock slots; a slot number past the end
    // must not be read as a flag.  Mark the neighbours so a stray read
    // would find an "open" slot.
    auto h = std::make_unique<ku_handle_state>();
    h->locked.mmap.initialized = 1;
    h->locked.membarrier.initialized = 1;
    h->locked.audioapi.initialized = 1;
    // Slots 0 and 15 are the ends of the valid range and are merely closed, while 16 is the first
    // number past it. 0xFFFFFFFF and 0x80000000 would turn negative in a signed comparison and
    // slip under an upper limit.
    const ClosedCase cases[] = {
        {OXLINK_REQ_FIFO, 0, KU_ERROR_FIFOCLOSED},           {OXLINK_REQ_FIFO, 15, KU_ERROR_FIFOCLOSED},
        {OXLINK_REQ_FIFO, 16, KU_ERROR_PARAMETER},           {OXLINK_REQ_FIFO, 17, KU_ERROR_PARAMETER},
        {OXLINK_REQ_FIFO, 0xFFFFFFFF, KU_ERROR_PARAMETER},   {OXLINK_REQ_DIRECT, 0, KU_ERROR_DIRECT_CLOSED},
        {OXLINK_REQ_DIRECT, 15, KU_ERROR_DIRECT_CLOSED},     {OXLINK_REQ_DIRECT, 16, KU_ERROR_PARAMETER},
        {OXLINK_REQ_DIRECT, 0x80000000, KU_ERROR_PARAMETER},
    };
    for (const ClosedCase &c : cases) {
        oxlink_debug rec = record_with(c.slot, 0);
        pthread_mutex_t *lock = reinterpret_cast<pthread_mutex_t *>(1);
        EXPECT_EQ(ox_driver_select_lock(h.get(), c.code, &rec.base, &lock), c.status)
            << c.code << " slot " << c.slot;
        // A refusal also has to clear the pointer, so a caller cannot go on to use a stale lock.
        EXPECT_EQ(lock, nullptr);
    }
}

} // namespace
