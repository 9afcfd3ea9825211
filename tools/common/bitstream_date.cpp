// The build date a Xilinx .bit header carries, as a number.
#include "bitstream_date.h"

namespace {

// A Xilinx .bit header carries its build date as YYYY/MM/DD somewhere in
// its first fields; the search window ends where the configuration data
// may start.
constexpr size_t date_window = 266;
constexpr size_t date_starts = 256;
constexpr size_t date_length = 10; // "YYYY/MM/DD"

} // namespace

extern "C" int ospreyx_scan_date(const unsigned char *p, size_t size)
{
    size_t limit = size < date_window ? size : date_window;
    for (size_t i = 0; i < date_starts && i + date_length <= limit; ++i) {
        if (p[i + 4] != '/' || p[i + 7] != '/')
            continue;
        // Bytes are not checked for digits, and bytes far above '9' make a
        // sum beyond int: it is taken modulo 2^32, never overflowed.
        auto d = [&](size_t k) { return static_cast<unsigned>(p[i + k]) - 48u; };
        return static_cast<int>(d(0) * 10000000u + d(1) * 1000000u + d(2) * 100000u + d(3) * 10000u +
                                d(5) * 1000u + d(6) * 100u + d(8) * 10u + d(9));
    }
    return 0;
}
