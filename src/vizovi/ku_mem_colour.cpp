// Colour-matrix conversion.  Every coefficient set is derived here, at
// compile time, from the luma weights of BT.601 (Kr 0.299, Kb 0.114) and
// BT.709 (Kr 0.2126, Kb 0.0722) and the code ranges of the types: RGB full
// 0..255, RGB video 16 + 219 x; YCbCr video Y 16 + 219 Y', C 128 + 224 P;
// YCbCr full Y 255 Y' with the chroma gain of video range kept relative to
// luma, C 128 + 255 x 224/219 P.  The sets of RGB to YCbCr are the board's
// own and are checked against it below; they truncate, as it does.  The
// others (RGB video range to full-range YCbCr, and between the YCbCr
// types) round to nearest.
#include "ku_mem_colour.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

struct Weights {
    double kr, kb;
};
constexpr Weights bt601{0.299, 0.114};
constexpr Weights bt709{0.2126, 0.0722};

constexpr bool is_rgb(int t) { return t == 1 || t == 2; }
constexpr bool is_full(int t) { return t == 1 || t == 3 || t == 5; }
constexpr Weights weights(int t) { return t <= 4 ? bt601 : bt709; }

// Code = offset + gain x normalised value, per input column (luma or G,
// byte 0, byte 2) or output row (Y, Cb, Cr).
struct Range {
    double offset[3], gain[3];
};

constexpr Range range(int t)
{
    if (is_rgb(t))
        return is_full(t) ? Range{{0, 0, 0}, {255, 255, 255}} : Range{{16, 16, 16}, {219, 219, 219}};
    constexpr double full_chroma = 255.0 * 224 / 219;
    return is_full(t) ? Range{{0, 128, 128}, {255, full_chroma, full_chroma}}
                      : Range{{16, 128, 128}, {219, 224, 224}};
}

using M3 = std::array<std::array<double, 3>, 3>;

// Normalised (G, B, R) to (Y', Pb, Pr) of a standard.
constexpr M3 from_rgb(Weights w)
{
    const double kg = 1 - w.kr - w.kb;
    const double sb = 2 * (1 - w.kb), sr = 2 * (1 - w.kr);
    return {
        {{kg, w.kb, w.kr}, {-kg / sb, (1 - w.kb) / sb, -w.kr / sb}, {-kg / sr, -w.kb / sr, (1 - w.kr) / sr}}};
}

// Normalised (Y', Pb, Pr) of a standard to (G, B, R).
constexpr M3 to_rgb(Weights w)
{
    const double kg = 1 - w.kr - w.kb;
    const double sb = 2 * (1 - w.kb), sr = 2 * (1 - w.kr);
    return {{{1, -w.kb * sb / kg, -w.kr * sr / kg}, {1, sb, 0}, {1, 0, sr}}};
}

constexpr M3 product(const M3 &a, const M3 &b)
{
    M3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

constexpr int32_t nearest(double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); }

constexpr ku_colour_matrix derive(int from, int to)
{
    const M3 m = is_rgb(from) ? from_rgb(weights(to)) : product(from_rgb(weights(to)), to_rgb(weights(from)));
    const Range in = range(from), out = range(to);
    const bool board_row = from == 1 || (from == 2 && !is_full(to));
    const bool rounds = !board_row;
    ku_colour_matrix r{};
    for (int i = 0; i < 3; ++i) {
        double bias = 256 * out.offset[i] + (rounds ? 128 : 0);
        for (int j = 0; j < 3; ++j) {
            const double exact = m[i][j] * out.gain[i] / in.gain[j] * 256;
            r.coef[i][j] = nearest(exact);
            bias -= exact * in.offset[j];
        }
        r.bias[i] = nearest(bias);
    }
    return r;
}

// Index of a pair in the table: from 1..6 by to 3..6.
constexpr int pair_index(int from, int to) { return (from - 1) * 4 + (to - 3); }

constexpr std::array<ku_colour_matrix, 24> matrices = [] {
    std::array<ku_colour_matrix, 24> t{};
    for (int from = 1; from <= 6; ++from)
        for (int to = 3; to <= 6; ++to)
            if (from != to)
                t[pair_index(from, to)] = derive(from, to);
    return t;
}();

