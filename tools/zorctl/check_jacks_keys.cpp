// zorctl check: the jacks (read only) and the security module; a content
// key is loaded only when asked, a throw-away one wiped once sent.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "zorctl.h"

namespace zorctl::check {
namespace {

// Bounds the walk in jacks(): indices 0 to 63 are tried, so the loop ends even if ku_jack_find
// never answers KU_ERROR_JACK_INVALID.
constexpr int max_jacks = 64;
constexpr int random_bytes = 64;
constexpr int readback_bytes = 40; // length, flags and the key's SHA-256 digest
constexpr int key_id = 15;
constexpr int key_bytes = 32;

// Clears key material so that the compiler cannot drop the stores.
void wipe(void *data, size_t size)
{
    auto *p = static_cast<volatile unsigned char *>(data);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace

// Walks the jack indices from 0 until the first invalid one, so the count equals that index: if
// jacks 0 to 3 exist, index 4 ends the loop and the detail reads "4 jacks".
Result jacks(Context &c)
{
    int count = 0;
    for (; count < max_jacks; ++count) {
        char name[33] = {};
        int res = ku_jack_find(c.ku, count, name, sizeof name, nullptr);
        if (res == KU_ERROR_JACK_INVALID)
            break;
        if (res != KU_OK)
            return failure("ku_jack_find", res);
        ku_jack_info info{};
        if (res = ku_jack_status(c.ku, count, &info); res != KU_OK)
            return failure("ku_jack_status", res);
    }
    // No jacks at all is reported as not supported, which does not fail the run. It also keeps the
    // calls below, which name jack 0, from running on a board without one.
    if (count == 0)
        return failure("ku_jack_find", KU_ERROR_NOTSUPPORTED);
    int value = 0;
    if (int res = ku_jack_option_get(c.ku, 0, 0, &value); res != KU_OK)
        return failure("ku_jack_option_get", res);
    ku_jack_matrixinfo matrix{};
    if (int res = ku_jack_matrix(c.ku, 0, 1, 2, sizeof matrix, &matrix); res != KU_OK)
        return failure("ku_jack_matrix", res);
    std::vector<ku_jack_memoryinfo> records;
    int shares = 0;
    if (int res = jack_memory_shares(c.ku, records, &shares); res != KU_OK)
        return failure("ku_jack_memorysetup", res);
    return works(std::to_string(count) + " jacks");
}

Result security(Context &c)
{
    std::array<unsigned char, random_bytes> first{}, second{};
    if (int res = ku_random(c.ku, first.data(), random_bytes); res != KU_OK)
        return failure("ku_random", res);
    if (int res = ku_random(c.ku, second.data(), random_bytes); res != KU_OK)
        return failure("ku_random", res);
    // Two honest blocks of 64 random bytes match by chance once in 2^512 tries, so a match means
    // the generator repeats itself.
    if (first == second)
        return wrong("two random blocks are the same");
    std::array<unsigned char, 512> key{};
    if (int res = ku_publickey(c.ku, key.data(), static_cast<int>(key.size())); res != KU_OK)
        return failure("ku_publickey", res);
    if (std::all_of(key.begin(), key.end(), [](unsigned char b) { return b == 0; }))
        return wrong("the public key is all zeros");
    int id = 0;
    unsigned char data[readback_bytes] = {};
    const int res = ku_kdmkey_readback(c.ku, &id, data, sizeof data);
    // Must be tested before the general error branch: a board without a key is a normal state
    // here, and would otherwise count as refused and fail the run.
    if (res == KU_ERROR_NOTREADY)
        return works("no key loaded");
    if (res != KU_OK)
        return failure("ku_kdmkey_readback", res);
    return works("key " + std::to_string(id) + " loaded");
}

Result content_key(Context &c)
{
    if (!c.keys)
        return skipped("a key is loaded only with --keys");
    std::array<char, key_bytes> key{};
    std::random_device source;
    // The source yields a wider unsigned number for each call; the cast keeps its low 8 bits as
    // one key byte.
    for (char &b : key)
        b = static_cast<char>(source());
    const int res = ku_kdmkey_load(c.ku, key_id, key.data(), key_bytes, KU_KDMKEY_RAW);
    // Comes before the status is looked at, so the early return on a failed load leaves no key
    // bytes in the array either.
    wipe(key.data(), key.size());
    if (res != KU_OK)
        return failure("ku_kdmkey_load", res);
    // Starts at a value other than key_id, so a readback that succeeds without filling in the id
    // is reported as wrong.
    int id = 0;
    unsigned char data[readback_bytes] = {};
    if (int back = ku_kdmkey_readback(c.ku, &id, data, sizeof data); back != KU_OK)
        return failure("ku_kdmkey_readback", back);
    // What else the record holds is the board's; the key id is the caller's.
    if (id != key_id)
        return wrong("key " + std::to_string(key_id) + " loaded, key " + std::to_string(id) + " read back");
    return works("key " + std::to_string(key_id) + ", " + std::to_string(key_bytes) + " bytes");
}

} // namespace zorctl::check
