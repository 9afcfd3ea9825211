// Container checksum: CRC-32, polynomial 0x04C11DB7, MSB first, initial
// value 0, no reflection, no final XOR.  C++ linkage so that it never
// collides with zlib's crc32.
#ifndef ZORTOOLS_CRC32_H
#define ZORTOOLS_CRC32_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t crc32mask = 0x04C11DB7u;
uint32_t crc32(const unsigned char *data, size_t size);

#endif
