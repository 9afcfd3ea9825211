// Version strings and bitstream dates turned into numbers.
#include <cstdio>
#include <cstring>

#include "ospreyx.h"

namespace {

// A Xilinx .bit header carries its build date as YYYY/MM/DD somewhere in
// its first fields; the search window ends where the configuration data
// may start.
constexpr size_t date_window = 266;
constexpr size_t date_starts = 256;
constexpr size_t date_length = 10; // "YYYY/MM/DD"

} // namespace

extern "C" {

unsigned int ospreyx_scan_version(const char *version)
{
    int major = 0, minor = 0, patch = 0, fix = 0;
    if (std::sscanf(version, "%d.%d.%d.%d", &major, &minor, &patch, &fix) < 1)
        return 0;
    return (static_cast<unsigned>(fix) << 24) | ((static_cast<unsigned>(major) & 0xFF) << 16) |
           ((static_cast<unsigned>(minor) & 0xFF) << 8) | (static_cast<unsigned>(patch) & 0xFF);
}

// One character per field, in the order major, minor, patch, fix; the
// characters are taken as they come, digits or not.
unsigned int jedec_scan_version(const char *version)
{
    static constexpr unsigned shift[4] = {16, 8, 0, 24};
    size_t n = std::strlen(version);
    if (n == 0 || n > 4)
        return 0;
    unsigned word = 0;
    for (size_t i = 0; i < n; ++i)
        word |= ((static_cast<unsigned>(static_cast<unsigned char>(version[i])) - 48u) & 0xFFu)
                << shift[i];
    return word;
}

int ospreyx_scan_date(const unsigned char *p, size_t size)
{
    size_t limit = size < date_window ? size : date_window;
    for (size_t i = 0; i < date_starts && i + date_length <= limit; ++i) {
        if (p[i + 4] != '/' || p[i + 7] != '/')
            continue;
        // Bytes are not checked for digits, and bytes far above '9' make a
        // sum beyond int: it is taken modulo 2^32, never overflowed.
        auto d = [&](size_t k) { return static_cast<unsigned>(p[i + k]) - 48u; };
        return static_cast<int>(d(0) * 10000000u + d(1) * 1000000u + d(2) * 100000u +
                                d(3) * 10000u + d(5) * 1000u + d(6) * 100u + d(8) * 10u + d(9));
    }
    return 0;
}

} // extern "C"
