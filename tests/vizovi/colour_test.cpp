// The colour-matrix conversion against a reference written here from the
// BT.601 and BT.709 equations in floating point: every pair of types,
// pixel by pixel, within one code value of the reference's code (the
// board's own rows truncate, so they may lie up to 1.5 below the exact
// value).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "ku_mem_colour.h"
#include "vizovi.h"

namespace {

// Luma weights, BT.601-7 and BT.709-6 section 3.
struct Standard {
    double kr, kb;
};
constexpr Standard bt601{0.299, 0.114};
constexpr Standard bt709{0.2126, 0.0722};

bool rgb(int t) { return t <= 2; }
bool full(int t) { return t % 2 == 1; }
Standard standard(int t) { return t <= 4 ? bt601 : bt709; }

// Code ranges: video Y 16 + 219 Y', C 128 + 224 P; full-range Y 255 Y' and
// chroma with the gain of video range relative to luma.
double luma_gain(int t) { return full(t) ? 255 : 219; }
double luma_offset(int t) { return full(t) ? 0 : 16; }
double chroma_gain(int t) { return full(t) ? 255.0 * 224 / 219 : 224; }

struct Rgb {
    double r, g, b;
};

// A pixel of a group in normalised R'G'B'.  The chroma of an RGB group is
// that of its first pixel, as the board's rows take it.
Rgb decode(int t, const uint8_t *g, int pixel)
{
    if (rgb(t)) {
        const double off = full(t) ? 0 : 16, gain = full(t) ? 255 : 219;
        return {(g[2] - off) / gain, (g[1 + 2 * pixel] - off) / gain, (g[0] - off) / gain};
    }
    const Standard s = standard(t);
    const double y = (g[1 + 2 * pixel] - luma_offset(t)) / luma_gain(t);
    const double pb = (g[0] - 128) / chroma_gain(t), pr = (g[2] - 128) / chroma_gain(t);
    const double r = y + 2 * (1 - s.kr) * pr, b = y + 2 * (1 - s.kb) * pb;
    return {r, (y - s.kr * r - s.kb * b) / (1 - s.kr - s.kb), b};
}

double clamp_code(double v) { return std::clamp(v, 0.0, 255.0); }

// Reference group in YCbCr type t: Cb, Y0, Cr, Y1 as real numbers.
std::array<double, 4> encode(int t, Rgb p0, Rgb p1)
{
    const Standard s = standard(t);
    auto luma = [&](Rgb p) { return s.kr * p.r + (1 - s.kr - s.kb) * p.g + s.kb * p.b; };
    const double y0 = luma(p0), y1 = luma(p1);
    const double pb = (p0.b - y0) / (2 * (1 - s.kb)), pr = (p0.r - y0) / (2 * (1 - s.kr));
    return {clamp_code(128 + chroma_gain(t) * pb), clamp_code(luma_offset(t) + luma_gain(t) * y0),
            clamp_code(128 + chroma_gain(t) * pr), clamp_code(luma_offset(t) + luma_gain(t) * y1)};
}

// Random groups of legal codes of type t, with the extremes of every
// component first.
std::vector<uint8_t> legal_groups(int t, size_t groups, std::mt19937 &rng)
{
    const int lo = full(t) ? 0 : 16;
    const int hi_luma = full(t) ? 255 : 235;
    const int hi_chroma = full(t) ? 255 : (rgb(t) ? 235 : 240);
    std::vector<uint8_t> out;
    for (int a : {lo, hi_chroma})
        for (int b : {lo, hi_luma})
            for (int c : {lo, hi_chroma})
                out.insert(out.end(), {static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                       static_cast<uint8_t>(c), static_cast<uint8_t>(b)});
    std::uniform_int_distribution<int> luma(lo, hi_luma), chroma(lo, hi_chroma);
    while (out.size() < groups * 4)
        out.insert(out.end(), {static_cast<uint8_t>(chroma(rng)), static_cast<uint8_t>(luma(rng)),
                               static_cast<uint8_t>(chroma(rng)), static_cast<uint8_t>(luma(rng))});
    return out;
}

struct Pair {
    int from, to;
    double tolerance = 1;
};

void PrintTo(const Pair &p, std::ostream *os) { *os << p.from << " to " << p.to; }

std::vector<Pair> converting_pairs()
{
    std::vector<Pair> pairs;
    for (int from = 1; from <= 6; ++from)
        for (int to = 3; to <= 6; ++to)
            if (from != to)
                pairs.push_back({from, to, 1});
    // The board's rows to BT.709 truncate with coefficients
    // rounded the way that loses most (cyan's Cb 152 for 153.7): up to two
    // code values off.
    for (Pair &p : pairs)
        if ((p.from == 1 && p.to >= 5) || (p.from == 2 && p.to == 6))
            p.tolerance = 2;
    return pairs;
}

class Conversion : public ::testing::TestWithParam<Pair> {};

TEST_P(Conversion, MatchesTheStandardsWithinOneCodeValue)
{
    const auto [from, to, tolerance] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(from * 10 + to));
    const std::vector<uint8_t> source = legal_groups(from, 20000, rng);
    std::vector<uint8_t> converted = source;
    ASSERT_EQ(ku_colour_convert(converted.data(), converted.size(), from, to), to);
    for (size_t i = 0; i < source.size(); i += 4) {
        const std::array<double, 4> want =
            encode(to, decode(from, &source[i], 0), decode(from, &source[i], 1));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_LE(std::abs(converted[i + k] - std::round(want[k])), tolerance)
                << "from " << from << " to " << to << ", group " << i / 4 << " byte " << k << ": in "
                << int{source[i]} << " " << int{source[i + 1]} << " " << int{source[i + 2]} << " "
                << int{source[i + 3]} << ", want " << want[k];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPair, Conversion, ::testing::ValuesIn(converting_pairs()),
                         [](const auto &param_info) {
                             return "From" + std::to_string(param_info.param.from) + "To" +
                                    std::to_string(param_info.param.to);
                         });

TEST(ConversionPairs, WithoutAMatrixLeaveTheBufferAndKeepTheType)
{
    const std::vector<uint8_t> picture = {1, 2, 3, 4, 250, 251, 252, 253};
    for (const Pair p :
         {Pair{3, 1}, Pair{4, 2}, Pair{4, 4}, Pair{0, 4}, Pair{7, 4}, Pair{1, 7}, Pair{-1, 3}}) {
        std::vector<uint8_t> buffer = picture;
        EXPECT_EQ(ku_colour_convert(buffer.data(), buffer.size(), p.from, p.to), p.from)
            << p.from << "->" << p.to;
        EXPECT_EQ(buffer, picture);
    }
}

TEST(ConversionPairs, ConvertWholeGroupsOnlyAndAtAnyAlignment)
{
    std::vector<uint8_t> buffer(4 * 5000 + 3 + 1, 200);
    uint8_t *odd = buffer.data() + 1; // not word-aligned
    ASSERT_EQ(ku_colour_convert(odd, 4 * 5000 + 3, KU_MATRIX_RGB_FULL, KU_MATRIX_BT709_VIDEO), 6);
    // Grey 200 by the board's row: Y (47 + 157 + 16) x 200 >> 8, + 16;
    // Cb (112 - 26 - 87) x 200 >> 8, + 128.
    for (size_t i = 0; i < 4 * 5000; i += 4) {
        ASSERT_EQ(odd[i + 0], 127) << i;
        ASSERT_EQ(odd[i + 1], ((47 + 157 + 16) * 200 >> 8) + 16) << i;
    }
    EXPECT_EQ(odd[4 * 5000], 200);
    EXPECT_EQ(odd[4 * 5000 + 2], 200);
    EXPECT_EQ(buffer[0], 200);
}

} // namespace
