// Value names of the board family: device types.
#include <array>
#include <string_view>

#include "vizovi.h"

namespace {

// Device type numbers index this table directly, so a name's position is its number and a row
// inserted in the middle would shift all later ones.
constexpr std::array<const char *, 34> devtype_names = {
    "Unknown",     "Kumo-1",      "Kumo-2",       "LarkVideo",  "LarkVideo-RGB", "FinchVideo",   "Oxlink",
    "QuayStation", "CinderVideo", "LarkVision",   "LarkServer", "QuayBoard",     "HDHarborPRO",  "HDSlate",
    "SDHarborPRO", "SDSlate",     "HDXLane",      "SDXLane",    "Solvane",       "Perseid",      "Osprey",
    "Belmar",      "Tessaly",     "OspreyX",      "OspreyRAW",  "Tessaly LT",    "Tessaly HDMI", "LumiPlay",
    "Belmar2",     "Vantor",      "Unknown card", "Osprey3",    "Vantor LT",     "MRQ-C2000",
};

constexpr const char *unknown_card = "Unknown card";

} // namespace

extern "C" const char *ku_support_devtype2string(int devtype)
{
    // The sign is tested before the cast, since a negative number would turn into a huge index.
    // Numbers from 34 up get the same text as entry 30.
    if (devtype < 0 || static_cast<size_t>(devtype) >= devtype_names.size())
        return unknown_card;
    return devtype_names[static_cast<size_t>(devtype)];
}
