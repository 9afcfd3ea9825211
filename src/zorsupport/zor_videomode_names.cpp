// Video mode word to the display name of its raster.
#include <string_view>

#include "vizovi.h"
#include "zor_videomode_names.h"

namespace {

using zor::raster_names;

// Checks on the raster name table run while compiling, so a row out of order, a repeated name or a
// code outside the mask stops the build. At run time a single lookup through raster_name_of
// remains, with "?" as the text for a word that has no name.
constexpr bool ascending_and_unique()
{
    for (std::size_t i = 1; i < std::size(raster_names); ++i) {
        if (raster_names[i - 1].code >= raster_names[i].code)
            return false;
    }
    return true;
}

// Stops at the first difference: a full comparison of every pair is too
// long for the compiler's constant evaluation.
constexpr bool same_text(const char *a, const char *b)
{
    // Testing the end of a is enough: if b ends first, the characters differ and the loop stops
    // there.
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool names_unique()
{
    for (std::size_t i = 0; i < std::size(raster_names); ++i) {
        for (std::size_t j = i + 1; j < std::size(raster_names); ++j) {
            if (same_text(raster_names[i].name, raster_names[j].name))
                return false;
        }
    }
    return true;
}

constexpr bool codes_fit_the_name_mask()
{
    for (const auto &r : raster_names) {
        // The mask lets bit 15 through, so that bit needs its own test.
        if ((r.code & ~zor::raster_name_mask) != 0 || (r.code & 0x8000) != 0)
            return false;
    }
    return true;
}

static_assert(std::size(raster_names) == 206, "206 raster codes have display names");
static_assert(ascending_and_unique(), "raster names ascend by code, one name per code");
static_assert(names_unique(), "no two raster codes share a name");
static_assert(codes_fit_the_name_mask(), "named codes use bits 0-12 only");
// Bit 12 belongs to the code: without it, 0x3D is the 24P raster.
static_assert(std::string_view(zor::raster_name_of(0x103D)) == "SMPTE274_2560/23P");

constexpr const char *no_name = "?";

} // namespace

extern "C" const char *ku_support_videomode2string(int videomode)
{
    const char *name = zor::raster_name_of(static_cast<uint32_t>(videomode));
    return name != nullptr ? name : no_name;
}
