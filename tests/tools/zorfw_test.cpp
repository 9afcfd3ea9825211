/*
 * Runs zorfw's main function inside the test process and checks its exit status, its printed text
 * and the files it writes. Small helpers make the images, which entry_bytes and concat turn into
 * containers that a scratch folder holds for the tool. Every command goes through the zorfw
 * helper, which captures both standard streams and returns them with the status. One suite works
 * on the built-in firmware images instead, dumped once and shared by its tests.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "../support/test_names.h"
#include "../zorbootstrap/updater_support.h"
#include "builtin_images.h"
#include "session_internal.h"
#include "zorfw.h"

using zor::test::Bytes;
using zor::test::concat;
using zor::test::entry_bytes;
using zor::test::ScratchDir;
using zor::test::StreamCapture;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// zorfw_main has to return for this to work, since an exit would end the whole test program. argv
// only points into the strings of args, so args must not change once the pointers are taken.
Result zorfw(std::vector<std::string> args)
{
    args.insert(args.begin(), "zorfw");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    StreamCapture err(stderr);
    StreamCapture out(stdout);
    int status = zorfwtool::zorfw_main(static_cast<int>(args.size()), argv.data());
    // Both takes run before the captures are destroyed and put the real streams back.
    return {status, out.take(), err.take()};
}

Bytes be16(size_t v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }

// A small .bit file: header fields a to d, then e with the data length.
Bytes bit_image(const std::string &part, const Bytes &data)
{
    Bytes out = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    // Writes a key, a two-byte length with the high byte first, the text and a closing zero that
    // the length counts. The part 7vx690tffg1926 has 14 characters, so its length field is 00 0F.
    auto field = [&](char key, const std::string &text) {
        out.push_back(static_cast<unsigned char>(key));
        Bytes length = be16(text.size() + 1);
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    };
    field('a', "top;UserID=0XFFFFFFFF");
    field('b', part);
    field('c', "2016/09/05");
    field('d', "14:05:31");
    // Field e differs from the others: its length takes four bytes, high byte first, and the data
    // follows without a closing zero. For the 16 bytes of config the length is 00 00 00 10.
    out.push_back('e');
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(data.size() >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Bytes 8 to 11, AA 99 55 66, are the sync word, which a case below spoils at index 9. The cases
// also count on the size of 16.
const Bytes config = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xBB,
                      0xAA, 0x99, 0x55, 0x66, 0x20, 0x00, 0x00, 0x00};

// Makes a four-byte header (signature, a zero, the byte count with the low byte first), then six
// bytes per entry. count_off_by changes the announced count but not the data: eeprom(3) announces
// 18 bytes, and eeprom(3, 0x5A, 6) announces 24 while still holding 18.
Bytes eeprom(size_t entries, unsigned char signature = 0x5A, int count_off_by = 0)
{
    size_t count = entries * 6 + static_cast<size_t>(count_off_by);
    Bytes out = {signature, 0x00, static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8)};
    out.resize(4 + entries * 6, 0x11);
    return out;
}

Bytes image_of(const unsigned char *start, const unsigned char *end) { return Bytes(start, end); }

struct VerifyCase {
    const char *what;
    Bytes container;
    int status;
    std::vector<std::string> findings;
};

// Names the case in test listings.
void PrintTo(const VerifyCase &c, std::ostream *os) { *os << c.what; }

std::vector<VerifyCase> verify_cases()
{
    Bytes cpld(16 * 20, 0x42);
    // The arguments of entry_bytes are board type, chip, version, image type and image, then
    // optionally a checksum to store in place of the matching one. Chips 0, 7 and 9 get CPLD
    // images in whole 16-byte rows, chip 1 a bitstream, chips 2 and 8 EEPROM images.
    Bytes good =
        concat({entry_bytes(28, 0, 0x00020808, 0, cpld),
                entry_bytes(28, 1, 0x01020616, 0, bit_image("7vx690tffg1926", config)),
                entry_bytes(28, 2, 0x01010403, 0, eeprom(3)), entry_bytes(28, 7, 1, 0, cpld),
                entry_bytes(28, 8, 0x01020200, 0, eeprom(11)), entry_bytes(28, 9, 0x00010209, 0, cpld)});
    // One byte short, so the size in the last entry's header reaches past the end of the file.
    Bytes cut = good;
    cut.pop_back();
    Bytes wrong_magic = entry_bytes(28, 0, 0, 0, cpld);
    // Byte 3 is the top byte of the magic, which is stored low byte first, hence the 0xDFA7801C in
    // the expected text.
    wrong_magic[3] = 0xDF;
    Bytes no_sync = config;
    no_sync[9] = 0x98;
    Bytes bitstream = bit_image("7vx690tffg1926", config);
    Bytes long_length = bitstream;
    // The byte just before the data is the lowest of field e's four length bytes, so the announced
    // 16 becomes 17 while the data stays as it was.
    long_length[long_length.size() - config.size() - 1] += 1;
    // The last row spoils checksum, signature and count together, to show that checking goes on
    // after the first finding. Its three entries make 18 bytes, and the offset of 1 announces 19.
    return {
        {"a container of every kind of chip", good, 0, {}},
        {"a changed byte", concat({entry_bytes(28, 0, 0, 0, cpld, 0x1234)}), 1, {"checksum 0x00001234"}},
        {"an empty file with no entries", {}, 1, {"empty file"}},
        {"a header cut short", concat({good, Bytes(10, 0)}), 1, {"10 bytes left"}},
        {"an image cut short", cut, 1, {"runs past the end"}},
        {"a wrong magic", concat({good, wrong_magic}), 1, {"no entry header (magic 0xDFA7801C)"}},
        {"a bitstream for another part",
         entry_bytes(28, 1, 0, 0, bit_image("7k325tffg900", config)),
         1,
         {"bitstream for part 7k325tffg900, not 7vx690t"}},
        {"a bitstream without sync word",
         entry_bytes(28, 1, 0, 0, bit_image("7vx690t", no_sync)),
         1,
         {"no sync word"}},
        {"a bitstream without header", entry_bytes(28, 1, 0, 0, config), 1, {"not a .bit file"}},
        {"a bitstream whose length field is off",
         entry_bytes(28, 1, 0, 0, long_length),
         1,
         {"announces 17 bytes"}},
        {"a CPLD image of part rows",
         entry_bytes(28, 9, 0, 0, Bytes(100, 0)),
         1,
         {"not a whole number of 16-byte rows"}},
        {"an empty CPLD image", entry_bytes(28, 0, 0, 0, {}), 1, {"empty CPLD image"}},
        {"an EEPROM image without signature",
         entry_bytes(28, 2, 0, 0, eeprom(3, 0x5B)),
         1,
         {"not the signature 0x5A"}},
        {"an EEPROM image with a wrong count",
         entry_bytes(28, 8, 0, 0, eeprom(3, 0x5A, 6)),
         1,
         {"byte count 24 does not match the 18 bytes"}},
        {"a chip the updater never programs",
         entry_bytes(28, 5, 0, 0, cpld),
         1,
         {"chip 5 is not programmed"}},
        {"a chip the board lacks", entry_bytes(28, 12, 0, 0, cpld), 1, {"has no chip 12"}},
        {"a chip id out of range", entry_bytes(28, 40, 0, 0, cpld), 1, {"chip id 40 is out of range"}},
        {"an SVF image", entry_bytes(28, 0, 0, 1, cpld), 1, {"SVF image"}},
        {"another board type", entry_bytes(30, 0, 0, 0, cpld), 1, {"board type 30 (Unknown card)"}},
        {"every finding of one entry",
         entry_bytes(28, 2, 0, 0, eeprom(3, 0x00, 1), 7),
         1,
         {"checksum 0x00000007", "not the signature", "byte count 19"}},
    };
}

class Verify : public testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, AcceptsOnlyWellFormedPlausibleEntriesAndNamesEachFinding)
{
    const VerifyCase &c = GetParam();
    ScratchDir dir;
    std::string path = dir.file("c.bin");
    zor::test::write_bytes(path, c.container);
    Result r = zorfw({"verify", path});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Both streams are searched as one text, so a finding may be printed on either.
    for (const std::string &finding : c.findings)
        EXPECT_NE((r.out + r.err).find(finding), std::string::npos) << finding << "\n" << r.out << r.err;
    if (c.status == 0) {
        EXPECT_NE(r.out.find("fit to flash"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, Verify, testing::ValuesIn(verify_cases()),
                         zor::test_names::NamedByWhat());

TEST(List, ShowsEveryEntryWithItsChecksumVerdict)
{
    ScratchDir dir;
    std::string path = dir.file("c.bin");
    Bytes cpld(32, 1);
    zor::test::write_bytes(
        path, concat({entry_bytes(28, 0, 0x00020808, 0, cpld), entry_bytes(28, 9, 0xFF010209, 0, cpld, 5),
                      entry_bytes(0xFFF, 1, 0x09090909, 1, cpld)}));
    Result r = zorfw({"list", path});
    EXPECT_EQ(r.status, 0);
    // An entry is a 24-byte header and its image, so 32-byte images put the entries at 0, 56 and
    // 112. The top byte of the version word is printed last: 0xFF010209 becomes 1.2.9.255. Board
    // type 0xFFF reads as any board, and its chip gets no description. The stored checksum 5 shows
    // as bad, yet the status stays 0.
    EXPECT_EQ(r.out,
              "offset      board       chip  description         version       type        size  checksum\n"
              "0           Belmar2        0  machxo2             2.8.8.0          0          32  good\n"
              "56          Belmar2        9  sdi3g               1.2.9.255        0          32  bad\n"
              "112         any board      1  -                   9.9.9.9          1          32  good\n");
}

TEST(List, StopsAtAMalformedEntryAndFails)
{
    ScratchDir dir;
    std::string path = dir.file("c.bin");
    // The first entry takes 24 + 16 = 40 bytes, and the 5 bytes after it are too few for another
    // header.
    zor::test::write_bytes(path, concat({entry_bytes(28, 0, 0, 0, Bytes(16, 1)), Bytes(5, 0)}));
    Result r = zorfw({"list", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("offset 40: 5 bytes left"), std::string::npos) << r.out;
}

// The built-in images as the updater dumps them, once for the suite.
class BuiltinImages : public testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The tests share the dumped
    // container, so they must leave it unchanged and write their variants under other names.
    static void SetUpTestSuite()
    {
        dir = new ScratchDir;
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
        bs_session session(pbs);
        // Written through the library and not through zorfw, so the expected container does not
        // come from the command under test.
        ASSERT_EQ(bs_write_file(session.get(), dir->file("builtin.bin").c_str()), KU_OK);
    }
    static void TearDownTestSuite() { delete dir; }
    static std::string builtin() { return dir->file("builtin.bin"); }
    static inline ScratchDir *dir;
};

TEST_F(BuiltinImages, ExtractAndPackGiveTheSameContainerBack)
{
    struct Chip {
        const char *id;
        const char *version;
    };
    // Listed in the order of the entries in the dumped container and with their versions; both
    // have to match for the byte comparison at the end.
    const Chip chips[] = {
        {"0", "2.8.8.0"}, {"1", "2.6.22.1"}, {"2", "1.4.3.1"}, {"8", "2.2.0.1"}, {"9", "1.2.9.0"}};
    std::vector<std::string> pack = {"pack", dir->file("packed.bin"), "--board", "28"};
    for (const Chip &chip : chips) {
        std::string out = dir->file(std::string("chip") + chip.id);
        Result r = zorfw({"extract", builtin(), chip.id, out});
        ASSERT_EQ(r.status, 0) << r.err;
        // --board is given once for all files, while chip and version go ahead of the file they
        // describe.
        pack.insert(pack.end(), {"--chip", chip.id, "--version", chip.version, out});
    }
    EXPECT_EQ(zor::test::read_bytes(dir->file("chip1")),
              image_of(fw_ic1_top_2_6_22_1_bit_start, fw_ic1_top_2_6_22_1_bit_end));
    EXPECT_EQ(zor::test::read_bytes(dir->file("chip8")),
              image_of(fw_plx_2_2_0_1_bin_start, fw_plx_2_2_0_1_bin_end));

    Result packed = zorfw(pack);
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(zor::test::read_bytes(dir->file("packed.bin")), zor::test::read_bytes(builtin()));
}

TEST_F(BuiltinImages, ExtractRefusesWhatItCannotHandOutFaithfully)
{
    Bytes bytes = zor::test::read_bytes(builtin());
    std::string changed = dir->file("changed.bin");
    // Offset 30 lies past the 24-byte header, at index 6 of the image, so the header stays intact
    // and the stored checksum no longer fits.
    bytes[30] ^= 1; // the first image, chip 0
    zor::test::write_bytes(changed, bytes);
    struct Case {
        std::string file;
        const char *chip;
        int status;
        const char *why;
    };
    // A chip argument that is no id from 0 to 31 is a usage error with status 2, and the leading
    // digit of 1x does not save it. A well-formed request that cannot be met ends with 1.
    const Case cases[] = {
        {builtin(), "5", 1, "no image for chip 5"},
        {builtin(), "32", 2, "from 0 to 31"},
        {builtin(), "1x", 2, "from 0 to 31"},
        {builtin(), "-1", 2, "from 0 to 31"},
        {changed, "0", 1, "does not match its checksum"},
        {dir->file("missing.bin"), "0", 1, "cannot read"},
    };
    for (const Case &c : cases) {
        std::string out = dir->file("extracted");
        Result r = zorfw({"extract", c.file, c.chip, out});
        EXPECT_EQ(r.status, c.status) << c.chip;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // The rows share one output name, so a file left behind by one refusal would fail the
        // later rows too.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.chip;
    }
}

TEST(Pack, RefusesBadCommandLinesAndImplausibleImagesWithoutWritingAnything)
{
    ScratchDir dir;
    zor::test::write_bytes(dir.file("plx.bin"), eeprom(2));
    zor::test::write_bytes(dir.file("bad.bin"), eeprom(2, 0x00));
    zor::test::write_bytes(dir.file("empty.bin"), {});
    const std::string out = dir.file("out.bin");
    const std::string plx = dir.file("plx.bin");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *why;
    };
    // Options count for files that come after them: the first row lacks --version before its file,
    // the second --board. 256 does not fit a version part, and 4096 is one past the highest board
    // type. Rows with status 1 have a valid command line but an image that fails the checks.
    const Case cases[] = {
        {{"--board", "28", "--chip", "2", plx}, 2, "must come before"},
        {{"--chip", "2", "--version", "1.4.3.1", plx}, 2, "must come before"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3", plx}, 2, "A.B.C.D"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.256", plx}, 2, "A.B.C.D"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1.5", plx}, 2, "A.B.C.D"},
        {{"--board", "28", "--chip", "32", "--version", "1.4.3.1", plx}, 2, "0 to 31"},
        {{"--board", "4096", "--chip", "2", "--version", "1.4.3.1", plx}, 2, "0 to 4095"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", "--type", "2", plx}, 2, "image type"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", "--type", "x", plx}, 2, "image type"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", "--bogus", plx}, 2, "unknown option"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", plx, "--chip", "8"},
         2,
         "after the last file"},
        {{"--board", "28"}, 2, "no image files"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", dir.file("bad.bin")}, 1, "0x5A"},
        {{"--board", "28", "--chip", "2", "--version", "1.4.3.1", dir.file("empty.bin")}, 1, "empty file"},
        {{"--board", "28", "--chip", "5", "--version", "1.4.3.1", plx}, 1, "not programmed"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"pack", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = zorfw(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.why << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A valid one for contrast.
    Result r = zorfw({"pack", out, "--board", "28", "--chip", "2", "--version", "1.4.3.1", plx});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zor::test::read_bytes(out), entry_bytes(28, 2, 0x01010403, 0, eeprom(2)));
}

TEST(Commands, NeedTheirArguments)
{
    struct Case {
        std::vector<std::string> args;
        const char *err;
    };
    // The files named here do not have to exist, as the expected complaints are about the
    // arguments. The first row passes the program name alone.
    const Case cases[] = {
        {{}, "zorfw: no command given\nRun 'zorfw --help' for the usage.\n"},
        {{"list"}, "zorfw: FILE is required\nRun 'zorfw list --help' for the usage.\n"},
        {{"verify", "a", "b"}, "zorfw: unexpected argument 'b'\nRun 'zorfw verify --help' for the usage.\n"},
        {{"extract", "a", "1"}, "zorfw: OUT is required\nRun 'zorfw extract --help' for the usage.\n"},
        {{"pack"}, "zorfw: OUT is required\nRun 'zorfw pack --help' for the usage.\n"},
        {{"pack", "out", "--chip"}, "zorfw: --chip: needs a value\nRun 'zorfw pack --help' for the usage.\n"},
        {{"frobnicate", "a"}, "zorfw: unknown command 'frobnicate'\nRun 'zorfw --help' for the usage.\n"},
    };
    for (const Case &c : cases) {
        Result r = zorfw(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
