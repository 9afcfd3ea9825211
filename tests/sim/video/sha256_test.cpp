// The digest the security module keeps, against the standard's examples.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "video/sha256.h"

namespace {

std::string hex(const zorsim::video::Digest &d)
{
    std::string out;
    for (uint8_t b : d) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

std::string digest_of(std::string_view text)
{
    return hex(zorsim::video::sha256({reinterpret_cast<const uint8_t *>(text.data()), text.size()}));
}

TEST(Sha256, MatchesTheStandardsExamples)
{
    struct Case {
        std::string text;
        const char *digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(digest_of(c.text), c.digest) << c.text.size() << " bytes";
}

} // namespace
