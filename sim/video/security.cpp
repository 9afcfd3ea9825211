/*
 * Answers four requests through the caller's record, with the lasting state mapped from
 * security.img. open() must succeed first because state() reads straight from that mapping;
 * reconfigure() then sets whether the module is fitted, the serial and the random settings. load()
 * files a key's digest in a slot and marks that slot as last loaded, which readback() reports.
 * random() fills its record from next_word(), while public_key() derives its bytes from the serial
 * alone.
 */
#include "video/security.h"

#include <cstring>
#include <random>

#include "driver/records.h"
#include "video/kept_file.h"

namespace zorsim::video {

namespace {

constexpr uint32_t security_magic = 0x59454B53; // "SKEY"
constexpr uint32_t security_layout = 1;
constexpr uint32_t plain_bytes = 1; // the low four flag bits of a key in plain bytes

constexpr std::string_view fitted_key = "security";
constexpr std::string_view seed_key = "security.seed";
constexpr std::string_view fail_key = "security.random_fail";

// One step of SplitMix64: a repeatable stream from a seed.
uint64_t splitmix(uint64_t x)
{
    // next_word() passes seed + n * this constant, so adding it once more gives the same word n as
    // a running SplitMix64 would. Only the seed and the count need keeping.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

int status(int code) { return code; }

} // namespace

std::unique_ptr<Security> Security::open(const std::string &dir, std::string *error)
{
    std::unique_ptr<Security> security(new Security);
    if (!open_kept<State>(security->file_, dir, "security.img", security_magic, security_layout, error))
        return nullptr;
    return security;
}

void Security::reconfigure(const Settings &conf)
{
    fitted_ = switch_value(conf.get_or(fitted_key, "on")).value_or(true);
    serial_ = conf.u32_or("serial", 0);
    random_fail_ = parse_unsigned(conf.get_or(fail_key, "0")).value_or(0);
    random_calls_ = 0;
    // A new seed starts its stream over; the same seed goes on where it was,
    // so bytes differ on every request, open after open.
    State &s = state();
    if (auto v = conf.get(seed_key)) {
        const uint64_t seed = parse_unsigned(*v).value_or(0);
        // Seed 7 with 40 words drawn goes on at word 40 when 7 is set again, while seed 8 starts
        // at word 0.
        if (s.seeded == 0 || s.seed != seed) {
            s.seeded = 1;
            s.seed = seed;
            s.drawn = 0;
        }
    } else {
        // The old seed and count stay in the file, but the next seed key, even an equal one,
        // starts over at word 0.
        s.seeded = 0;
    }
}

int Security::load(std::span<std::byte> record)
{
    if (!fitted_)
        return KU_ERROR_NOTSUPPORTED;
    oxlink_kdmkey_load r;
    std::memcpy(&r, record.data(), sizeof r);
    int res = KU_OK;
    // The size bound must hold before sha256() reads r.size bytes of r.value. Flags 0x21 pass, as
    // only the low four bits must equal 1.
    if (r.size > KU_KDMKEY_MAX || (r.flags & 0xF) != plain_bytes) {
        res = KU_ERROR_PARAMETER;
    } else {
        State &s = state();
        Slot *slot = nullptr;
        for (Slot &candidate : s.slot)
            if (candidate.used != 0 && candidate.keyid == r.keyid)
                slot = &candidate;
        // Runs after the search by id, so a known id replaces its own slot and a new id takes the
        // first free one.
        for (Slot &candidate : s.slot)
            if (slot == nullptr && candidate.used == 0)
                slot = &candidate;
        if (slot == nullptr) {
            res = KU_ERROR_RESOURCENOTAVAILABLE;
        } else {
            *slot = Slot{1, r.keyid, r.size, r.flags, sha256({r.value, r.size})};
            s.loaded = static_cast<uint32_t>(slot - s.slot) + 1;
        }
    }
    // The driver's copy of the key is gone once it is answered, and the
    // key does not travel back in the reply.
    explicit_bzero(&r, sizeof r);
    explicit_bzero(record.data() + offsetof(oxlink_kdmkey_load, value), sizeof r.value);
    return res;
}

int Security::readback(std::span<std::byte> record)
{
    if (!fitted_)
        return KU_ERROR_NOTSUPPORTED;
    return copy_in_out<oxlink_kdmkey_readback>(record.data(), [&](oxlink_kdmkey_readback &r) {
        const State &s = state();
        // The index comes from the kept file, so the upper bound keeps the access below inside
        // s.slot.
        if (s.loaded == 0 || s.loaded > key_slots)
            return status(KU_ERROR_NOTREADY);
        const Slot &slot = s.slot[s.loaded - 1];
        r.keyid = slot.keyid;
        std::memset(r.data, 0, sizeof r.data);
        std::memcpy(r.data, &slot.size, 4);
        std::memcpy(r.data + 4, &slot.flags, 4);
        std::memcpy(r.data + 8, slot.digest.data(), slot.digest.size());
        return status(KU_OK);
    });
}

uint64_t Security::next_word()
{
    State &s = state();
    if (s.seeded != 0)
        return splitmix(s.seed + 0x9E3779B97F4A7C15ULL * s.drawn++);
    static thread_local std::random_device host;
    return uint64_t{host()} << 32 | host();
}

int Security::random(std::span<std::byte> record)
{
    if (!fitted_)
        return KU_ERROR_NOTSUPPORTED;
    // With random_fail_ at 3, calls 1 and 2 go on, call 3 fails and later ones go on again. The
    // failing call draws no words, so the seeded stream does not move.
    if (random_fail_ != 0 && ++random_calls_ == random_fail_)
        return KU_ERROR_NOTAVAILABLE;
    return copy_in_out<oxlink_random>(record.data(), [&](oxlink_random &r) {
        for (size_t i = 0; i < sizeof r.data; i += 8) {
            const uint64_t word = next_word();
            std::memcpy(r.data + i, &word, 8);
        }
        return status(KU_OK);
    });
}

int Security::public_key(std::span<std::byte> record)
{
    if (!fitted_)
        return KU_ERROR_NOTSUPPORTED;
    return copy_in_out<oxlink_publickey>(record.data(), [&](oxlink_publickey &r) {
        // Fixed per board: a chain of digests of its serial number.
        for (uint32_t block = 0; block < sizeof r.data / 32; ++block) {
            // Each block hashes its own number, not the digest before it, so equal serials give
            // equal keys.
            const uint32_t input[3] = {0x4B425550, serial_, block}; // "PUBK"
            const Digest d = sha256({reinterpret_cast<const uint8_t *>(input), sizeof input});
            std::memcpy(r.data + 32 * block, d.data(), d.size());
        }
        return status(KU_OK);
    });
}

std::string check_security_settings(const Settings &conf)
{
    if (auto v = conf.get(fitted_key); v && !switch_value(*v))
        return std::string(fitted_key) + ": '" + std::string(*v) + "' is neither on nor off";
    // Parses as reconfigure() does, so a value that passes here does not meet the fallback there.
    for (std::string_view key : {seed_key, fail_key})
        if (auto v = conf.get(key); v && !parse_unsigned(*v))
            return std::string(key) + ": '" + std::string(*v) + "' is not a number";
    return {};
}

bool is_security_key(std::string_view key) { return key == fitted_key || key == seed_key || key == fail_key; }

} // namespace zorsim::video
