// Names of the colour-mode and bit-depth fields of a video mode word.
#include <cstdint>

#include "vizovi.h"
#include "zor_videomode_fields.h"

extern "C" const char *ku_support_colormode2string_mode(int videomode)
{
    const zor::mode_field &f = zor::colormode_field;
    const char *name = zor::field_name(f, static_cast<uint32_t>(videomode) & f.mask);
    return name != nullptr ? name : "?colormode?";
}

// Bit 26 (audio sample size) sits inside the depth bits but is not part of them.
extern "C" const char *ku_support_bit2string_mode(int videomode)
{
    const zor::mode_field &f = zor::bitdepth_field;
    const char *name = zor::field_name(f, static_cast<uint32_t>(videomode) & f.mask);
    return name != nullptr ? name : "?nbits?";
}
