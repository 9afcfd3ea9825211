// Content keys, random bytes and the public key against a virtual board
// with its security module.  The board reports what arrived as a digest,
// so every key encoding is checked by the bytes the board received.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "info_board.h"
#include "ku_clib_keytext.h"
#include "video/sha256.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::closed_handle;
using zortest::InfoBoard;
using Bytes = std::vector<uint8_t>;

// Every test starts on a fresh board with its video side on and a fixed serial number. Keys go in
// through ku_kdmkey_load in one of several encodings, and readback() fetches the board's record of
// the last one, which has a digest in place of the key. Tests compare that digest with sha256 of
// the expected bytes, and use sent() to show that refused keys never left the library.
class Keys : public InfoBoard {
protected:
    void SetUp() override { open_video(); }
    void open_video(const KeyValues &more = {})
    {
        close();
        // Removing the board also drops its last key and the position of its random stream, so
        // what follows doesn't depend on earlier calls.
        sim.remove_node("belmar", 0);
        KeyValues settings = {{"video", "on"}, {"serial", "4711"}};
        // The test's own settings come after the defaults, so a serial given there counts instead
        // of 4711.
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }
    uint64_t sent(uint32_t code) const { return stats().code(code); }

    // What the board recorded of the last key: id, length, flags, digest.
    struct Record {
        int keyid = -1;
        uint32_t length = 0, flags = 0;
        zorsim::video::Digest digest{};
    };
    // The reply starts with the length in bytes 0 to 3, the flags in 4 to 7 and then the digest.
    // memcpy reads the numbers without asking for alignment. A failure is recorded with EXPECT
    // because ASSERT can't be used in a function that returns a value.
    Record readback()
    {
        std::array<uint8_t, 138> data{};
        Record r;
        EXPECT_EQ(ku_kdmkey_readback(ku, &r.keyid, data.data(), static_cast<int>(data.size())), KU_OK);
        std::memcpy(&r.length, data.data(), 4);
        std::memcpy(&r.flags, data.data() + 4, 4);
        std::memcpy(r.digest.data(), data.data() + 8, r.digest.size());
        return r;
    }
};

// The values wrap after 255, so byte 256 of a 257-byte key is 0 again.
Bytes counting(size_t n, uint8_t from = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(from + i);
    return b;
}

// Built from the range and not from a C string, because keys contain zero bytes that would end the
// text early.
std::string text_of(const Bytes &b) { return std::string(b.begin(), b.end()); }

