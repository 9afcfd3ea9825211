// The key decoders of ku_kdmkey_load, all five encodings: the first byte
// picks the encoding code (0 to 15), the rest is the key input, in a
// buffer of exactly its size.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ku_clib_keytext.h"
#include "vizovi.h"

namespace {

// Calls abort rather than assert, so the checks still work in a build with NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Gives -1 for a character that is no hex digit, which the caller checks before it combines two
// digits.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int code = data[0] & 0xF;
    std::vector<char> text(data + 1, data + size);
    // Decoding may rewrite text, so the checks below compare against this untouched copy.
    const std::vector<char> original = text;
    std::array<uint8_t, ku_keytext_room> key{};
    // Starts at a value that the failure check below rejects, so a decoder that fails without
    // setting length to 0 is caught.
    uint32_t length = 12345;
    const int n = static_cast<int>(text.size());
    // An empty vector's data() may or may not be null; passing null explicitly makes the
    // zero-length case the same on every run.
    const int res = ku_keytext_decode(code, text.empty() ? nullptr : text.data(), n, key.data(), &length);
    check(res == KU_OK || res == KU_ERROR_PARAMETER || res == KU_ERROR_PROGRAM ||
          res == KU_ERROR_BUFFER_TOLARGE);
    if (res != KU_OK) {
        check(length == 0);
        return 0;
    }
    check(length <= KU_KDMKEY_MAX);
    switch (code) {
    case KU_KDMKEY_RAW:
    case KU_KDMKEY_REVERSED:
        check(length == original.size());
        // When reversed, the first input byte lands last: with length 3, original[0] is compared
        // with key[2].
        for (uint32_t i = 0; i < length; ++i)
            check(key[code == KU_KDMKEY_RAW ? i : length - 1 - i] == static_cast<uint8_t>(original[i]));
        break;
    case KU_KDMKEY_HEX:
    case KU_KDMKEY_HEX_REVERSED:
        check(length == original.size() / 2);
        for (uint32_t i = 0; i < length; ++i) {
            const int high = hex_digit(original[2 * i]), low = hex_digit(original[2 * i + 1]);
            check(high >= 0 && low >= 0);
            // The first character is the high half: "1F" gives 1 << 4 | 15, which is 31.
            check(key[code == KU_KDMKEY_HEX ? i : length - 1 - i] == (high << 4 | low));
        }
        break;
    case KU_KDMKEY_BASE64: {
        // The text was compacted in place: the same characters, blanks gone.
        std::vector<char> compact;
        std::copy_if(original.begin(), original.end(), std::back_inserter(compact),
                     [](char c) { return !blank(c); });
        // The vector keeps its old size after compaction, so only the front is compared and the
        // tail is ignored.
        check(std::equal(compact.begin(), compact.end(), text.begin()));
        check(compact.size() % 4 == 0);
        const size_t pads = std::count(compact.begin(), compact.end(), '=');
        // Four characters carry three bytes, less one for each pad: 8 characters with one '=' give
        // 8 / 4 * 3 - 1 = 5.
        check(pads <= 2 && length == compact.size() / 4 * 3 - pads);
        break;
    }
    default:
        check(false); // no other code decodes
    }
    return 0;
}
