// JEDEC fuse map to MachXO2 programming bits: the first fuse field, packed
// most significant bit first, eight fuses a byte.  Runs once per CPLD image
// over about 1.5 MB of text, most of it rows of 128 fuse characters.
#include <cstdint>
#include <cstring>

#include "bootstrap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum class field {
    inside,
    closed
};

bool is_start_line(const unsigned char *line, size_t length)
{
    static constexpr char short_form[] = "L000000";
    static constexpr char long_form[] = "L0000000";
    return (length == sizeof short_form - 1 && std::memcmp(line, short_form, length) == 0) ||
           (length == sizeof long_form - 1 && std::memcmp(line, long_form, length) == 0);
}

// Start of the fuse data: just past the line end that closes the first
// start line, or null when no line reads exactly like one.  The start line
// is short, so a longer line never matches whatever it holds.
const unsigned char *find_fuse_data(const unsigned char *in, const unsigned char *end)
{
    const unsigned char *line = in;
    for (; in < end; ++in) {
        if (*in != '\r' && *in != '\n')
            continue;
        if (is_start_line(line, static_cast<size_t>(in - line)))
            return in + 1;
        line = in + 1;
    }
    return nullptr;
}

bool is_blank(unsigned char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

bool is_fuse(unsigned char ch) { return ch == '0' || ch == '1'; }

// Eight fuse characters as one byte, the first character in bit 7; false
// when any of them is not a fuse.
bool pack8(const unsigned char *in, unsigned char *byte)
{
    uint64_t chars;
    std::memcpy(&chars, in, sizeof chars);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        chars = __builtin_bswap64(chars);
    if ((chars & 0xFEFEFEFEFEFEFEFEull) != 0x3030303030303030ull)
        return false;
    // Bit 8k (character k) lands on bit 63-k; no two partial products meet.
    *byte = static_cast<unsigned char>(((chars & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
    return true;
}

#if defined(__SSE2__)
constexpr auto make_bit_reversal()
{
    struct table {
        unsigned char v[256];
    } t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (unsigned i = 0; i < 8; ++i)
            r |= ((b >> i) & 1u) << (7 - i);
        t.v[b] = static_cast<unsigned char>(r);
    }
    return t;
}
constexpr auto bit_reversal = make_bit_reversal();

// Sixty-four fuse characters as eight bytes; false when any is not a fuse.
bool pack64(const unsigned char *in, unsigned char *bytes)
{
    const __m128i high_bits = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i zeros = _mm_set1_epi8('0');
    __m128i v[4];
    __m128i fuses = _mm_set1_epi8(-1);
    for (int i = 0; i < 4; ++i) {
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * i));
        fuses = _mm_and_si128(fuses, _mm_cmpeq_epi8(_mm_and_si128(v[i], high_bits), zeros));
    }
    if (_mm_movemask_epi8(fuses) != 0xFFFF)
        return false;
    for (int i = 0; i < 4; ++i) {
        // Each character's low bit moved to its top bit: bit j is character j.
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v[i], 7)));
        bytes[2 * i] = bit_reversal.v[bits & 0xFF];
        bytes[2 * i + 1] = bit_reversal.v[bits >> 8];
    }
    return true;
}
#endif

} // namespace

extern "C" void bs_jed_to_bit(const unsigned char *input, size_t input_size, unsigned char *output,
                              size_t output_allocated, unsigned int *output_filled)
{
    *output_filled = 0;
    if (output_allocated == 0)
        return;
    // One byte of the capacity is never used.
    const size_t store_limit = output_allocated - 1;
    const unsigned char *end = input + input_size;
    const unsigned char *in = find_fuse_data(input, end);
    if (in == nullptr)
        return;

    field state = field::inside;
    size_t stored = 0;
    unsigned tmp = 0;
    unsigned cnt = 0;
    while (in < end && stored < store_limit) {
        if (cnt == 0) {
            // Whole output bytes straight from runs of fuse characters;
            // blanks between whole bytes change nothing.
            const unsigned char *before;
            do {
                before = in;
#if defined(__SSE2__)
                while (end - in >= 64 && store_limit - stored >= 8 && pack64(in, output + stored)) {
                    in += 64;
                    stored += 8;
                }
#endif
                while (end - in >= 8 && stored < store_limit && pack8(in, output + stored)) {
                    in += 8;
                    ++stored;
                }
                while (in < end && is_blank(*in))
                    ++in;
            } while (in != before && stored < store_limit);
            if (in == end || stored == store_limit)
                break;
        }
        unsigned char ch = *in++;
        if (is_fuse(ch)) {
            tmp = (tmp << 1) | (ch & 1u);
            if (++cnt == 8) {
                output[stored++] = static_cast<unsigned char>(tmp);
                tmp = 0;
                cnt = 0;
            }
        } else if (!is_blank(ch)) {
            state = field::closed;
            break;
        }
    }
    // With the output full, the rest of the field is only looked through
    // for its closing character.
    if (state == field::inside) {
        for (; in < end; ++in) {
            if (!is_fuse(*in) && !is_blank(*in)) {
                state = field::closed;
                break;
            }
        }
    }
    if (state == field::closed)
        *output_filled = static_cast<unsigned int>(stored);
}
