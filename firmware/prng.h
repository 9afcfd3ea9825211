// Fixed-seed pseudo-random numbers for image contents (splitmix64): the same
// seed gives the same sequence on every machine and compiler.
#ifndef ZOR_FIRMWARE_PRNG_H
#define ZOR_FIRMWARE_PRNG_H

#include <cstdint>
#include <string_view>

namespace zorfwgen {

class Prng {
public:
    explicit Prng(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint32_t next32() { return static_cast<uint32_t>(next() >> 32); }

private:
    uint64_t state_;
};

// Seed from a text and a number (FNV-1a), so each image kind and version
// draws its own sequence.
constexpr uint64_t seed_of(std::string_view text, uint64_t number)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    for (int i = 0; i < 8; ++i)
        h = (h ^ ((number >> (8 * i)) & 0xFFu)) * 0x100000001B3ull;
    return h;
}

} // namespace zorfwgen

#endif
