// Device-node families of the simulated driver: "/dev/<family><n>".
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorsim {

inline constexpr std::array<std::string_view, 10> families = {
    "belmar", "alder", "birch", "cedar", "hazel", "kstl", "maple", "rowan", "rowanx", "ospreyraw",
};

bool is_family(std::string_view name);

// A path "/dev/<family><digits>" of one of the families above.  Only such
// paths are simulated; every other path belongs to the real system.
struct DevicePath {
    std::string_view family;
    std::string_view digits;
};
std::optional<DevicePath> parse_device_path(std::string_view path);

} // namespace zorsim
