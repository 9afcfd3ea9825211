// zorctl clock: the board's real-time clock.
#include <cstdio>

#include "zorctl.h"

namespace zorctl {

// Reads the clock once and prints it as JSON or as one text line. KU_ERROR_WRONG_TIME doesn't stop
// the printing: the time goes to o.out, then the status goes through failure, so a caller gets
// both the reading and the error.
int clock(const Output &o, Board &board)
{
    ku_clock_info c{};
    int res = ku_realtimeclock(board.ku.get(), 0, &c, 0);
    if (res != KU_OK && res != KU_ERROR_WRONG_TIME)
        return failure(o.err, "ku_realtimeclock", res);
    // A clock that is not set still tells its time; the status says so.
    const bool valid = res == KU_OK;
    if (o.json) {
        zor::json::print(o.out, {{"year", c.year},
                                 {"month", c.month},
                                 {"day", c.day},
                                 {"weekday", c.weekday},
                                 {"hours", c.hours},
                                 {"minutes", c.minutes},
                                 {"seconds", c.seconds},
                                 {"microseconds", c.microseconds},
                                 {"valid", valid}});
    } else {
        // Microseconds are padded to six digits so that they read as a decimal fraction: 5000
        // prints as .005000, not .5000.
        std::fprintf(o.out, "%04d-%02d-%02d %02d:%02d:%02d.%06d (weekday %d)\n", c.year, c.month, c.day,
                     c.hours, c.minutes, c.seconds, c.microseconds, c.weekday);
    }
    return valid ? done : failure(o.err, "ku_realtimeclock", res);
}

} // namespace zorctl
