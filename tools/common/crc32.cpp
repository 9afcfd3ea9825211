// Container checksum: CRC-32 with polynomial 0x04C11DB7, most significant
// bit first, initial value 0, no reflection and no final XOR.  Every image
// of a container passes through it on writing and on loading, so it runs
// on whole images of up to some tens of megabytes.
#include <array>
#include <cstring>

#include "crc32.h"
#include "crc32_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZOR_CRC32_FOLDING 1
#endif

namespace zor::crc32_paths {
namespace {

// slice[k][b]: the register after byte b followed by k zero bytes.
using slice_tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr slice_tables make_slices()
{
    slice_tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t r = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r << 1) ^ ((r & 0x80000000u) ? crc32mask : 0u);
        t[0][b] = r;
    }
    for (std::size_t k = 1; k < t.size(); ++k) {
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    }
    return t;
}

constexpr slice_tables slices = make_slices();
static_assert(slices[0][1] == crc32mask);

inline uint32_t load_be32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

} // namespace

uint32_t sliced(uint32_t crc, const unsigned char *data, std::size_t size)
{
    while (size >= 8) {
        uint32_t hi = crc ^ load_be32(data);
        crc = slices[7][hi >> 24] ^ slices[6][(hi >> 16) & 0xFF] ^ slices[5][(hi >> 8) & 0xFF] ^
              slices[4][hi & 0xFF] ^ slices[3][data[4]] ^ slices[2][data[5]] ^ slices[1][data[6]] ^
              slices[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0)
        crc = (crc << 8) ^ slices[0][(crc >> 24) ^ *data++];
    return crc;
}

#ifdef ZOR_CRC32_FOLDING

namespace {

// x^n mod P, the factor that carries a 64-bit half across n bits of
// following data.
constexpr uint64_t x_pow_mod(unsigned n)
{
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i)
        r = (r << 1) ^ ((r & 0x80000000u) ? crc32mask : 0u);
    return r;
}

// The register is a 128-bit polynomial congruent to the data so far; the
// first data byte is its most significant byte.  Appending D bits turns
// H*x^64 + L into H*(x^(D+64) mod P) + L*(x^D mod P), which again fits.
struct fold_factors {
    uint64_t low, high;
};
constexpr fold_factors by_128{x_pow_mod(128), x_pow_mod(192)};
constexpr fold_factors by_512{x_pow_mod(512), x_pow_mod(576)};

#define ZOR_FOLD_TARGET __attribute__((target("pclmul,ssse3")))

ZOR_FOLD_TARGET inline __m128i load_block(const unsigned char *p)
{
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

ZOR_FOLD_TARGET inline __m128i fold(__m128i acc, __m128i factors, __m128i next)
{
    __m128i high = _mm_clmulepi64_si128(acc, factors, 0x11);
    __m128i low = _mm_clmulepi64_si128(acc, factors, 0x00);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

ZOR_FOLD_TARGET inline __m128i factors_of(fold_factors f)
{
    return _mm_set_epi64x(static_cast<long long>(f.high), static_cast<long long>(f.low));
}

} // namespace

bool folding_available() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3"); }

ZOR_FOLD_TARGET uint32_t folded(const unsigned char *data, std::size_t size)
{
    if (size < 64)
        return sliced(0, data, size);

    // Four independent lanes, 64 bytes apart, hide the multiplier latency.
    __m128i a0 = load_block(data);
    __m128i a1 = load_block(data + 16);
    __m128i a2 = load_block(data + 32);
    __m128i a3 = load_block(data + 48);
    data += 64;
    size -= 64;
    const __m128i k512 = factors_of(by_512);
    while (size >= 64) {
        a0 = fold(a0, k512, load_block(data));
        a1 = fold(a1, k512, load_block(data + 16));
        a2 = fold(a2, k512, load_block(data + 32));
        a3 = fold(a3, k512, load_block(data + 48));
        data += 64;
        size -= 64;
    }
    const __m128i k128 = factors_of(by_128);
    __m128i acc = fold(a0, k128, a1);
    acc = fold(acc, k128, a2);
    acc = fold(acc, k128, a3);
    while (size >= 16) {
        acc = fold(acc, k128, load_block(data));
        data += 16;
        size -= 16;
    }

    // The register's checksum is that of its 16 bytes; the tail follows.
    alignas(16) unsigned char bytes[16];
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), _mm_shuffle_epi8(acc, reverse));
    return sliced(sliced(0, bytes, sizeof bytes), data, size);
}

#else

bool folding_available() { return false; }

uint32_t folded(const unsigned char *data, std::size_t size) { return sliced(0, data, size); }

#endif

} // namespace zor::crc32_paths

uint32_t crc32(const unsigned char *data, size_t size)
{
    using namespace zor::crc32_paths;
    static const bool use_folding = folding_available();
    if (use_folding && size >= 256)
        return folded(data, size);
    return sliced(0, data, size);
}
