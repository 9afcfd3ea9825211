// What the chip models of one board share: its mapped state and chip
// arrays, its settings, and the thresholds of its random faults.
#pragma once

#include <cstdint>

#include "fault_random.h"
#include "settings.h"
#include "state.h"
#include "timing.h"

namespace zorsim::belmar2 {

struct ChipContext {
    VolatileState *vs = nullptr;
    NvState *nv = nullptr;
    uint8_t *flash = nullptr;       // eight chips, stored inverted
    uint8_t *cpld[cpld_count] = {}; // configuration rows
    uint8_t *eeprom = nullptr;      // stored inverted
    uint32_t *csr = nullptr;        // plain board registers
    Settings settings;
    uint64_t bit_drop = 0; // thresholds of the random faults
    uint64_t extra_busy = 0;

    void apply_settings(const Settings &s)
    {
        settings = s;
        bit_drop = s.bit_drop.threshold();
        extra_busy = s.extra_busy.threshold();
    }

    uint64_t now() const { return vs->clock_ns; }

    // The duration of a busy period under the timing settings.
    uint64_t duration(BusyKind kind) const
    {
        const BusyDuration &d = busy_duration(kind);
        double ns = static_cast<double>(settings.timing == Timing::slowest ? d.slowest_ns : d.typical_ns);
        return static_cast<uint64_t>(ns * settings.timing_factor.value);
    }

    // Starts a busy period of the kind's duration, followed by `reads`
    // status reads (a fault), one more when the random fault strikes.
    void start_busy(BusyState &busy, BusyKind kind, uint32_t reads)
    {
        busy.until_ns = now() + duration(kind);
        busy.reads_left = reads + (random_strikes(vs->rng, extra_busy) ? 1 : 0);
    }

    bool busy(const BusyState &b) const { return now() < b.until_ns || b.reads_left != 0; }

    // One status read of a busy period: true while the period lasts.
    bool poll_busy(BusyState &b) const
    {
        if (now() < b.until_ns)
            return true;
        if (b.reads_left == 0)
            return false;
        b.reads_left--;
        return true;
    }

    // Picks the bit of an n-byte program that does not stick, or returns
    // false.  The bit is given as byte index and mask.
    bool dropped_bit(uint32_t n, uint32_t &byte, uint8_t &mask)
    {
        if (!random_strikes(vs->rng, bit_drop))
            return false;
        uint64_t r = next_random(vs->rng);
        byte = static_cast<uint32_t>((r >> 3) % n);
        mask = static_cast<uint8_t>(1u << (r & 7));
        return true;
    }
};

} // namespace zorsim::belmar2
