// zorctl's jack, key, random and pubkey verbs against a virtual board:
// what they show is what the board holds, and a key given in a file
// arrives as the bytes the file means.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/sim_dir.h"
#include "video/sha256.h"
#include "zorctl_run.h"

namespace {

using nlohmann::json;
using zorctl_test::Outcome;
using zorctl_test::run;

// Splits output into lines without their newlines. A closing newline adds no empty line, so the
// size is the number of lines printed.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Writes the digest as zorctl prints it: two lower case digits a byte, leading zero kept, so 0x0a
// becomes 0a. The buffer holds the two digits and the terminator.
std::string hex_of(const zorsim::video::Digest &d)
{
    std::string out;
    for (uint8_t b : d) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Fixture for the jack, key, random and pubkey verbs. add_board() must come before write_file()
// and before zorctl is run, since both need node belmar to be there.
class ZorctlJacksAndKeys : public testing::Test {
protected:
    void add_board(zorsim::testing::KeyValues settings = {})
    {
        settings.insert(settings.begin(), {"video", "on"});
        sim.add_node("belmar", 0, settings);
    }
    // Puts the file beside the node's directory. The path passes through that directory, so the
    // node has to exist when the path is used. The stream is a temporary that closes at the end of
    // its statement, so the bytes are written before the path is returned.
    std::string write_file(const std::string &name, const std::string &bytes)
    {
        const std::string path = sim.node_dir("belmar", 0) + "/../" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    zorsim::testing::SimDir sim;
};

TEST_F(ZorctlJacksAndKeys, JackListShowsNumberNameChannelAndDirection)
{
    add_board();
    Outcome o = run({"jack", "list"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Jack  Name             Channel        Direction\n"
                     "0     sdi-out-a        out            output\n"
                     "1     sdi-in-a         in             input\n"
                     "2     sdi-out-b        out2           output\n"
                     "3     sdi-in-b         in2            input\n");
    o = run({"--json", "jack", "list"});
    ASSERT_EQ(o.status, 0) << o.err;
    const json doc = json::parse(o.out);
    ASSERT_EQ(doc["jacks"].size(), 4u);
    EXPECT_EQ(doc["jacks"][3]["name"], "sdi-in-b");
    EXPECT_EQ(doc["jacks"][3]["channel"], "in2");
    EXPECT_EQ(doc["jacks"][3]["direction"], "input");
}

TEST_F(ZorctlJacksAndKeys, JackOptionsBySetAndGetByNameOrNumber)
{
    add_board();
    // Set by name and read back by number: sdi-in-b is jack 3 in the list, so both forms must
    // reach the same option. 77 is 0x4d.
    Outcome o = run({"jack", "set", "sdi-in-b", "3", "77"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "jack 3 option 3: 77 (0x0000004d)\n");
    o = run({"--json", "jack", "get", "3", "3"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(json::parse(o.out)["value"], 77);
    // An unknown name fails in the lookup, ku_jack_find. A number skips the lookup, so jack 9
    // below fails later, in ku_jack_option_get.
    o = run({"jack", "get", "hdmi-out", "3"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("zorctl: ku_jack_find failed: 'KU_ERROR_JACK_INVALID")) << o.err;
    o = run({"jack", "get", "9", "3"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("zorctl: ku_jack_option_get failed:")) << o.err;
}

TEST_F(ZorctlJacksAndKeys, JackMatrixShowsWhatWasSet)
{
    add_board();
    ku_handle *ku = nullptr;
    // The values are set through the library directly, so that this test depends on zorctl for the
    // display alone.
    ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);
    ku_jack_matrixinfo m{};
    // Ten different values, so an entry shown in the wrong place would be noticed. Quarters are
    // exact in binary and print without rounding.
    for (int i = 0; i < 10; ++i)
        m.v1.matrix[i] = i * 0.25;
    m.v1.outoffset[0] = -0.5;
    ASSERT_EQ(ku_jack_matrix(ku, 1, 0, 1, 0, &m), KU_OK);
    // Cleared so that nothing from the first call goes along with the second. That one passes 2
    // instead of 1 and fills v2, which carries the matrix types where v1 carried the matrix and
    // offsets. The output below shows both, so the second call must leave the first one's values
    // in place.
    m = {};
    m.v2.matrixtype_source = 601;
    m.v2.matrixtype_dest = 709;
    ASSERT_EQ(ku_jack_matrix(ku, 1, 0, 2, 0, &m), KU_OK);
    ku_close(ku);
    Outcome o = run({"jack", "matrix", "sdi-in-a"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Jack:         1\n"
                     "Matrix types: source 601, destination 709\n"
                     "Matrix:        0.00000 0.25000 0.50000 0.75000 1.00000 1.25000 1.50000 1.75000 2.00000 "
                     "2.25000\n"
                     "In offsets:    0.00000 0.00000 0.00000 0.00000\n"
                     "Out offsets:   -0.50000 0.00000 0.00000 0.00000\n");
}

TEST_F(ZorctlJacksAndKeys, JackMemoryShowsEveryJacksShare)
{
    add_board({{"frames", "400"}});
    Outcome o = run({"--json", "jack", "memory"});
    ASSERT_EQ(o.status, 0) << o.err;
    const json doc = json::parse(o.out);
    ASSERT_EQ(doc["jacks"].size(), 4u);
    for (const json &j : doc["jacks"]) {
        // 400 frames over four jacks are 100 each. The percentage is 100 for each jack, not its
        // quarter of the whole memory.
        EXPECT_EQ(j["frames"], 100);
        EXPECT_EQ(j["percent"], 100);
    }
}

struct KeyFile {
    const char *name;
    const char *option;
    // A std::string and not a C string, because the raw key starts with a zero byte and would end
    // there.
    std::string contents;
};

TEST_F(ZorctlJacksAndKeys, KeyFromAFileArrivesAsTheBytesItMeans)
{
    add_board();
    // The key is the bytes 0 to 15. They include 0x0a and 0x0d, so a raw file must be taken as it
    // is, while the hex and base64 files have line breaks that must be skipped.
    std::vector<uint8_t> key(16);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i);
    // readback shows a SHA-256 and not the key, so the test hashes the expected bytes itself. The
    // same digest must come out for all three files, whatever their spacing, letter case or
    // encoding.
    const std::string digest = hex_of(zorsim::video::sha256(key));
    const KeyFile files[] = {
        {"key.hex", "--hex", "00010203 04050607\r\n08090a0b0C0D0E0F\n"},
        {"key.b64", "--base64", "AAECAwQFBgcI\nCQoLDA0ODw==\n"},
        {"key.raw", "--raw", std::string(key.begin(), key.end())},
    };
    for (const KeyFile &f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = write_file(f.name, f.contents);
        Outcome o = run({"key", "load", "12", f.option, path.c_str()});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "key 12 loaded\n");
        o = run({"key", "readback"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out,
                  "Key id:   12\nLength:   16 bytes\nFlags:    0x00000001\nSHA-256:  " + digest + "\n");
    }
}

TEST_F(ZorctlJacksAndKeys, KeyLoadRefusesWhatItCannotUse)
{
    add_board();
    // Digits that are not hex pass zorctl's argument checks and are refused by ku_kdmkey_load,
    // hence status 1. Naming no key file, or two, is a usage error with status 2.
    const std::string bad = write_file("bad.hex", "00zz\n");
    Outcome o = run({"key", "load", "1", "--hex", bad.c_str()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("zorctl: ku_kdmkey_load failed: 'KU_ERROR_PARAMETER")) << o.err;
    o = run({"key", "load", "1"});
    EXPECT_EQ(o.status, 2);
    o = run({"key", "load", "1", "--hex", "/nonexistent/key.hex"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "zorctl: cannot read key file '/nonexistent/key.hex'\n");
    o = run({"key", "load", "1", "--hex", bad.c_str(), "--raw", bad.c_str()});
    EXPECT_EQ(o.status, 2);
    // Run last, so one failing readback shows that none of the loads above left a key on the
    // board.
    o = run({"key", "readback"});
    EXPECT_EQ(o.status, 1) << "no key arrived";
}

TEST_F(ZorctlJacksAndKeys, RandomBytesAsHexOrRawAreTheBoardsStream)
{
    add_board({{"security.seed", "99"}});
    Outcome o = run({"random", "300"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = lines_of(o.out);
    // 32 bytes go on a line as 64 digits: 300 is 9 times 32 plus 12, so there are ten lines and
    // the last holds 24 digits.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].size(), 64u);
    EXPECT_EQ(lines[9].size(), 24u);

    // A fresh board of the same seed gives the same bytes, raw to a file.
    sim.remove_node("belmar", 0);
    add_board({{"security.seed", "99"}});
    // Called after the new board is added, because the path runs through the node's directory. The
    // empty file is there to be filled by -o.
    const std::string path = write_file("random.bin", "");
    o = run({"random", "300", "-o", path.c_str()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), 300u);
    std::string hex;
    for (const std::string &line : lines)
        hex += line;
    std::string raw_hex;
    // unsigned char matters: where char is signed, 0x80 would widen to ffffff80 and be cut to ff
    // in the three-byte buffer.
    for (unsigned char c : raw) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        raw_hex += two;
    }
    EXPECT_EQ(raw_hex, hex);
}

TEST_F(ZorctlJacksAndKeys, PublicKeyAndAMissingSecurityModule)
{
    add_board();
    Outcome o = run({"pubkey"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(lines_of(o.out).size(), 16u);
    // A second run must print the same key, so the key belongs to the board and is not made anew
    // for each call.
    EXPECT_EQ(run({"pubkey"}).out, o.out);
    // Switches the module off on the board already added; both verbs must then report that it is
    // not supported.
    sim.set("belmar", 0, "security", "off");
    for (const char *verb : {"pubkey", "random"}) {
        std::vector<const char *> args = {verb};
        // random is given a byte count, so that a missing argument cannot be what makes it fail.
        if (std::string(verb) == "random")
            args.push_back("4");
        o = run(args);
        EXPECT_EQ(o.status, 1) << verb;
        EXPECT_NE(o.err.find("KU_ERROR_NOTSUPPORTED"), std::string::npos) << o.err;
    }
}

} // namespace
