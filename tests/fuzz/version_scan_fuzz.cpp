// The version and date parsers of the catalogue: ospreyx_scan_version and
// jedec_scan_version over the input as a text, ospreyx_scan_date over it as
// the first bytes of an image of exactly that size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ospreyx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    unsigned int version = ospreyx_scan_version(text.c_str());
    unsigned int jedec = jedec_scan_version(text.c_str());
    // Five characters or more, or none, are no JEDEC version.
    size_t length = std::strlen(text.c_str());
    if ((length == 0 || length > 4) && jedec != 0)
        std::abort();
    if (length == 0 && version != 0)
        std::abort();

    // The date search never reads past the image, nor beyond 266 bytes.
    int date = ospreyx_scan_date(data, size);
    if (size < 10 && date != 0)
        std::abort();
    return 0;
}
