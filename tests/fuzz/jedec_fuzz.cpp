// bs_jed_to_bit against a plain character-by-character conversion: the same
// count and the same bytes for any text and any capacity, and never a byte
// written past the capacity.  The first two bytes give the capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "bootstrap.h"

namespace {

// One character at a time, in the three states of the conversion.
unsigned int reference(const unsigned char *in, size_t size, unsigned char *out, size_t allocated)
{
    int state = 0;
    char line[128];
    size_t lp = 0;
    unsigned char tmp = 0;
    unsigned char cnt = 0;
    size_t stored = 0;
    for (size_t i = 0; i < size && stored < allocated && state <= 1; ++i) {
        unsigned char ch = in[i];
        if (state == 0) {
            if (ch == '\r' || ch == '\n') {
                // The whole line, so a NUL inside it is no end.
                std::string_view text(line, lp);
                if (text == "L000000" || text == "L0000000")
                    state = 1;
                lp = 0;
            } else if (lp < 127) {
                line[lp++] = static_cast<char>(ch);
            }
            continue;
        }
        if (ch == '0' || ch == '1') {
            tmp = static_cast<unsigned char>(tmp << 1 | (ch & 1));
            ++cnt;
        } else if (ch != '\t' && ch != '\n' && ch != '\r' && ch != ' ') {
            state = 2;
        }
        if (cnt == 8 && stored + 1 < allocated) {
            out[stored++] = tmp;
            tmp = 0;
            cnt = 0;
        }
    }
    return state == 2 ? static_cast<unsigned int>(stored) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    size_t allocated = (size_t{data[0]} << 8 | data[1]) % (size + 16);
    const unsigned char *text = data + 2;
    size_t text_size = size - 2;

    // Exactly the capacity, so that the sanitizer sees any write past it.
    std::unique_ptr<unsigned char[]> out(new unsigned char[allocated > 0 ? allocated : 1]);
    std::unique_ptr<unsigned char[]> expected(new unsigned char[allocated > 0 ? allocated : 1]);
    unsigned int filled = 12345;
    bs_jed_to_bit(text, text_size, allocated > 0 ? out.get() : nullptr, allocated, &filled);
    unsigned int want = reference(text, text_size, expected.get(), allocated);
    if (filled != want || (filled > 0 && std::memcmp(out.get(), expected.get(), filled) != 0))
        std::abort();
    return 0;
}
