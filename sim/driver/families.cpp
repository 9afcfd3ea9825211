/*
 * Recognises device names by comparing them with the fixed family list.
 */
#include "driver/families.h"

#include <algorithm>

namespace zorsim {

bool is_family(std::string_view name)
{
    return std::find(families.begin(), families.end(), name) != families.end();
}

std::optional<DevicePath> parse_device_path(std::string_view path)
{
    constexpr std::string_view dev = "/dev/";
    if (!path.starts_with(dev))
        return std::nullopt;
    std::string_view rest = path.substr(dev.size());
    // A shared prefix does not end the search: "rowanx3" first matches "rowan", fails on the
    // remainder "x3", and is then accepted as "rowanx" with digits "3".
    for (std::string_view family : families) {
        if (!rest.starts_with(family))
            continue;
        std::string_view digits = rest.substr(family.size());
        if (!digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return DevicePath{family, digits};
    }
    return std::nullopt;
}

} // namespace zorsim