constexpr bool same(const ku_colour_matrix &m, const ku_colour_matrix &row)
{
    for (int i = 0; i < 3; ++i) {
        if (m.bias[i] != row.bias[i])
            return false;
        for (int j = 0; j < 3; ++j)
            if (m.coef[i][j] != row.coef[i][j])
                return false;
    }
    return true;
}

// The board's rows, columns (G, B, R): the derivation reproduces them.
constexpr ku_colour_matrix rgb_full_bt601_video{{{129, 25, 66}, {-74, 112, -38}, {-94, -18, 112}},
                                                {16 * 256, 128 * 256, 128 * 256}};
constexpr ku_colour_matrix rgb_full_bt709_video{{{157, 16, 47}, {-87, 112, -26}, {-102, -10, 112}},
                                                {16 * 256, 128 * 256, 128 * 256}};
constexpr ku_colour_matrix rgb_bt601{{{150, 29, 77}, {-87, 131, -44}, {-110, -21, 131}},
                                     {0, 128 * 256, 128 * 256}};
constexpr ku_colour_matrix rgb_bt709{{{183, 18, 54}, {-101, 131, -30}, {-119, -12, 131}},
                                     {0, 128 * 256, 128 * 256}};
static_assert(same(matrices[pair_index(1, 4)], rgb_full_bt601_video));
static_assert(same(matrices[pair_index(1, 6)], rgb_full_bt709_video));
static_assert(same(matrices[pair_index(1, 3)], rgb_bt601) && same(matrices[pair_index(2, 4)], rgb_bt601));
static_assert(same(matrices[pair_index(1, 5)], rgb_bt709) && same(matrices[pair_index(2, 6)], rgb_bt709));

inline uint8_t clamp_code(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

static_assert(std::endian::native == std::endian::little, "the picture's bytes are read as words");

// Kept to plain arithmetic on 32-bit words so that the compiler turns it
// into vector code: byte k of group i is byte 4 i + k of the picture, read
// and written through memcpy so that any alignment works.  The
// 32-bit multiplies are native from AVX2 on (four times the speed of their
// SSE2 emulation), so x86-64 gets a second build of the loop chosen at load
// time.
// The load-time choice runs before ThreadSanitizer's runtime is ready and
// crashes it, so a ThreadSanitizer build keeps the one baseline loop.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void convert_groups(uint8_t *bytes, uint64_t count, const ku_colour_matrix &m)
{
    const int32_t yg = m.coef[0][0], yb = m.coef[0][1], yr = m.coef[0][2], yk = m.bias[0];
    const int32_t bg = m.coef[1][0], bb = m.coef[1][1], br = m.coef[1][2], bk = m.bias[1];
    const int32_t rg = m.coef[2][0], rb = m.coef[2][1], rr = m.coef[2][2], rk = m.bias[2];
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t w;
        std::memcpy(&w, bytes + i * 4, 4);
        const auto c0 = static_cast<int32_t>(w & 0xFF);
        const auto p0 = static_cast<int32_t>((w >> 8) & 0xFF);
        const auto c2 = static_cast<int32_t>((w >> 16) & 0xFF);
        const auto p1 = static_cast<int32_t>(w >> 24);
        const int32_t shared = yb * c0 + yr * c2 + yk;
        const uint32_t y0 = clamp_code((yg * p0 + shared) >> 8);
        const uint32_t y1 = clamp_code((yg * p1 + shared) >> 8);
        const uint32_t cb = clamp_code((bg * p0 + bb * c0 + br * c2 + bk) >> 8);
        const uint32_t cr = clamp_code((rg * p0 + rb * c0 + rr * c2 + rk) >> 8);
        const uint32_t out = cb | y0 << 8 | cr << 16 | y1 << 24;
        std::memcpy(bytes + i * 4, &out, 4);
    }
}

} // namespace

const ku_colour_matrix *ku_colour_matrix_of(int from, int to)
{
    if (from < 1 || from > 6 || to < 3 || to > 6 || from == to)
        return nullptr;
    return &matrices[static_cast<size_t>(pair_index(from, to))];
}

int ku_colour_convert(uint8_t *buffer, uint64_t bytes, int from, int to)
{
    const ku_colour_matrix *m = ku_colour_matrix_of(from, to);
    if (m == nullptr || buffer == nullptr)
        return from;
    convert_groups(buffer, bytes / 4, *m);
    return to;
}
