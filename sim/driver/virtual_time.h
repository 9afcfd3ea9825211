// What the interposer and the driver share about virtual time.
//
// A board that keeps virtual time advances its clock by a fixed cost per
// request.  A thread whose last request went to such a board does not
// really sleep: the interposer adds the sleep to slept_ns and returns at
// once, and the next request of the thread hands that time to its board.
// So a poll loop that pauses between status reads waits in board time, as
// it would on hardware, without taking real time.
//
// Header-inline and trivially initialised on purpose: the interposer is
// built without sanitizers and must not call into the driver on its paths.
#pragma once

#include <cstdint>

namespace zorsim::vtime {

// The calling thread's sleeps are virtual (its last request went to a
// board that keeps virtual time and is not set to real time).
inline thread_local bool sleeps_virtual = false;
// Sleeps of the calling thread not yet handed to a board, in nanoseconds.
inline thread_local uint64_t slept_ns = 0;

inline uint64_t take_slept()
{
    uint64_t ns = slept_ns;
    slept_ns = 0;
    return ns;
}

} // namespace zorsim::vtime
