/*
 * Compares crc32 with a slow bitwise calculation, with known values and with properties a checksum
 * of this kind must have. random_bytes supplies the data from fixed seeds, so a failing case comes
 * back on the next run. The sliced and folded paths behind the public call are also compared with
 * reference_crc directly, the folded one only where folding_available reports it. The remaining
 * tests append a checksum to its own data or flip single bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "crc32.h"
#include "crc32_paths.h"

namespace {

// The definition itself: bit by bit, most significant bit first.
uint32_t reference_crc(const unsigned char *data, size_t size)
{
    uint32_t r = 0;
    for (size_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            uint32_t in = (data[i] >> bit) & 1u;
            // The bit about to leave the register has to be read before the shift. For the single
            // byte 0x01 seven zero bits leave r at 0, then the last bit differs from the outgoing
            // 0 and r becomes 0x04C11DB7, as in the known values below.
            uint32_t out = r >> 31;
            r <<= 1;
            if (in != out)
                r ^= 0x04C11DB7u;
        }
    }
    return r;
}

uint32_t crc_of(std::string_view text)
{
    return crc32(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

std::vector<unsigned char> random_bytes(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(size);
    for (auto &b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

struct Vector {
    std::string_view data;
    uint32_t crc;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// Vector.
void PrintTo(const Vector &v, std::ostream *os) { *os << v.data.size() << " bytes"; }

} // namespace

class Crc32Vector : public testing::TestWithParam<Vector> {};

TEST_P(Crc32Vector, MatchesTheKnownValue) { EXPECT_EQ(crc_of(GetParam().data), GetParam().crc); }

// Data with zero bytes needs its length given, because a string_view made from the literal alone
// ends at the first zero.
INSTANTIATE_TEST_SUITE_P(Known, Crc32Vector,
                         testing::Values(Vector{"", 0u}, Vector{"123456789", 0x89A1897Fu},
                                         Vector{std::string_view("\x01", 1), 0x04C11DB7u},
                                         Vector{std::string_view("\x00\x00\x00\x00", 4), 0u},
                                         Vector{std::string_view("\x80", 1), 0x690CE0EEu}));

TEST(Crc32, OfNoDataIsZeroWhateverThePointer) { EXPECT_EQ(crc32(nullptr, 0), 0u); }

TEST(Crc32, VanishesWhenTheDataIsFollowedByItsOwnChecksum)
{
    auto data = random_bytes(1000, 7);
    uint32_t crc = crc32(data.data(), data.size());
    // The checksum goes in high byte first, the order in which bits leave the register, so each
    // appended bit cancels the outgoing one and the register ends at 0.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<unsigned char>(crc >> shift));
    EXPECT_EQ(crc32(data.data(), data.size()), 0u);
}

// Every length up to a few folding blocks, at every alignment, through the
// public call and both paths behind it.
TEST(Crc32, AgreesWithTheBitwiseDefinitionOnEveryLengthAndAlignment)
{
    // The 16 extra bytes keep the longest read inside the buffer: offset 15 plus size 700 ends at
    // 715 of 716.
    auto data = random_bytes(700 + 16, 1);
    const bool folding = zor::crc32_paths::folding_available();
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t size = 0; size <= 700; ++size) {
            const unsigned char *p = data.data() + offset;
            uint32_t expected = reference_crc(p, size);
            ASSERT_EQ(crc32(p, size), expected) << "size " << size << " offset " << offset;
            ASSERT_EQ(zor::crc32_paths::sliced(0, p, size), expected) << size << "/" << offset;
            if (folding) {
                ASSERT_EQ(zor::crc32_paths::folded(p, size), expected) << size << "/" << offset;
            }
        }
    }
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionOnLargeBuffers)
{
    // Past a multiple of 64 these sizes leave 0, 15, 63 and 17 bytes, so tails of different
    // lengths follow the long run.
    for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 15, (size_t{1} << 20) + 63, size_t{3'000'017}}) {
        auto data = random_bytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(crc32(data.data(), size), reference_crc(data.data(), size)) << size;
    }
}

TEST(Crc32, TableStepsContinueFromAGivenRegister)
{
    auto data = random_bytes(333, 3);
    // Cuts at 0 and 333 make the first or the second part empty; an empty part must return the
    // register unchanged.
    for (size_t cut : {0u, 1u, 7u, 8u, 100u, 333u}) {
        uint32_t head = zor::crc32_paths::sliced(0, data.data(), cut);
        EXPECT_EQ(zor::crc32_paths::sliced(head, data.data() + cut, data.size() - cut),
                  reference_crc(data.data(), data.size()))
            << cut;
    }
}

TEST(Crc32, NoticesEverySingleBitFlip)
{
    auto data = random_bytes(4096, 9);
    const uint32_t good = crc32(data.data(), data.size());
    // A step of 97 moves the position by one within 16 bytes each time, so the sampled bytes cover
    // every alignment.
    for (size_t i = 0; i < data.size(); i += 97) {
        for (int bit = 0; bit < 8; ++bit) {
            data[i] ^= static_cast<unsigned char>(1u << bit);
            EXPECT_NE(crc32(data.data(), data.size()), good) << i << ":" << bit;
            // Undoes the flip, so each comparison differs from the good data in one bit only.
            data[i] ^= static_cast<unsigned char>(1u << bit);
        }
    }
}
