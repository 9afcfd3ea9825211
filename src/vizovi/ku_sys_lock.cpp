// Which lock a request takes.  Each class of request has its own mutex so
// that a long driver wait in one class (a DMA, a vertical-sync wait, a
// capture) does not hold up the others; everything else shares drivercall.
#include <array>
#include <cstring>

#include "ku_internal.h"

namespace {

enum class lock_class : uint8_t {
    drivercall,
    none,
    rs422port,
    vsyncrec,
    vsyncdis,
    capture,
    fifo,
    direct
};

// A request class: the lock taken when the u32 field at `field` holds one
// of the two values, and the lock taken otherwise.  field < 0: no field
// is looked at.
struct lock_rule {
    int code;
    int field;
    uint32_t match_a;
    uint32_t match_b;
    lock_class matched;
    lock_class otherwise;
};

constexpr lock_rule lock_rules[] = {
    {OXLINK_REQ_TICK, 20, 5, 6, lock_class::none, lock_class::drivercall},
    {OXLINK_REQ_FIFO, 20, 17, 17, lock_class::drivercall, lock_class::fifo},
    {OXLINK_REQ_RS422, -1, 0, 0, lock_class::rs422port, lock_class::rs422port},
    {OXLINK_REQ_QUEUE_VSYNCWAIT, 16, 1, 3, lock_class::vsyncrec, lock_class::vsyncdis},
    {OXLINK_REQ_CAPTURE, -1, 0, 0, lock_class::capture, lock_class::capture},
    {OXLINK_REQ_CAPTURE_WAIT, -1, 0, 0, lock_class::capture, lock_class::capture},
    {OXLINK_REQ_DIRECT, -1, 0, 0, lock_class::direct, lock_class::direct},
    {OXLINK_REQ_NOLOCK, -1, 0, 0, lock_class::none, lock_class::none},
};

// Index of each code's rule + 1, 0 for the codes of the general class, so
// that the common case costs one table load.
constexpr int rule_table_size = 256;

constexpr std::array<uint8_t, rule_table_size> make_rule_index()
{
    std::array<uint8_t, rule_table_size> index{};
    for (size_t i = 0; i < std::size(lock_rules); ++i)
        index[static_cast<size_t>(lock_rules[i].code)] = static_cast<uint8_t>(i + 1);
    return index;
}

constexpr auto rule_index = make_rule_index();

uint32_t field_at(const oxlink_base *p, int offset)
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char *>(p) + offset, sizeof(v));
    return v;
}

// The jack of a fifo or direct request names its slot; the slot table has
// ku_slot_count entries and a larger jack is refused before it is used.
int slot_lock(ku_lockslot (&slots)[ku_slot_count], uint32_t jack, int closed, pthread_mutex_t **plock)
{
    if (jack >= static_cast<uint32_t>(ku_slot_count))
        return KU_ERROR_PARAMETER;
    ku_lockslot &slot = slots[jack];
    if (slot.initialized == 0)
        return closed;
    *plock = &slot.lock;
    return KU_OK;
}

} // namespace

int ox_driver_select_lock(ku_handle_state *h, int code, const oxlink_base *p, pthread_mutex_t **plock)
{
    *plock = nullptr;
    unsigned slot = static_cast<unsigned>(code) < rule_table_size ? rule_index[static_cast<size_t>(code)] : 0;
    lock_class cls = lock_class::drivercall;
    if (slot != 0) {
        const lock_rule &rule = lock_rules[slot - 1];
        cls = rule.otherwise;
        if (rule.field >= 0) {
            uint32_t v = field_at(p, rule.field);
            if (v == rule.match_a || v == rule.match_b)
                cls = rule.matched;
        }
    }

    ku_locktable &t = h->locked;
    switch (cls) {
    case lock_class::drivercall:
        *plock = &t.drivercall.lock;
        return KU_OK;
    case lock_class::none:
        return KU_OK;
    case lock_class::rs422port:
        *plock = &t.rs422port.lock;
        return KU_OK;
    case lock_class::vsyncrec:
        *plock = &t.vsyncrec.lock;
        return KU_OK;
    case lock_class::vsyncdis:
        *plock = &t.vsyncdis.lock;
        return KU_OK;
    case lock_class::capture:
        *plock = &t.capture.lock;
        return KU_OK;
    case lock_class::fifo:
        return slot_lock(t.fifo, field_at(p, 16), KU_ERROR_FIFOCLOSED, plock);
    case lock_class::direct:
        return slot_lock(t.direct, field_at(p, 16), KU_ERROR_DIRECT_CLOSED, plock);
    }
    return KU_ERROR_PROGRAM;
}
