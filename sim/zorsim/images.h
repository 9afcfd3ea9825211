// Firmware for the virtual chips from the command line: a version (made
// with the image generator), an image file, the built-in image, or blank.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorsim::tool {

enum class Chip {
    fpga,
    cpld_main,
    cpld_ral,
    cpld_sdi3g,
    eeprom
};

using Image = std::shared_ptr<const std::vector<uint8_t>>;

struct ChipLoad {
    bool blank = false;
    Image bytes;      // image (CPLDs: configuration rows); shared by boards that load the same
    std::string what; // for messages: "version 2.5.0.6", a file name, ...
};

struct ImageOptions {
    uint8_t plx_revision = 0xBA;
    size_t fpga_size = 0; // 0: the built-in image's size
};

// Builds the load of a chip from an option value; returns an empty string
// or the reason it cannot.  Equal requests share one image.
std::string make_load(Chip chip, std::string_view value, const ImageOptions &options, ChipLoad &out);

// Reads a whole file; false with a reason on failure.
bool read_file(const std::string &path, std::vector<uint8_t> &bytes, std::string *error);

} // namespace zorsim::tool
