// SHA-256 (FIPS 180-4): the digest the security module keeps of a key
// instead of the key, and the source of the board's fixed public key.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zorsim::video {

using Digest = std::array<uint8_t, 32>;

Digest sha256(std::span<const uint8_t> data);

} // namespace zorsim::video
