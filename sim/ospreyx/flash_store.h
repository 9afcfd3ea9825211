// The board's three flashes, kept as files in the node's directory:
//   flash<N>.img  the 8 MiB the driver last wrote into flash N (3-5)
//   flash<N>.id   its identification sector: version word and description
// A flash whose files are missing is blank.  Programming erases the
// identification first, writes the image in sectors and the
// identification last, each write straight into the file: a process that
// dies on the way leaves what was written, and the flash then reports no
// version (an erased identification) until it is programmed again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace zorsim::ospreyx {

inline constexpr size_t flash_size = 0x800000;
inline constexpr size_t description_size = 256; // with its NUL

struct FlashIdentity {
    bool written = false; // false: erased, version 0 and no description
    uint32_t version = 0;
    std::string description;
};

class FlashStore {
public:
    explicit FlashStore(std::string dir) : dir_(std::move(dir)) {}

    static bool is_flash(uint32_t flash) { return flash >= first_flash && flash < first_flash + flash_count; }

    // What flash N (3-5) holds now.
    FlashIdentity identity(uint32_t flash) const;
    // Its image: flash_size bytes, or none for a blank flash.
    std::vector<uint8_t> image(uint32_t flash) const;

    // Erases flash N and writes the image (at most flash_size bytes; the
    // rest of the flash reads as zeros), then its identification; the
    // description is cut to 255 characters.  Returns an empty string or
    // the reason it failed.
    std::string program(uint32_t flash, std::span<const uint8_t> data, uint32_t version,
                        std::string_view description) const;

    std::string image_path(uint32_t flash) const;
    std::string identity_path(uint32_t flash) const;

private:
    std::string dir_;
};

} // namespace zorsim::ospreyx
