// What the chip models of one board share: its mapped state and chip
// arrays, its settings, and the thresholds of its random faults.
#pragma once

#include <cstdint>

#include "fault_random.h"
#include "settings.h"
#include "state.h"

namespace zorsim::belmar2 {

struct ChipContext {
    VolatileState *vs = nullptr;
    NvState *nv = nullptr;
    uint8_t *flash = nullptr;            // eight chips, stored inverted
    uint8_t *cpld[kCpldCount] = {};      // configuration rows
    uint8_t *eeprom = nullptr;           // stored inverted
    uint32_t *csr = nullptr;             // plain board registers
    Settings settings;
    uint64_t bit_drop = 0;               // thresholds of the random faults
    uint64_t extra_busy = 0;

    void apply_settings(const Settings &s) {
        settings = s;
        bit_drop = s.bit_drop.threshold();
        extra_busy = s.extra_busy.threshold();
    }

    // Starts a busy period of `reads` status reads, one longer when the
    // random fault strikes.
    void start_busy(BusyState &busy, uint32_t reads) {
        busy.reads_left = reads + (random_strikes(vs->rng, extra_busy) ? 1 : 0);
    }

    // Picks the bit of an n-byte program that does not stick, or returns
    // false.  The bit is given as byte index and mask.
    bool dropped_bit(uint32_t n, uint32_t &byte, uint8_t &mask) {
        if (!random_strikes(vs->rng, bit_drop))
            return false;
        uint64_t r = next_random(vs->rng);
        byte = static_cast<uint32_t>((r >> 3) % n);
        mask = static_cast<uint8_t>(1u << (r & 7));
        return true;
    }
};

// One status read of a busy period: true while the period lasts.
inline bool poll_busy(BusyState &busy) {
    if (busy.reads_left == 0)
        return false;
    busy.reads_left--;
    return true;
}

} // namespace zorsim::belmar2
