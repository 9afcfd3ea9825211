// Content keys: decoded into the request record, handed to the board, and
// wiped before the call returns, whatever path it takes.
#include <string.h>

#include "ku_clib_keytext.h"
#include "ku_internal.h"

void (*ku_kdmkey_released_hook)(const void *storage, size_t size) = nullptr;

namespace {

constexpr uint32_t encoding_bits = 0xF;

// Everything that holds key bytes during a load.  explicit_bzero is not
// removed by the optimiser, unlike a memset of storage about to die.
struct KeyStorage {
    oxlink_kdmkey_load rec;
    uint8_t decoded[ku_keytext_room];

    KeyStorage() : decoded{} { ku_record_init(&rec); }
    ~KeyStorage()
    {
        explicit_bzero(this, sizeof *this);
        if (ku_kdmkey_released_hook != nullptr)
            ku_kdmkey_released_hook(this, sizeof *this);
    }
    KeyStorage(const KeyStorage &) = delete;
    KeyStorage &operator=(const KeyStorage &) = delete;
};

} // namespace

extern "C" int ku_kdmkey_load(ku_handle *ku, int keyid, char *value, int size, int flags)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    KeyStorage key;
    uint32_t length = 0;
    const int code = static_cast<int>(static_cast<uint32_t>(flags) & encoding_bits);
    if (int res = ku_keytext_decode(code, value, size, key.decoded, &length); res != KU_OK)
        return res;
    key.rec.keyid = static_cast<uint32_t>(keyid);
    // The board always receives plain bytes.
    key.rec.flags = (static_cast<uint32_t>(flags) & ~encoding_bits) | KU_KDMKEY_RAW;
    key.rec.size = length;
    memcpy(key.rec.value, key.decoded, length);
    return ox_driver_call(ku, OXLINK_REQ_KDMKEY_LOAD, &key.rec);
}
