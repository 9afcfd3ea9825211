// Version strings turned into version words.
#include <cstdio>
#include <cstring>

#include "ospreyx.h"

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
        word |= ((static_cast<unsigned>(static_cast<unsigned char>(version[i])) - 48u) & 0xFFu) << shift[i];
    return word;
}

} // extern "C"
