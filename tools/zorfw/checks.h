// What makes a container entry fit to be flashed: its header, its checksum
// and an image plausible for its chip.
#ifndef ZORFW_CHECKS_H
#define ZORFW_CHECKS_H

#include <cstddef>
#include <string>
#include <vector>

#include "container_entry.h"

namespace zorfwtool {

// Findings about one entry whose bytes lie within the file; empty when the
// entry is fit to be flashed.
std::vector<std::string> entry_findings(const bs_file_entry &header, const unsigned char *image);

// Findings about the image alone, for a Belmar2 chip and image type.
std::vector<std::string> image_findings(unsigned int chipid, unsigned int type, const unsigned char *image,
                                        size_t size);

// Short name of the chip ("machxo2", "virtex7 20160905") or "-".
std::string chip_description(const bs_file_entry &header, const unsigned char *image);

// Board type name of an entry: the device-type name, or "any board".
std::string board_name(int devtype);

} // namespace zorfwtool

#endif
