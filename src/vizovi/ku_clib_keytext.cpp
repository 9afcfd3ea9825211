// Decoders of the key encodings.  Input is checked before anything is
// sent: a character outside the encoding is refused rather than counted
// as some value, so a mistyped key never reaches the board as another key.
#include "ku_clib_keytext.h"

#include <array>
#include <cstring>

#include "ku_internal.h"

namespace {

// Turns key text in one of five encodings into plain bytes in the caller's buffer.
// ku_keytext_decode checks the code and the pointer, then picks raw, hex or base64, which share
// one contract: the length limit is tested before the first byte goes into key, and *length is set
// only on success. The base64 path also rewrites the caller's text as it drops blanks.
constexpr uint8_t not_in_alphabet = 0xFF;

// The 0xFF mark cannot clash with a real value, as those end at 63. '=' is marked too, so padding
// has to be counted off before the characters are checked.
constexpr std::array<uint8_t, 256> base64_values = [] {
    std::array<uint8_t, 256> t{};
    t.fill(not_in_alphabet);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(alphabet[i])] = i;
    return t;
}();

// Longest base64 text: 345 characters (1035 / 3).
constexpr size_t base64_max_text = 345;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int raw(const char *value, uint32_t size, bool reversed, uint8_t *key, uint32_t *length)
{
    if (size > KU_KDMKEY_MAX)
        return KU_ERROR_PROGRAM;
    for (uint32_t i = 0; i < size; ++i)
        key[reversed ? size - 1 - i : i] = static_cast<uint8_t>(value[i]);
    *length = size;
    return KU_OK;
}

int hex(const char *value, uint32_t size, bool reversed, uint8_t *key, uint32_t *length)
{
    const uint32_t bytes = size / 2; // an odd last character is ignored
    if (bytes > KU_KDMKEY_MAX)
        return KU_ERROR_PROGRAM;
    // Reversal swaps whole bytes, not digits: "0102" reversed gives 02 01.
    for (uint32_t i = 0; i < bytes; ++i) {
        const int high = ku_hex_digit(value[2 * i]);
        const int low = ku_hex_digit(value[2 * i + 1]);
        if (high < 0 || low < 0)
            return KU_ERROR_PARAMETER;
        key[reversed ? bytes - 1 - i : i] = static_cast<uint8_t>(high << 4 | low);
    }
    *length = bytes;
    return KU_OK;
}

int base64(char *value, uint32_t size, uint8_t *key, uint32_t *length)
{
    size_t text = 0;
    // Compacting in place works because text never runs ahead of i.
    for (uint32_t i = 0; i < size; ++i)
        if (!blank(value[i]))
            value[text++] = value[i];
    if (text > base64_max_text)
        return KU_ERROR_PROGRAM;
    // After this test the longest text left is 344 characters, for which the loop below writes 258
    // bytes.
    if (text % 4 != 0)
        return KU_ERROR_PARAMETER;
    // "=" only as the last one or two characters.
    size_t padding = 0;
    while (padding < 2 && padding < text && value[text - 1 - padding] == '=')
        ++padding;
    for (size_t i = 0; i < text - padding; ++i)
        if (base64_values[static_cast<uint8_t>(value[i])] == not_in_alphabet)
            return KU_ERROR_PARAMETER;
    size_t produced = 0;
    // Four characters make three bytes, with '=' counted as 0: "QUI=" has the values 16, 20, 8 and
    // 0, the group is 0x414200, and taking off one padding byte leaves 41 42.
    for (size_t i = 0; i < text; i += 4) {
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            const uint8_t v = base64_values[static_cast<uint8_t>(value[i + j])];
            group = group << 6 | (v == not_in_alphabet ? 0 : v);
        }
        key[produced++] = static_cast<uint8_t>(group >> 16);
        key[produced++] = static_cast<uint8_t>(group >> 8);
        key[produced++] = static_cast<uint8_t>(group);
    }
    const size_t bytes = produced - padding;
    // 344 characters with two '=' make 256 bytes and pass; with one they make 257 and are refused.
    if (bytes > KU_KDMKEY_MAX)
        return KU_ERROR_BUFFER_TOLARGE;
    *length = static_cast<uint32_t>(bytes);
    return KU_OK;
}

} // namespace

int ku_keytext_decode(int code, char *value, int size, uint8_t *key, uint32_t *length)
{
    *length = 0;
    if (code < KU_KDMKEY_RAW || code > KU_KDMKEY_HEX_REVERSED)
        return KU_ERROR_PARAMETER;
    // Taken unsigned, so a negative size is too long.
    const auto count = static_cast<uint32_t>(size);
    if (value == nullptr && count != 0)
        return KU_ERROR_PARAMETER;
    int res = KU_OK;
    switch (code) {
    case KU_KDMKEY_RAW:
    case KU_KDMKEY_REVERSED:
        res = raw(value, count, code == KU_KDMKEY_REVERSED, key, length);
        break;
    case KU_KDMKEY_HEX:
    case KU_KDMKEY_HEX_REVERSED:
        res = hex(value, count, code == KU_KDMKEY_HEX_REVERSED, key, length);
        break;
    default:
        // base64 walks the text before it tests the length, so a negative size, huge as unsigned,
        // has to stop here; raw and hex refuse it by their own limits.
        res = size < 0 ? KU_ERROR_PROGRAM : base64(value, count, key, length);
        break;
    }
    if (res != KU_OK)
        *length = 0;
    return res;
}
