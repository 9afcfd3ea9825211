// The texts of words the board reports, through the value-name calls.
#include <cstdio>

#include "zorctl.h"

namespace zorctl {

// One separator anywhere is enough: "10:00" passes, "1000" does not. This is a quick test of form;
// parsing the digits is left to others.
bool is_timecode_text(std::string_view text) { return text.find_first_of(":.;+") != std::string_view::npos; }

std::string timecode_text(int32_t word)
{
    char text[16] = {};
    ku_tc2asc(nullptr, word, text, sizeof text);
    return text;
}

// The three names are all derived from the same mode word and joined by slashes.
std::string mode_text(int32_t videomode)
{
    return std::string(ku_support_videomode2string(videomode)) + "/" +
           ku_support_colormode2string_mode(videomode) + "/" + ku_support_bit2string_mode(videomode);
}

// Pads the thousandths with zeros, so 59940 gives "59.940" and 24007 gives "24.007".
std::string framerate_text(int32_t millihertz)
{
    char text[24];
    std::snprintf(text, sizeof text, "%d.%03d", millihertz / 1000, millihertz % 1000);
    return text;
}

std::string sync_text(int32_t syncmode)
{
    char text[32] = {};
    ku_support_syncmode2string(syncmode, text, sizeof text);
    return text;
}

std::string iomode_text(int32_t iomode)
{
    char text[32] = {};
    ku_support_iomode2string(iomode, text, sizeof text);
    return text;
}

} // namespace zorctl
