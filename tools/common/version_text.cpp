#include "version_text.h"

#include <cstdio>

#include "vizovi.h"

namespace zortools {

std::string version_text(uint32_t word)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", KU_VERSION_MAJOR(word), KU_VERSION_MINOR(word),
                  KU_VERSION_PATCH(word), KU_VERSION_FIX(word));
    return text;
}

} // namespace zortools