Bytes reversed(Bytes b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

struct KeyCase {
    const char *name;
    int code;
    // The length passed to the library is that of this string, so it may hold zero bytes.
    std::string input;
    int status;
    Bytes key; // what the board receives when status is KU_OK
};

// Base64 of 86 groups of "AAAA": 258 zero bytes before the padding counts.
std::string base64_groups(size_t groups, const char *last = "AAAA")
{
    // 86 groups are 344 characters and decode to 258 bytes. With "AA==" as the last group it is 85
    // * 3 + 1 = 256, the longest key that is accepted.
    return std::string(4 * (groups - 1), 'A') + last;
}

// A key may have up to 256 bytes, and each encoding is tried at that limit and just past it. Hex
// drops an odd last digit, so "0A1" is one byte. Blanks and line ends are skipped in Base64 and
// don't count towards its length, but are an error in hex. Codes 3 and 5 are raw and hex with the
// byte order turned round.
std::vector<KeyCase> key_cases()
{
    const Bytes sixteen = counting(16);
    return {
        {"Raw", 1, text_of(sixteen), KU_OK, sixteen},
        {"Reversed", 3, text_of(sixteen), KU_OK, reversed(sixteen)},
        {"RawEmpty", 1, "", KU_OK, {}},
        {"RawOf256", 1, text_of(counting(256)), KU_OK, counting(256)},
        {"RawOf257", 1, text_of(counting(257)), KU_ERROR_PROGRAM, {}},
        {"HexUpper", 4, "0A1B", KU_OK, {0x0A, 0x1B}},
        {"HexLower", 4, "0a1b", KU_OK, {0x0A, 0x1B}},
        {"HexReversed", 5, "0A1b", KU_OK, {0x1B, 0x0A}},
        {"HexOddLength", 4, "0A1", KU_OK, {0x0A}},
        {"HexOf512", 4, std::string(512, 'f'), KU_OK, Bytes(256, 0xFF)},
        {"HexOf514", 4, std::string(514, 'f'), KU_ERROR_PROGRAM, {}},
        {"HexNotADigit", 4, "0G", KU_ERROR_PARAMETER, {}},
        {"HexBlank", 4, "0A 1B", KU_ERROR_PARAMETER, {}},
        {"Base64TwoPads", 2, "AAECAwQFBgcICQoLDA0ODw==", KU_OK, sixteen},
        {"Base64CrLf", 2, "AAECAwQF\r\nBgcI CQoL\r\n\tDA0ODw==\r\n", KU_OK, sixteen},
        {"Base64OnePad", 2, "AAECAwQ=", KU_OK, counting(5)},
        {"Base64NoPad", 2, "AAECAwQF", KU_OK, counting(6)},
        {"Base64Empty", 2, "", KU_OK, {}},
        {"Base64Of344Padded", 2, base64_groups(86, "AA=="), KU_OK, Bytes(256, 0)},
        {"Base64Of344", 2, base64_groups(86), KU_ERROR_BUFFER_TOLARGE, {}},
        {"Base64Of345", 2, base64_groups(86) + "A", KU_ERROR_PARAMETER, {}},
        {"Base64Of346", 2, base64_groups(86) + "AA", KU_ERROR_PROGRAM, {}},
        {"Base64Of344WithBlanks", 2, std::string(400, ' ') + base64_groups(86, "AA=="), KU_OK, Bytes(256, 0)},
        {"Base64OutsideAlphabet", 2, "AA*CAwQF", KU_ERROR_PARAMETER, {}},
        {"Base64PadInside", 2, "AA=CAwQF", KU_ERROR_PARAMETER, {}},
        {"Base64ThreePads", 2, "AAEC====", KU_ERROR_PARAMETER, {}},
        {"Base64PartGroup", 2, "AAECA", KU_ERROR_PARAMETER, {}},
        {"Base64UrlAlphabet", 2, "AA-_", KU_ERROR_PARAMETER, {}},
        {"CodeZero", 0, "00", KU_ERROR_PARAMETER, {}},
        {"CodeSix", 6, "00", KU_ERROR_PARAMETER, {}},
        {"CodeFifteen", 15, "00", KU_ERROR_PARAMETER, {}},
    };
}

// Deriving from Keys gives each row of the table its own fresh board, so a request count of 0
// belongs to that row alone.
class KeyEncodings : public Keys, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyEncodings, BoardReceivesPlainBytesOrNothing)
{
    const KeyCase &c = GetParam();
    // The library may rewrite the text in place and the parameter is const, so each run works on a
    // copy.
    std::string text = c.input;
    // The low four bits choose the encoding and the others are passed on. Hex goes in as 0x3504
    // and reaches the board as 0x3501, because the library has decoded it by then.
    const int flags = 0x3500 | c.code;
    ASSERT_EQ(ku_kdmkey_load(ku, 42, text.data(), static_cast<int>(text.size()), flags), c.status);
    if (c.status != KU_OK) {
        EXPECT_EQ(sent(OXLINK_REQ_KDMKEY_LOAD), 0u);
        return;
    }
    const Record r = readback();
    EXPECT_EQ(r.keyid, 42);
    EXPECT_EQ(r.length, c.key.size());
    EXPECT_EQ(r.flags, 0x3501u) << "the low four bits say plain bytes";
    EXPECT_EQ(r.digest, zorsim::video::sha256(c.key));
}

