// The two ways crc32() computes the container checksum, reachable one by
// one so that each can be held against a plain bit-by-bit reference.
#ifndef ZORTOOLS_CRC32_PATHS_H
#define ZORTOOLS_CRC32_PATHS_H

#include <cstddef>
#include <cstdint>

namespace zor::crc32_paths {

// Table-driven, eight bytes a step; continues from crc (0 for a fresh sum).
uint32_t sliced(uint32_t crc, const unsigned char *data, std::size_t size);

// Carry-less multiplication folding; only where folding_available().
bool folding_available();
uint32_t folded(const unsigned char *data, std::size_t size);

} // namespace zor::crc32_paths

#endif
