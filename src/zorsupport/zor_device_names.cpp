// Names of the device mode, I/O speed, channel and memory mode values.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"

namespace {

constexpr const char *unknown = "unknown";

constexpr zor::named devmodes[] = {
    {1, "Black"},   {2, "Live"},    {3, "Display"},  {4, "Record"},   {5, "VtrLoad"},
    {6, "VtrSave"}, {7, "VtrEdit"}, {8, "Timeline"}, {9, "Colorbar"},
};

// Read also in all lower case.
constexpr zor::named iospeeds[] = {{1, "1GB5"}, {2, "3GBA"}, {3, "3GBB"}, {4, "SDTV"}};

// Connected values have the top bit set and so are negative as int; test them against 0, not by
// sign. Bit 0 separates in from out and bit 8 marks the second pair: 0x80000101 is "in2".
constexpr zor::named channels[] = {
    {0, "disconnected"},
    {static_cast<int>(0x80000000u), "out"},
    {static_cast<int>(0x80000001u), "in"},
    {static_cast<int>(0x80000100u), "out2"},
    {static_cast<int>(0x80000101u), "in2"},
};

constexpr zor::named memorymodes[] = {{0, "all"}, {1, "share_render"}, {2, "none"}};

// A value listed twice in one of these tables stops the build, so each value has a single name.
static_assert(zor::values_unique(devmodes) && zor::values_unique(iospeeds) && zor::values_unique(channels) &&
              zor::values_unique(memorymodes));

// Changes ASCII letters only, whatever the locale, and can run at compile time.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text is the name spelled in lower case.
constexpr bool is_lower_case_of(std::string_view text, std::string_view name)
{
    // Equal lengths keep name[i] in range in the loop below.
    if (text.size() != name.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the table name is lowered, so "1gb5" matches "1GB5" but the mixed "1Gb5" fails at
        // its capital G.
        if (text[i] != lower(name[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" const char *ku_support_devmode2string(int devmode)
{
    // The fallback is capitalised here, unlike the shared one, which matters to callers that
    // compare the text.
    return zor::name_of(devmodes, devmode, "Unknown");
}

extern "C" const char *ku_support_iospeed2string(int iospeed)
{
    return zor::name_of(iospeeds, iospeed, unknown);
}

extern "C" int ku_support_string2iospeed(const char *iospeedString)
{
    std::optional<std::string_view> text = zor::text_arg(iospeedString);
    if (!text)
        return 0;
    // Speeds start at 1, which leaves 0 free to report text that matches nothing.
    return zor::value_of(iospeeds, *text, is_lower_case_of).value_or(0);
}

extern "C" const char *ku_support_channel2string(int channel)
{
    return zor::name_of(channels, channel, unknown);
}

extern "C" const char *ku_support_memorymode2string(int mode)
{
    return zor::name_of(memorymodes, mode, unknown);
}
