// Shared by the OspreyX updater's files: the transfer buffer's size, the
// description buffer and the version word's fields.
#ifndef ZORBOOTSTRAP_BOARDS_OSPREYX_INTERNAL_H
#define ZORBOOTSTRAP_BOARDS_OSPREYX_INTERNAL_H

#include <cstddef>

// The driver always receives a transfer buffer of exactly this size.
constexpr unsigned int ospreyx_transfer_size = 0x800000;
// Descriptions travel in buffers of this many characters.
constexpr size_t ospreyx_description_size = 256;
// The driver numbers the flashes from 3: flash = chip id + 3.
constexpr unsigned int ospreyx_first_flash = 3;
// Chip ids 0 to 2.
constexpr unsigned int ospreyx_chip_count = 3;

// Fields of a version word: major bits 16-23, minor 8-15, patch 0-7, fix 24-31.
constexpr int ospreyx_major(unsigned int version) { return static_cast<int>((version >> 16) & 0xFF); }
constexpr int ospreyx_minor(unsigned int version) { return static_cast<int>((version >> 8) & 0xFF); }
constexpr int ospreyx_patch(unsigned int version) { return static_cast<int>(version & 0xFF); }
constexpr int ospreyx_fix(unsigned int version) { return static_cast<int>((version >> 24) & 0xFF); }

#endif
