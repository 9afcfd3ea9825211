// The board status services refuse what they cannot use before sending
// anything, and write nothing then.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "info_board.h"

namespace {

using zortest::InfoBoard;

// Nonzero, so that clearing a record shows up as clearly as writing data to it.
constexpr unsigned char fill = 0x5A;

struct Refusal {
    const char *name;
    // Receives the open handle, the buffer and a counter; sizes passed on by the rows stay within
    // those 1000 bytes.
    std::function<int(ku_handle *, unsigned char *, int *)> call; // buffer of 1000 bytes
    int status;
};

// Each row spoils one argument, so the expected status can be traced to it. A monitor buffer that
// is merely too short gives KU_ERROR_BUFFERSIZE, while a missing one gives KU_ERROR_PARAMETER even
// with a size of 1000.
const Refusal refusals[] = {
    {"status without record", [](ku_handle *ku, unsigned char *, int *) { return ku_status(ku, nullptr); },
     KU_ERROR_PARAMETER},
    {"hwverify without record",
     [](ku_handle *ku, unsigned char *, int *) { return ku_hwverify(ku, nullptr, 0); }, KU_ERROR_PARAMETER},
    {"raster without buffer",
     [](ku_handle *ku, unsigned char *, int *n) { return ku_raster_status(ku, 0, nullptr, 332, n, 0); },
     KU_ERROR_PARAMETER},
    {"raster of negative size",
     [](ku_handle *ku, unsigned char *b, int *n) { return ku_raster_status(ku, 0, b, -1, n, 0); },
     KU_ERROR_PARAMETER},
    {"monitor buffer of 127 bytes",
     [](ku_handle *ku, unsigned char *b, int *) { return ku_monitorinfo(ku, 0, b, 127); },
     KU_ERROR_BUFFERSIZE},
    {"monitor without buffer",
     [](ku_handle *ku, unsigned char *, int *) { return ku_monitorinfo(ku, 0, nullptr, 1000); },
     KU_ERROR_PARAMETER},
    {"clock without record",
     [](ku_handle *ku, unsigned char *, int *) { return ku_realtimeclock(ku, 0, nullptr, 0); },
     KU_ERROR_PARAMETER},
};

class StatusArguments : public InfoBoard {};

TEST_F(StatusArguments, RefusedArgumentsSendNothingAndWriteNothing)
{
    open();
    for (const Refusal &r : refusals) {
        // Refilled for every row, so a write is blamed on the call that made it.
        std::array<unsigned char, 1000> buffer;
        buffer.fill(fill);
        int count = 77;
        EXPECT_EQ(r.call(ku, buffer.data(), &count), r.status) << r.name;
        EXPECT_EQ(count, 77) << r.name;
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == fill; }))
            << r.name;
    }
    EXPECT_EQ(stats().requests, 0u);
}

// The clock checks its record between the two handle checks, and clears
// it before the handle's tag is looked at.
TEST_F(StatusArguments, ClockChecksTheRecordBetweenTheTwoHandleChecks)
{
    open();
    ku_handle dead = zortest::closed_handle();
    ku_clock_info clock;
    const ku_clock_info zero{};

    // Handle and record are both bad here, so the status shows which check runs first: the null
    // handle wins over the null record, and in the next call the null record wins over the dead
    // handle.
    EXPECT_EQ(ku_realtimeclock(nullptr, 0, nullptr, 0), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_realtimeclock(&dead, 0, nullptr, 0), KU_ERROR_PARAMETER);

    // The record needs a nonzero fill before this call; otherwise a cleared record and an
    // untouched one would look alike to the comparisons with zero.
    std::memset(&clock, fill, sizeof clock);
    EXPECT_EQ(ku_realtimeclock(nullptr, 0, &clock, 0), KU_ERROR_KUNULL);
    EXPECT_NE(std::memcmp(&clock, &zero, sizeof clock), 0) << "a null handle leaves the record alone";

    // Uses the record still filled from above, so the zeros found afterwards were written by this
    // refused call.
    EXPECT_EQ(ku_realtimeclock(&dead, 0, &clock, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(std::memcmp(&clock, &zero, sizeof clock), 0) << "a dead handle gets a cleared record";
    EXPECT_EQ(stats().requests, 0u);
}

} // namespace
