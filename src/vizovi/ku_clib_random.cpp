// The security module's answers: the record of the key loaded, random
// bytes and the board's public key.
#include <algorithm>
#include <cstring>

#include "ku_internal.h"

namespace {

// Each call here checks the handle, initialises a record, sends it with ox_driver_call and copies
// the payload to the caller. Payload sizes are fixed, so a readback is cut to the caller's size
// and a public key is cut or zero-padded. Random bytes are gathered over as many requests as the
// size needs.
constexpr int random_per_request = 128;
constexpr int readback_bytes = sizeof(oxlink_kdmkey_readback::data);
constexpr int publickey_bytes = sizeof(oxlink_publickey::data);

} // namespace

extern "C" int ku_kdmkey_readback(ku_handle *ku, int *keyid, void *data, int size)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_kdmkey_readback rec;
    ku_record_init(&rec);
    if (int res = ox_driver_call(ku, OXLINK_REQ_KDMKEY_READBACK, &rec); res != KU_OK)
        return res;
    if (keyid != nullptr)
        *keyid = static_cast<int>(rec.keyid);
    if (data != nullptr && size > 0)
        std::memcpy(data, rec.data, static_cast<size_t>(std::min(size, readback_bytes)));
    return KU_OK;
}

extern "C" int ku_random(ku_handle *ku, void *data, int size)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (data == nullptr)
        return KU_ERROR_PARAMETER;
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    auto *out = static_cast<unsigned char *>(data);
    int res = KU_OK;
    // A size of 300 takes three requests, copying 128, 128 and 44 bytes; a size of 0 or less sends
    // none and returns KU_OK. The first failure ends the loop, and the buffer past that piece
    // stays unwritten.
    for (int done = 0; done < size && res == KU_OK;) {
        oxlink_random rec;
        ku_record_init(&rec);
        res = ox_driver_call(ku, OXLINK_REQ_RANDOM, &rec);
        // A failed request's bytes are delivered too: zeros unless the
        // driver wrote some.
        const int n = std::min(size - done, random_per_request);
        std::memcpy(out + done, rec.data, static_cast<size_t>(n));
        done += n;
    }
    return res;
}

extern "C" int ku_publickey(ku_handle *ku, void *data, int size)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (data == nullptr)
        return KU_ERROR_PARAMETER;
    // Runs before the handle check, so an oversized buffer is zeroed even when the call then
    // fails; a smaller one is left untouched on failure.
    if (size > publickey_bytes) {
        std::memset(data, 0, static_cast<size_t>(size));
        size = publickey_bytes;
    }
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_publickey rec;
    ku_record_init(&rec);
    if (int res = ox_driver_call(ku, OXLINK_REQ_PUBLICKEY, &rec); res != KU_OK)
        return res;
    if (size > 0)
        std::memcpy(data, rec.data, static_cast<size_t>(size));
    return KU_OK;
}
