// Container file layout shared by the updater and zorfw: 24-byte
// little-endian entry headers, each followed by its image bytes.
#ifndef ZORTOOLS_CONTAINER_FORMAT_H
#define ZORTOOLS_CONTAINER_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "container_entry.h"

constexpr uint32_t bs_magic_base = 0xDEA78000u;
constexpr uint32_t bs_magic_mask = 0xFFFFF000u;
constexpr uint32_t bs_devtype_mask = 0xFFFu;
constexpr size_t bs_entry_header_size = 24;
static_assert(sizeof(bs_file_entry) == bs_entry_header_size);

// The image types an entry carries.
constexpr uint32_t bs_type_program = 0; // an image the programmers write
constexpr uint32_t bs_type_svf = 1;     // an SVF script

constexpr uint32_t bs_entry_magic(uint32_t devtype) { return bs_magic_base | (devtype & bs_devtype_mask); }
constexpr bool bs_magic_valid(uint32_t magic) { return (magic & bs_magic_mask) == bs_magic_base; }
constexpr int bs_entry_devtype(uint32_t magic) { return static_cast<int>(magic & bs_devtype_mask); }

void bs_entry_encode(const bs_file_entry &entry, unsigned char out[bs_entry_header_size]);
bs_file_entry bs_entry_decode(const unsigned char in[bs_entry_header_size]);

// One entry found in container bytes; data points into those bytes.
struct bs_container_entry {
    bs_file_entry header{};
    unsigned char *data = nullptr;
    size_t offset = 0; // of the header
};

// Reads the entry at *offset and moves *offset past it.  KU_OK; or
// KU_ERROR_FILEREAD for a header that does not fit the remaining bytes, a
// wrong magic, or a datasize that runs past the end (nothing is read
// beyond size).  The caller stops when *offset reaches size.
int bs_container_next(unsigned char *data, size_t size, size_t *offset, bs_container_entry *entry);

#endif
