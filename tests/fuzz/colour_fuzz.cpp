// The colour-matrix conversion with matrix types, a size and the picture
// from the input, against a plain scalar evaluation of the same matrix: the
// vectorised loop must give the same bytes, touch nothing past the whole
// groups, and leave a buffer without a conversion alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ku_mem_colour.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

uint8_t code(int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255)); }

void reference(std::vector<uint8_t> &b, size_t bytes, const ku_colour_matrix &m)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        const int32_t c0 = b[i], p0 = b[i + 1], c2 = b[i + 2], p1 = b[i + 3];
        auto row = [&](int r, int32_t p) {
            return m.coef[r][0] * p + m.coef[r][1] * c0 + m.coef[r][2] * c2 + m.bias[r];
        };
        const uint8_t cb = code(row(1, p0)), cr = code(row(2, p0));
        const uint8_t y0 = code(row(0, p0)), y1 = code(row(0, p1));
        b[i] = cb;
        b[i + 1] = y0;
        b[i + 2] = cr;
        b[i + 3] = y1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int from = input.ConsumeIntegralInRange(-1, 8);
    const int to = input.ConsumeIntegralInRange(-1, 8);
    const std::vector<uint8_t> picture = input.ConsumeRemainingBytes<uint8_t>();
    // The byte count may fall short of the buffer, never past it.
    const size_t bytes = picture.empty() ? 0 : (data[0] % 2 == 0 ? picture.size() : picture.size() - 1);

    std::vector<uint8_t> converted = picture;
    const int type = ku_colour_convert(converted.data(), bytes, from, to);
    const ku_colour_matrix *m = ku_colour_matrix_of(from, to);
    // No buffer at all (an empty input): nothing to convert.
    if (m == nullptr || converted.data() == nullptr) {
        check(type == from && converted == picture);
        return 0;
    }
    check(type == to);
    std::vector<uint8_t> want = picture;
    reference(want, bytes, *m);
    check(converted == want);
    return 0;
}
