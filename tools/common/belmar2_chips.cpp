/*
 * Puts a chip's catalogue text together from its label, scanning the image for a build date only
 * for the virtex7 kind.
 */
#include "belmar2_chips.h"

#include <cstdio>

#include "bitstream_date.h"

namespace belmar2 {

void container_description(const chip &c, const unsigned char *image, size_t image_size, char *out,
                           size_t size)
{
    if (c.kind == chip_kind::virtex7)
        std::snprintf(out, size, "%s %d", c.label, image ? ospreyx_scan_date(image, image_size) : 0);
    else
        std::snprintf(out, size, "%s", c.label);
}

} // namespace belmar2
