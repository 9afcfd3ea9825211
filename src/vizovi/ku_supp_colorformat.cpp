// The driver's storage formats and the library's colour modes.  The two
// tables are not inverse for every code: colour mode 6 is stored as format
// 3, which reads back as colour mode 2.
#include <array>

#include "vizovi.h"

namespace {

// Index: storage format.
constexpr std::array<int, 27> colormode_of_format = {
    2, 4, 0, 2, 1, 5, 7, 8, 16, 9, 2, 2, 2, 2, 2, 12, 13, 14, 15, 17, 18, 27, 19, 23, 24, 25, 26,
};
constexpr int unknown_format_colormode = 2;

// Index: colour mode.
constexpr std::array<int, 28> format_of_colormode = {
    2, 4, 0, 0, 1, 5, 3, 6, 7, 9, 0, 0, 15, 16, 17, 18, 8, 19, 20, 22, 0, 0, 0, 23, 24, 25, 26, 21,
};
constexpr int unknown_colormode_format = 0;

// Every format with a colour mode other than the fallback 2 maps back to
// itself; formats 0, 3 and 10 to 14 all fall to colour mode 2.
constexpr bool round_trips_where_formats_are_own()
{
    for (std::size_t f = 0; f < colormode_of_format.size(); ++f) {
        const int c = colormode_of_format[f];
        if (c != unknown_format_colormode &&
            format_of_colormode[static_cast<std::size_t>(c)] != static_cast<int>(f))
            return false;
    }
    return true;
}
static_assert(round_trips_where_formats_are_own());

} // namespace

extern "C" int ox_format_to_colormode(int format)
{
    if (format < 0 || static_cast<std::size_t>(format) >= colormode_of_format.size())
        return unknown_format_colormode;
    return colormode_of_format[static_cast<std::size_t>(format)];
}

extern "C" int ox_colormode_to_format(int colormode)
{
    if (colormode < 0 || static_cast<std::size_t>(colormode) >= format_of_colormode.size())
        return unknown_colormode_format;
    return format_of_colormode[static_cast<std::size_t>(colormode)];
}
