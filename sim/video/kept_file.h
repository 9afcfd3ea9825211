// What the video side's stores share: a record of their own kept in a file
// of the node's folder, and the on/off words of their settings.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "belmar2/mapped_file.h"

namespace zorsim::video {

// Maps `dir`/`name` as one State record.  A file of another magic or
// layout starts over from State{} with them, and says so in `fresh`.
// False, with the reason in `*error`, when the file cannot be opened.
template <typename State>
bool open_kept(belmar2::MappedFile &file, const std::string &dir, const char *name, uint32_t magic,
               uint32_t layout, std::string *error, bool *fresh = nullptr)
{
    const std::string path = dir + "/" + name;
    if (int e = file.open(path, sizeof(State)); e != 0) {
        *error = path + ": " + std::strerror(e);
        return false;
    }
    auto &s = *reinterpret_cast<State *>(file.data());
    const bool start_over = s.magic != magic || s.layout != layout;
    if (fresh != nullptr)
        *fresh = start_over;
    if (start_over) {
        s = State{};
        s.magic = magic;
        s.layout = layout;
    }
    return true;
}

// "on" or "1", "off" or "0"; nothing for any other text.
inline std::optional<bool> switch_value(std::string_view text)
{
    if (text == "on" || text == "1")
        return true;
    if (text == "off" || text == "0")
        return false;
    return std::nullopt;
}

} // namespace zorsim::video
