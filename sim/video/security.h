// The security module of a virtual board: a store of content keys by key
// id, a read-back record that proves what arrived without returning it,
// random bytes and a fixed public key.
//
// The module keeps digests of keys, never key bytes: security.img in the
// node's directory holds per key id its length, flags and SHA-256 digest,
// the id loaded last, and the position of the seeded random stream.
//
// Read-back record (the 138 data bytes of request 124): bytes 0-3 the key
// length, 4-7 the flags as sent, 8-39 the SHA-256 digest of the key, the
// rest zero; keyid is the id loaded last.  KU_ERROR_NOTREADY before any key.
//
// Threads: called under the node's lock.  Statuses: the cmd_reply values;
// with no module fitted every request gives KU_ERROR_NOTSUPPORTED.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "belmar2/mapped_file.h"
#include "driver/settings.h"
#include "video/sha256.h"

namespace zorsim::video {

// Key ids the store holds at once.
inline constexpr uint32_t key_slots = 16;

class Security {
public:
    static std::unique_ptr<Security> open(const std::string &dir, std::string *error);
    // Applies security, security.seed, security.random_fail and serial.
    void reconfigure(const Settings &conf);

    int load(std::span<std::byte> record);
    int readback(std::span<std::byte> record);
    int random(std::span<std::byte> record);
    int public_key(std::span<std::byte> record);

private:
    struct Slot {
        uint32_t used, keyid, size, flags;
        Digest digest;
    };
    struct State {
        uint32_t magic, layout;
        uint32_t loaded; // slot index + 1 of the key loaded last, 0 for none
        uint32_t seeded;
        uint64_t seed, drawn; // the seeded stream: its seed and the words drawn from it
        Slot slot[key_slots];
    };
    State &state() { return *reinterpret_cast<State *>(file_.data()); }
    uint64_t next_word();

    belmar2::MappedFile file_;
    bool fitted_ = true;
    uint32_t serial_ = 0;
    uint64_t random_fail_ = 0; // the random request of this open that fails, 0 for none
    uint64_t random_calls_ = 0;
};

std::string check_security_settings(const Settings &conf);
bool is_security_key(std::string_view key);

} // namespace zorsim::video