// The case names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, KeyEncodings, testing::ValuesIn(key_cases()),
                         [](const testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

// The library removes the line ends in the caller's own memory, so the text must be writable and
// is changed after the call. Here 28 characters shrink to 24.
TEST_F(Keys, Base64TextIsCompactedInTheCallersBuffer)
{
    char text[] = "AAECAwQF\r\nBgcICQoL\r\nDA0ODw==";
    ASSERT_EQ(ku_kdmkey_load(ku, 1, text, static_cast<int>(std::strlen(text)), KU_KDMKEY_BASE64), KU_OK);
    EXPECT_EQ(std::string(text, 24), "AAECAwQFBgcICQoLDA0ODw==");
}

TEST_F(Keys, RefusalsComeInTheirOrderAndSendNothing)
{
    char text[] = "00";
    ku_handle stale = closed_handle();
    EXPECT_EQ(ku_kdmkey_load(nullptr, 1, text, 2, 1), KU_ERROR_KUNULL);
    // The code 0 would be refused as well, so the magic error shows that the handle is checked
    // before the encoding.
    EXPECT_EQ(ku_kdmkey_load(&stale, 1, text, 2, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_kdmkey_load(ku, 1, text, -1, KU_KDMKEY_RAW), KU_ERROR_PROGRAM);
    // -2 and -4 are whole numbers of hex pairs and Base64 groups, so the size is refused for being
    // negative and not for leaving a partial unit.
    EXPECT_EQ(ku_kdmkey_load(ku, 1, text, -2, KU_KDMKEY_HEX), KU_ERROR_PROGRAM);
    EXPECT_EQ(ku_kdmkey_load(ku, 1, text, -4, KU_KDMKEY_BASE64), KU_ERROR_PROGRAM);
    EXPECT_EQ(ku_kdmkey_load(ku, 1, nullptr, 2, KU_KDMKEY_RAW), KU_ERROR_PARAMETER);
    EXPECT_EQ(sent(OXLINK_REQ_KDMKEY_LOAD), 0u);
}

// The storage the last load released, as the seam saw it.
std::vector<uint8_t> released;
// The hook is a lambda without captures, so it reports through variables at namespace scope. This
// one counts the releases.
int releases = 0;

// The hook shows the key storage at the moment the library gives it up. It must be all zero after
// success, after a refusal in the library and after a failure in the driver.
TEST_F(Keys, NoKeyByteSurvivesInTheLibrarysStorage)
{
    released.clear();
    releases = 0;
    ku_kdmkey_released_hook = [](const void *storage, size_t size) {
        const auto *p = static_cast<const uint8_t *>(storage);
        // The bytes are copied here because the storage can't be relied on once the hook has
        // returned.
        released.assign(p, p + size);
        ++releases;
    };
    struct Case {
        int flags;
        std::string text;
        int status;
    };
    // The last row has 62 good digits, so 31 key bytes are already decoded when the x stops it.
    // Those must be wiped too.
    const Case cases[] = {
        {KU_KDMKEY_RAW, std::string(32, '\xA5'), KU_OK},
        {KU_KDMKEY_HEX, std::string(64, 'c'), KU_OK},
        {KU_KDMKEY_BASE64, base64_groups(86), KU_ERROR_BUFFER_TOLARGE},   // decoded, then refused
        {KU_KDMKEY_HEX, std::string(62, 'c') + "x1", KU_ERROR_PARAMETER}, // decoded half-way
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        ASSERT_EQ(ku_kdmkey_load(ku, 3, text.data(), static_cast<int>(text.size()), c.flags), c.status);
        ASSERT_FALSE(released.empty());
        EXPECT_TRUE(std::all_of(released.begin(), released.end(), [](uint8_t b) { return b == 0; }));
    }
    sim.set("belmar", 0, "fail_request", "122:79");
    // The handle is opened again so that the failure just set applies to the next load.
    reopen();
    std::string text(32, '\x5C');
    EXPECT_EQ(ku_kdmkey_load(ku, 3, text.data(), 32, KU_KDMKEY_RAW), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_TRUE(std::all_of(released.begin(), released.end(), [](uint8_t b) { return b == 0; }));
    // Four loads in the table and one with the failing driver: each released its storage exactly
    // once.
    EXPECT_EQ(releases, 5);
    // The hook is global, so it is taken out again before other tests load keys.
    ku_kdmkey_released_hook = nullptr;
}

TEST_F(Keys, BoardFilesHoldDigestsButNoKeyBytes)
{
    Bytes key(32);
    // 37 is odd, so all 32 bytes differ: the first is 0xC3 and the second 0xC3 ^ 0x25 = 0xE6. A
    // run of eight found in a file is then very unlikely to be chance.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xC3 ^ (i * 37));
    std::string text = text_of(key);
    ASSERT_EQ(ku_kdmkey_load(ku, 9, text.data(), 32, KU_KDMKEY_RAW), KU_OK);
    // The handle is closed before the files are read, so they are searched after the library has
    // finished with the board.
    close();
    const auto digest = zorsim::video::sha256(key);
    bool digest_found = false;
    for (const auto &entry : std::filesystem::directory_iterator(sim.node_dir("belmar", 0))) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // No eight key bytes in a row, anywhere.
        for (size_t at = 0; at + 8 <= key.size(); ++at)
            EXPECT_EQ(bytes.find(std::string(key.begin() + at, key.begin() + at + 8)), std::string::npos)
                << entry.path();
        // The digest needs to be in one file only, so the results are joined with or.
        digest_found |= bytes.find(std::string(digest.begin(), digest.end())) != std::string::npos;
    }
    EXPECT_TRUE(digest_found) << "the board keeps what proves the key";
}

// The records go straight to the driver, because ku_kdmkey_load marks its keys as plain and would
// never send these flags. The low four bits must be 1, so 4, 0x12 and 0 fail, and the last record
// fails by its size of 257.
TEST_F(Keys, BoardRefusesKeysThatAreNotPlainOrTooLong)
{
    struct Case {
        uint32_t flags, size;
    };
    for (const Case c : {Case{4, 16}, Case{0x12, 16}, Case{0, 16}, Case{1, 257}}) {
        oxlink_kdmkey_load rec;
        std::memset(&rec, 0, sizeof rec);
        rec.base.cmd_size = sizeof rec;
        rec.base.cmd_magic = OXLINK_IDLE_MAGIC;
        rec.flags = c.flags;
        rec.size = c.size;
        EXPECT_EQ(ox_driver_call(ku, OXLINK_REQ_KDMKEY_LOAD, &rec), KU_ERROR_PARAMETER) << c.flags;
    }
    int keyid = 5;
    std::array<uint8_t, 4> data{};
    // The not-ready status shows that none of the refused records was kept as the last key.
    EXPECT_EQ(ku_kdmkey_readback(ku, &keyid, data.data(), 4), KU_ERROR_NOTREADY);
    EXPECT_EQ(keyid, 5) << "nothing written on failure";
}

// The buffer has 200 bytes but only 0 to 137 are written. Byte 137 is 0 and byte 138 still has the
// marker. Both the key id and the data pointer may be null.
TEST_F(Keys, ReadbackCopiesAtMost138Bytes)
{
    char text[] = "0011";
    ASSERT_EQ(ku_kdmkey_load(ku, 7, text, 4, KU_KDMKEY_HEX), KU_OK);
    std::array<uint8_t, 200> data;
    data.fill(0x5A);
    ASSERT_EQ(ku_kdmkey_readback(ku, nullptr, data.data(), 200), KU_OK);
    EXPECT_EQ(data[0], 2) << "the key's length";
    EXPECT_EQ(data[137], 0);
    EXPECT_EQ(data[138], 0x5A);
    EXPECT_EQ(ku_kdmkey_readback(ku, nullptr, nullptr, 200), KU_OK);
}

// A request brings up to 128 bytes, so 300 are fetched as 128, 128 and 44. The ten bytes after
// them must stay as they were.
TEST_F(Keys, RandomOf300BytesTakesThreeRequests)
{
    std::array<uint8_t, 310> data;
    data.fill(0x5A);
    ASSERT_EQ(ku_random(ku, data.data(), 300), KU_OK);
    EXPECT_EQ(sent(OXLINK_REQ_RANDOM), 3u);
    EXPECT_FALSE(std::equal(data.begin(), data.begin() + 128, data.begin() + 128))
        << "each request new bytes";
    EXPECT_TRUE(std::all_of(data.begin() + 300, data.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(ku_random(ku, data.data(), 0), KU_OK);
    EXPECT_EQ(ku_random(ku, nullptr, 10), KU_ERROR_PARAMETER);
    ku_handle stale = closed_handle();
    EXPECT_EQ(ku_random(&stale, data.data(), 10), KU_ERROR_KUMAGIC);
    // With a stale handle and no buffer the parameter error wins, so the buffer is checked before
    // the handle.
    EXPECT_EQ(ku_random(&stale, nullptr, 10), KU_ERROR_PARAMETER);
    EXPECT_EQ(sent(OXLINK_REQ_RANDOM), 3u);
}

// The seed fixes the whole stream of a board. Opening again goes on where the last draw stopped,
// and only a newly built board starts from the beginning.
TEST_F(Keys, SeededRandomRepeatsOnAFreshBoardAndGoesOnAcrossOpens)
{
    // ku is read at each call, so the same lambda draws from whichever board is open at the time.
    auto draw = [&] {
        std::array<uint8_t, 300> data{};
        EXPECT_EQ(ku_random(ku, data.data(), 300), KU_OK);
        return data;
    };
    open_video({{"security.seed", "1234"}});
    const auto first = draw();
    reopen();
    const auto second = draw();
    open_video({{"security.seed", "1234"}});
    EXPECT_EQ(draw(), first) << "a fresh board with the same seed";
    EXPECT_NE(second, first) << "the next open goes on with the stream";
    open_video({{"security.seed", "1235"}});
    EXPECT_NE(draw(), first);
}

// 400 bytes would take four requests, but the second fails and ends the call. Its block, bytes 128
// to 255, is still copied and holds zeros, while everything from 256 on is untouched.
TEST_F(Keys, FailingRandomRequestDeliversItsBytesAndStops)
{
    open_video({{"security.random_fail", "2"}});
    std::array<uint8_t, 400> data;
    data.fill(0x5A);
    EXPECT_EQ(ku_random(ku, data.data(), 400), KU_ERROR_NOTAVAILABLE);
    EXPECT_EQ(sent(OXLINK_REQ_RANDOM), 2u);
    EXPECT_TRUE(std::all_of(data.begin() + 128, data.begin() + 256, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(data.begin() + 256, data.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(ku_random(ku, data.data(), 400), KU_OK) << "only the second request of the open fails";
}

// The key has 512 bytes. A larger buffer is cleared after them, and a smaller one gets the first
// bytes.
TEST_F(Keys, PublicKeyIsFixedPerBoard)
{
    std::array<uint8_t, 600> big;
    big.fill(0x5A);
    ASSERT_EQ(ku_publickey(ku, big.data(), 600), KU_OK);
    std::array<uint8_t, 512> again{};
    ASSERT_EQ(ku_publickey(ku, again.data(), 512), KU_OK);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), big.begin()));
    EXPECT_TRUE(std::all_of(big.begin() + 512, big.end(), [](uint8_t b) { return b == 0; }));
    std::array<uint8_t, 16> head{};
    ASSERT_EQ(ku_publickey(ku, head.data(), 16), KU_OK);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), big.begin()));
    // A new board with another serial replaces the first, whose key is still in big for the
    // comparison.
    open_video({{"serial", "4712"}});
    ASSERT_EQ(ku_publickey(ku, again.data(), 512), KU_OK);
    EXPECT_FALSE(std::equal(again.begin(), again.end(), big.begin())) << "another board, another key";
    EXPECT_EQ(ku_publickey(ku, nullptr, 16), KU_ERROR_PARAMETER);
}

// All arguments here are valid, so the status can only come from the missing module. The readback
// gives this status too, and not the not-ready one of a board without a key.
TEST_F(Keys, BoardWithoutSecurityModuleRefusesEverything)
{
    open_video({{"security", "off"}});
    char text[] = "0011";
    std::array<uint8_t, 16> data{};
    EXPECT_EQ(ku_kdmkey_load(ku, 1, text, 4, KU_KDMKEY_HEX), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(ku_kdmkey_readback(ku, nullptr, data.data(), 16), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(ku_random(ku, data.data(), 16), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(ku_publickey(ku, data.data(), 16), KU_ERROR_NOTSUPPORTED);
}

} // namespace
