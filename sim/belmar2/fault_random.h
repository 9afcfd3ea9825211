// The seeded generator behind the random faults.  Its state lives in the
// board's volatile record, so a run that starts from the same board state
// and seed draws the same numbers, across processes too.
#pragma once

#include <cstdint>

namespace zorsim::belmar2 {

// SplitMix64 step: cheap, and good enough to pick faults.
inline uint64_t next_random(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// True with the probability that `threshold` stands for (value * 2^64);
// draws nothing when the fault is off, so a board without random faults
// pays one comparison.
inline bool random_strikes(uint64_t &state, uint64_t threshold)
{
    return threshold != 0 && next_random(state) < threshold;
}

} // namespace zorsim::belmar2
