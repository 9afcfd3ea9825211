/*
 * Tests the image container in both directions: reading it from memory or from a file, adding
 * single entries, writing it out, and wrapping a lone image file as a session. Most tests build
 * entries with entry_bytes, damage or combine them, and pass them to load or load_file, which
 * return the result code together with an owning session. The tests then look into the session's
 * board entries and chip slots, since a refused load can still leave part of its content there.
 * One suite shares a single dump of the built-in images, while the file tests work in their own
 * scratch folders.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "../support/stream_capture.h"
#include "../support/test_names.h"
#include "kestrel.h"
#include "session_internal.h"
#include "updater_support.h"

using zor::test::Bytes;
using zor::test::concat;
using zor::test::entry_bytes;
using zor::test::ScratchDir;

namespace {

// Board type with a built-in setup, which a good load needs. It also forms the low 12 bits of the
// entry magic, 0x01C.
constexpr uint32_t belmar2 = 28;

// Byte i is seed + 7 * i, cut to 8 bits, so pattern(4, 1) gives 1, 8, 15, 22. As 7 is odd, no
// value repeats within 256 bytes, and a shifted or swapped image shows up in a comparison.
Bytes pattern(size_t size, unsigned char seed)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(seed + i * 7);
    return out;
}

// Keeps the code and the session side by side because they are independent: a refused container
// may still come with a session to inspect.
struct Loaded {
    int result;
    bs_session session;
};

// Takes the bytes by value, so they are gone once the call is over and later checks on the session
// must rest on its own copy. The pointer starts as null, which leaves the session empty if the
// callee sets nothing.
Loaded load(Bytes bytes)
{
    bs_handle *pbs = nullptr;
    int result = bs_init_data(&pbs, bytes.data(), static_cast<unsigned int>(bytes.size()));
    return {result, bs_session(pbs)};
}

Loaded load_file(const std::string &path)
{
    bs_handle *pbs = nullptr;
    int result = bs_init(&pbs, path.c_str());
    return {result, bs_session(pbs)};
}

// Lists chip ids in ascending order. A slot needs both a buffer and a size other than 0, so a
// stored image of zero bytes is left out.
std::vector<unsigned int> filled_chips(const bs_device_setup &entry)
{
    std::vector<unsigned int> out;
    for (unsigned int chipid = 0; chipid < BS_MAX_CHIPS; ++chipid)
        if (entry.data[chipid].buffer && entry.data[chipid].buffersize)
            out.push_back(chipid);
    return out;
}

// The built-in images written once for the whole suite.
class BuiltinContainer : public testing::Test {
protected:
    // Runs once before the suite's first test: load the built-in images, write them to a file,
    // then read that file back as raw bytes. Each step needs the one before it.
    static void SetUpTestSuite()
    {
        dir = new ScratchDir;
        bs_handle *pbs = nullptr;
        // A null pointer with size 0 asks for the built-in images instead of being refused as
        // missing data.
        ASSERT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
        builtin.reset(pbs);
        path = dir->file("builtin.bin");
        ASSERT_EQ(bs_write_file(builtin.get(), path.c_str()), KU_OK);
        bytes = zor::test::read_bytes(path);
    }
    static void TearDownTestSuite()
    {
        // The session is static and would otherwise live on until the program exits.
        builtin.reset();
        delete dir;
    }

    // These statics are shared by all tests of the suite, so a test that wants to alter the bytes
    // must work on a copy.
    static inline ScratchDir *dir;
    static inline bs_session builtin;
    static inline std::string path;
    static inline Bytes bytes;
};

// Round trip: the dump is loaded again, and each slot is compared with what the built-in catalogue
// function hands out for the same chip.
TEST_F(BuiltinContainer, LoadsBackIntoOneBelmar2EntryWithTheSameImages)
{
    Loaded loaded = load_file(path);
    ASSERT_EQ(loaded.result, KU_OK);
    ASSERT_EQ(loaded.session->cardcount, 1u);
    bs_device_setup &entry = loaded.session->cards[0];
    EXPECT_STREQ(entry.name, "Belmar2");
    EXPECT_EQ(entry.devtype, 28);
    EXPECT_EQ(entry.bitfile, kestrel_bitfile_data);
    EXPECT_EQ(entry.update, kestrel_update);
    // Stops the test if the chips differ, because the loop below walks this same list and would
    // silently skip a chip that is absent.
    ASSERT_EQ(filled_chips(entry), (std::vector<unsigned int>{0, 1, 2, 8, 9}));

    bs_device_setup &source = builtin->cards[0];
    for (unsigned int chipid : filled_chips(entry)) {
        SCOPED_TRACE(chipid);
        // Starting type at 9 keeps an output that was never set from passing as type 0.
        unsigned int type = 9, version = 0, size = 0;
        unsigned char *image = nullptr;
        char description[256] = {};
        ASSERT_EQ(belmar2_bitfile(&source, chipid, &type, &version, description, &image, &size), 0);
        const bs_image_slot &slot = entry.data[chipid];
        EXPECT_EQ(slot.buffersize, size);
        EXPECT_EQ(slot.version, version);
        EXPECT_EQ(slot.type, type);
        EXPECT_EQ(std::memcmp(slot.buffer, image, size), 0);
    }
}

// The first four bytes 1C 80 A7 DE read as 0xDEA7801C with the lowest byte first. The low 12 bits,
// 0x01C, are board type 28.
TEST_F(BuiltinContainer, WritesLittleEndianHeadersInChipOrder)
{
    ASSERT_GE(bytes.size(), bs_entry_header_size);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x1C, 0x80, 0xA7, 0xDE}));
    std::vector<uint32_t> chips;
    size_t offset = 0;
    // bs_container_next moves offset past the entry it returns. The loop therefore ends without an
    // error only if the last image stops exactly at the end of the data.
    while (offset < bytes.size()) {
        bs_container_entry entry;
        ASSERT_EQ(bs_container_next(bytes.data(), bytes.size(), &offset, &entry), KU_OK);
        EXPECT_EQ(entry.header.magic, 0xDEA7801Cu);
        chips.push_back(entry.header.chipid);
    }
    EXPECT_EQ(chips, (std::vector<uint32_t>{0, 1, 2, 8, 9}));
}

TEST_F(BuiltinContainer, RefusesAChangedByteInTheBitstream)
{
    Bytes changed = bytes;
    size_t offset = 0;
    bs_container_entry entry;
    // Called once to step over the first entry, so that offset is then the start of the second
    // entry's header.
    ASSERT_EQ(bs_container_next(changed.data(), changed.size(), &offset, &entry), KU_OK);
    // The last byte of the second entry, the bitstream.
    changed[offset + bs_entry_header_size + 28734918 - 1] ^= 0x80;
    EXPECT_EQ(load(std::move(changed)).result, KU_ERROR_CHECKWORD);
}

// Changes one bit at a time in each of the 48 + 17 + 32 = 97 data bytes, once the lowest and once
// the highest, which makes 194 loads. Header bytes are left alone, as a change there can give
// other result codes.
TEST(ContainerChecksum, RefusesEveryOneChangedDataByteOfEveryEntry)
{
    const Bytes good =
        concat({entry_bytes(belmar2, 0, 1, 0, pattern(48, 1)), entry_bytes(belmar2, 2, 2, 0, pattern(17, 2)),
                entry_bytes(belmar2, 9, 3, 0, pattern(32, 3))});
    // Shows that the undamaged container loads, so the failures below come from the changed bit
    // alone.
    ASSERT_EQ(load(good).result, KU_OK);
    size_t offset = 0;
    while (offset < good.size()) {
        Bytes copy = good;
        bs_container_entry entry;
        ASSERT_EQ(bs_container_next(copy.data(), copy.size(), &offset, &entry), KU_OK);
        for (size_t i = 0; i < entry.header.datasize; ++i) {
            for (unsigned char flip : {0x01, 0x80}) {
                Bytes changed = good;
                // entry.offset counts from the start of the container to the entry's header. Being
                // an index and not a pointer, it is valid for this fresh copy too.
                changed[entry.offset + bs_entry_header_size + i] ^= flip;
                EXPECT_EQ(load(std::move(changed)).result, KU_ERROR_CHECKWORD)
                    << "chip " << entry.header.chipid << " byte " << i;
            }
        }
    }
}

// Wipes the caller's bytes after loading. The slot must still hold its image and lie within the
// session's data block.
TEST_F(BuiltinContainer, SlotsPointIntoTheSessionsOwnCopy)
{
    Bytes source = bytes;
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_init_data(&pbs, source.data(), static_cast<unsigned int>(source.size())), KU_OK);
    bs_session session(pbs);
    std::fill(source.begin(), source.end(), 0);
    const bs_image_slot &slot = session->cards[0].data[2];
    const auto *copy = reinterpret_cast<const unsigned char *>(session->data);
    EXPECT_GE(slot.buffer, copy);
    // The end may equal the end of the copy, because an image can be the last thing in the
    // container.
    EXPECT_LE(slot.buffer + slot.buffersize, copy + bytes.size());
    // A slot that pointed into the wiped source would read 0 here.
    EXPECT_EQ(slot.buffer[0], 0x5A);
}

// cardcount and filled describe what is left in the session after the load, for refused containers
// as well.
struct LoadCase {
    const char *what;
    Bytes bytes;
    int result;
    unsigned int cardcount;
    std::vector<unsigned int> filled; // of entry 0
};

// Names the case in test listings.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.what; }

std::vector<LoadCase> load_cases()
{
    Bytes image = pattern(64, 3);
    Bytes good = entry_bytes(belmar2, 1, 0x01020616, 0, image);
    Bytes wrong_magic = good;
    wrong_magic[2] = 0xA6; // magic 0xDEA6801C
    // The good entry is followed by 23 bytes, too few for another header. The first entry must
    // survive although the load as a whole fails.
    Bytes truncated_header = concat({good, Bytes(23, 0)});
    // Dropping the last byte leaves 63 bytes of data behind a header that announces 64.
    Bytes overrun = entry_bytes(belmar2, 2, 0, 0, image);
    overrun.pop_back();
    // The rows fix the order of the checks for one entry: magic, chip id, checksum, board type. An
    // entry with chip id 40, a bad checksum and the unknown type 30 thus reports the chip id. They
    // also fix what remains: a wrong magic adds no board, a chip id above 31 leaves a board
    // without images, and a bad checksum or an unknown board type leaves the slot filled. After a
    // refusal, later entries are not read.
    return {
        {"a first header with a wrong magic", wrong_magic, KU_ERROR_FILEREAD, 0, {}},
        {"a chip id above 31", entry_bytes(belmar2, 32, 0, 0, image), KU_ERROR_PROGRAM, 1, {}},
        {"a checksum that does not match",
         entry_bytes(belmar2, 1, 0, 0, image, 0x12345678),
         KU_ERROR_CHECKWORD,
         1,
         {1}},
        {"a board type without built-in setup",
         entry_bytes(30, 1, 0, 0, image),
         KU_ERROR_NOTIMPLEMENTED,
         1,
         {1}},
        {"a chip id above 31 beats a bad checksum and board type",
         entry_bytes(30, 40, 0, 0, image, 1),
         KU_ERROR_PROGRAM,
         1,
         {}},
        {"a bad checksum beats an unknown board type",
         entry_bytes(30, 1, 0, 0, image, 1),
         KU_ERROR_CHECKWORD,
         1,
         {1}},
        {"loading stops at the first refused entry",
         concat({entry_bytes(belmar2, 1, 0, 0, image, 1), entry_bytes(belmar2, 2, 0, 0, image)}),
         KU_ERROR_CHECKWORD,
         1,
         {1}},
        {"a second good entry after a wrong magic is never reached",
         concat({good, wrong_magic, entry_bytes(belmar2, 2, 0, 0, image)}),
         KU_ERROR_FILEREAD,
         1,
         {1}},
        {"a header cut off by the end of the data", truncated_header, KU_ERROR_FILEREAD, 1, {1}},
        {"an image that runs past the end of the data", concat({good, overrun}), KU_ERROR_FILEREAD, 1, {1}},
        {"an empty image with checksum 0",
         concat({good, entry_bytes(belmar2, 3, 0, 0, {}, 0)}),
         KU_OK,
         1,
         {1}},
    };
}

class ContainerLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(ContainerLoad, GivesTheResultAndKeepsWhatWasStored)
{
    const LoadCase &c = GetParam();
    Loaded loaded = load(c.bytes);
    EXPECT_EQ(loaded.result, c.result);
    // Loading from memory hands back a session even when the content is refused, unlike a file
    // that cannot be read.
    ASSERT_NE(loaded.session, nullptr);
    EXPECT_EQ(loaded.session->cardcount, c.cardcount);
    EXPECT_EQ(filled_chips(loaded.session->cards[0]), c.filled);
}

INSTANTIATE_TEST_SUITE_P(Entries, ContainerLoad, testing::ValuesIn(load_cases()),
                         zor::test_names::NamedByWhat());

// Chip 9 comes twice with another chip in between. The second one must win completely, with
// version 2 and 48 bytes instead of 32, and no second board entry may appear.
TEST(ContainerEntries, ALaterEntryForTheSameChipReplacesTheEarlierOne)
{
    Bytes first = pattern(32, 1), second = pattern(48, 2);
    Loaded loaded = load(concat({entry_bytes(belmar2, 9, 1, 0, first), entry_bytes(belmar2, 2, 5, 0, first),
                                 entry_bytes(belmar2, 9, 2, 0, second)}));
    ASSERT_EQ(loaded.result, KU_OK);
    ASSERT_EQ(loaded.session->cardcount, 1u);
    const bs_image_slot &slot = loaded.session->cards[0].data[9];
    EXPECT_EQ(slot.version, 2u);
    ASSERT_EQ(slot.buffersize, second.size());
    EXPECT_EQ(Bytes(slot.buffer, slot.buffer + slot.buffersize), second);
}

// The CRC-32 of no bytes is 0, so this entry passes the checksum. Its slot gets a pointer but size
// 0, and the chip count goes by the size.
TEST(ContainerEntries, AnEmptyImageIsKeptButNotCountedAsAChip)
{
    Loaded loaded = load(entry_bytes(belmar2, 4, 0, 0, {}, 0));
    ASSERT_EQ(loaded.result, KU_OK);
    EXPECT_NE(loaded.session->cards[0].data[4].buffer, nullptr);
    EXPECT_EQ(bs_get_supported_chip_count(loaded.session.get(), 0), 0u);
}

// bs_add_bitfile receives only a header and takes the image from the memory right behind it. It
// keeps that address instead of copying, so the caller's block must stay alive as long as the slot
// is used.
TEST(AddedEntries, PointAtTheBytesAfterTheCallersHeader)
{
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    EXPECT_EQ(bs_add_bitfile(session.get(), nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_add_bitfile(nullptr, nullptr), KU_ERROR_PARAMETER);

    Bytes image = pattern(40, 9);
    // Only the low 12 bits of the magic count here.
    struct {
        // The byte array must follow the header without a gap. It has no alignment needs of its
        // own, so the compiler adds no padding in between.
        bs_file_entry header;
        unsigned char data[40];
    } block{{0x0000001C, 5, 7, 0, crc32(image.data(), image.size()), 40}, {}};
    std::memcpy(block.data, image.data(), image.size());
    ASSERT_EQ(bs_add_bitfile(session.get(), &block.header), KU_OK);
    EXPECT_STREQ(session->cards[0].name, "Belmar2");
    EXPECT_EQ(session->cards[0].data[5].buffer, block.data);

    // Flipping one checksum bit makes the unchanged image fail. The board is already registered,
    // so the count stays at 1.
    block.header.chipid = 6;
    block.header.checksum ^= 1;
    EXPECT_EQ(bs_add_bitfile(session.get(), &block.header), KU_ERROR_CHECKWORD);
    EXPECT_EQ(session->cardcount, 1u);
}

// Types 20 to 35 fill the 16 places. Those without a built-in setup return KU_ERROR_NOTIMPLEMENTED
// but still take a place, so type 36 is the first to find none left.
TEST(AddedEntries, RefuseASeventeenthBoardTypeWithoutWritingPastTheRegistry)
{
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    // Remembered so that the test can show the refused type did not overwrite this field of the
    // session.
    char *data = session->data;
    struct {
        bs_file_entry header;
        unsigned char data[1];
    } block{{0, 0, 0, 0, 0, 0}, {}};
    for (uint32_t devtype = 20; devtype < 36; ++devtype) {
        block.header.magic = bs_entry_magic(devtype);
        int expected = devtype == 28 ? KU_OK : KU_ERROR_NOTIMPLEMENTED;
        EXPECT_EQ(bs_add_bitfile(session.get(), &block.header), expected) << devtype;
    }
    ASSERT_EQ(session->cardcount, 16u);
    block.header.magic = bs_entry_magic(36);
    EXPECT_EQ(bs_add_bitfile(session.get(), &block.header), KU_ERROR_PARAMETER);
    EXPECT_EQ(session->cardcount, 16u);
    EXPECT_EQ(session->data, data);
    // A known board type still finds its entry.
    block.header.magic = bs_entry_magic(28);
    // With the table full, a type that is already registered must still accept an image for a new
    // chip.
    block.header.chipid = 3;
    EXPECT_EQ(bs_add_bitfile(session.get(), &block.header), KU_OK);
}

class ContainerFile : public testing::Test {
protected:
    Loaded load_named(const std::string &name) { return load_file(dir.file(name)); }
    ScratchDir dir;
};

// A file that yields no data gives no session at all. An empty file has its own code,
// KU_ERROR_FILESEEK, while a missing file and a folder both report KU_ERROR_FILEREAD.
TEST_F(ContainerFile, RefusesMissingEmptyAndUnreadableFilesWithoutASession)
{
    zor::test::write_bytes(dir.file("empty.bin"), {});
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char *name;
        int result;
    };
    for (Case c : {Case{"missing.bin", KU_ERROR_FILEREAD}, Case{"empty.bin", KU_ERROR_FILESEEK},
                   Case{"folder", KU_ERROR_FILEREAD}}) {
        Loaded loaded = load_named(c.name);
        EXPECT_EQ(loaded.result, c.result) << c.name;
        EXPECT_EQ(loaded.session, nullptr) << c.name;
    }
    // Without a place to store the session, the call is refused as a parameter error, not with the
    // code for the empty file.
    EXPECT_EQ(bs_init(nullptr, dir.file("empty.bin").c_str()), KU_ERROR_PARAMETER);
}

// Cut to 32 bits, a size of 2^32 becomes 0 and 2^32 + 100 becomes 100. The first would look like
// an empty file and the second like a small one, so the full size has to be checked.
TEST_F(ContainerFile, RefusesAFileWhoseSizeDoesNotFitThirtyTwoBits)
{
    // Sparse files: nothing of them is read.
    for (off_t size : {off_t{1} << 32, (off_t{1} << 32) + 100}) {
        std::string path = dir.file("huge.bin");
        // Both rounds use the same name, so O_TRUNC clears what the first one left.
        int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sized)
            GTEST_SKIP() << "no sparse files here";
        Loaded loaded = load_file(path);
        EXPECT_EQ(loaded.result, KU_ERROR_FILEREAD) << size;
        EXPECT_EQ(loaded.session, nullptr);
    }
}

int failing_catalogue(bs_device_setup *, unsigned int chipid, unsigned int *ptype, unsigned int *pversion,
                      char *, unsigned char **pbuffer, unsigned int *pbuffersize)
{
    // Static because the caller receives a pointer to it and reads the bytes after this function
    // has returned.
    static unsigned char image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (chipid == 2)
        return KU_ERROR_FLASH_VERIFY;
    if (chipid == 1)
        return -1;
    *ptype = 0;
    *pversion = chipid;
    *pbuffer = image;
    *pbuffersize = sizeof(image);
    return 0;
}

// Chip 0 delivers an image, chip 1 is skipped and chip 2 fails, so the error comes when an image
// has already been handed out. The old file must keep its ten bytes and no second file may remain
// in the folder.
TEST_F(ContainerFile, AFailedDumpLeavesTheNamedFileAsItWas)
{
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    session->cardcount = 1;
    session->cards[0].devtype = 24; // three chips
    session->cards[0].bitfile = failing_catalogue;

    std::string path = dir.file("out.bin");
    Bytes previous = pattern(10, 0);
    zor::test::write_bytes(path, previous);
    EXPECT_EQ(bs_write_file(session.get(), path.c_str()), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(zor::test::read_bytes(path), previous);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.bin"});

    EXPECT_EQ(bs_write_file(session.get(), dir.file("no/such/folder.bin").c_str()), KU_ERROR_FILEWRITE);
}

// Of the three boards only the last adds to the file: the first has no chips and the second has no
// catalogue function. Neither counts as an error.
TEST_F(ContainerFile, WritesOnlyBoardTypesWithChipsAndChipsWithImages)
{
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    session->cardcount = 3;
    session->cards[0].devtype = 0xFFF; // no chips
    session->cards[0].bitfile = failing_catalogue;
    session->cards[1].devtype = 31; // no catalogue
    session->cards[2].devtype = 26;
    // Sends chip 1 on as chip 0, since failing_catalogue has no image for 1, and answers chip 2
    // itself to avoid the error. Both written entries therefore carry version 0 and the same eight
    // bytes.
    session->cards[2].bitfile = [](bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                                   unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                                   unsigned int *pbuffersize) {
        return chipid == 2 ? -1
                           : failing_catalogue(psetup, chipid == 1 ? 0 : chipid, ptype, pversion,
                                               pdescription, pbuffer, pbuffersize);
    };
    std::string path = dir.file("out.bin");
    ASSERT_EQ(bs_write_file(session.get(), path.c_str()), KU_OK);
    Bytes image = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(zor::test::read_bytes(path),
              concat({entry_bytes(26, 0, 0, 0, image), entry_bytes(26, 1, 0, 0, image)}));

    // A folder under the name cannot be replaced; nothing is left beside it.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(bs_write_file(session.get(), dir.file("folder").c_str()), KU_ERROR_FILEWRITE);
    std::vector<std::string> names = dir.names();
    // A directory listing comes in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "out.bin"}));
}

// The result code alone cannot tell an accepted name from a refused one, as both may give
// KU_ERROR_NOTIMPLEMENTED. The session and message fields make the difference.
struct SingleCase {
    const char *name;
    int chipid;
    int result;
    bool session;
    unsigned int type;
    bool message;
};

// Names the case in test listings.
void PrintTo(const SingleCase &c, std::ostream *os) { *os << c.name; }

// An extension counts in all lower or all upper case, so image.Bit is refused, and it needs its
// dot, so bit is refused while .bit passes. Chip 32 is one past the last slot: the name is
// accepted and a session returned, but the result is KU_ERROR_PROGRAM.
constexpr SingleCase single_cases[] = {
    {"image.bit", 1, KU_ERROR_NOTIMPLEMENTED, true, 0, false},
    {"IMAGE.BIT", 0, KU_ERROR_NOTIMPLEMENTED, true, 0, false},
    {"image.svf", 9, KU_ERROR_NOTIMPLEMENTED, true, 1, false},
    {"image.SVF", 31, KU_ERROR_NOTIMPLEMENTED, true, 1, false},
    {".bit", 2, KU_ERROR_NOTIMPLEMENTED, true, 0, false},
    {"image.bit", 32, KU_ERROR_PROGRAM, true, 0, false},
    {"image.Bit", 1, KU_ERROR_NOTIMPLEMENTED, false, 0, true},
    {"image.txt", 1, KU_ERROR_NOTIMPLEMENTED, false, 0, true},
    {"bit", 1, KU_ERROR_NOTIMPLEMENTED, false, 0, true},
    {"svf", 1, KU_ERROR_NOTIMPLEMENTED, false, 0, true},
};

class SingleImage : public testing::TestWithParam<SingleCase> {
protected:
    void SetUp() override
    {
        // The rows use bare file names, so the test moves into the scratch folder. The current
        // folder belongs to the whole process and has to be put back for later tests.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.file(""));
    }
    void TearDown() override { std::filesystem::current_path(saved); }
    ScratchDir dir;
    std::filesystem::path saved;
};

TEST_P(SingleImage, IsWrappedAsAnyBoardEntryOnlyForBitAndSvfNames)
{
    const SingleCase &c = GetParam();
    Bytes image = pattern(100, 5);
    zor::test::write_bytes(c.name, image);
    bs_handle *pbs = nullptr;
    zor::test::StreamCapture out(stdout);
    int result = bs_flash_chip(&pbs, c.name, c.chipid);
    // Takes ownership at once, so the session is released on each of the early returns below. For
    // a refused name the pointer is null.
    bs_session session(pbs);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out.take(), c.message ? "Only .bit or .svf files supported." : "");
    ASSERT_EQ(session != nullptr, c.session);
    if (!c.session)
        return;
    ASSERT_EQ(session->cardcount, 1u);
    const bs_device_setup &entry = session->cards[0];
    // 0xFFF marks an entry for any board. It has neither a name nor an update function, as the
    // next two checks show.
    EXPECT_EQ(entry.devtype, 0xFFF);
    EXPECT_EQ(entry.name, nullptr);
    EXPECT_EQ(entry.update, nullptr);
    // The array has no element 32, so for that row the test must stop before indexing it.
    if (c.chipid > 31)
        return;
    const bs_image_slot &slot = entry.data[c.chipid];
    EXPECT_EQ(slot.type, c.type);
    EXPECT_EQ(slot.version, 0x09090909u);
    ASSERT_EQ(slot.buffersize, image.size());
    EXPECT_EQ(Bytes(slot.buffer, slot.buffer + slot.buffersize), image);
}

INSTANTIATE_TEST_SUITE_P(Names, SingleImage, testing::ValuesIn(single_cases));

// The same pointer goes through all three failing calls and must still be null at the end, which
// shows that none of them left a session behind.
TEST(SingleImageFile, MissingOrEmptyGivesNoSession)
{
    ScratchDir dir;
    zor::test::write_bytes(dir.file("empty.bit"), {});
    bs_handle *pbs = nullptr;
    EXPECT_EQ(bs_flash_chip(&pbs, dir.file("missing.bit").c_str(), 1), KU_ERROR_FILEREAD);
    EXPECT_EQ(bs_flash_chip(&pbs, dir.file("empty.bit").c_str(), 1), KU_ERROR_FILESEEK);
    // The name is looked at only once the file has been read.
    EXPECT_EQ(bs_flash_chip(&pbs, dir.file("missing.txt").c_str(), 1), KU_ERROR_FILEREAD);
    EXPECT_EQ(pbs, nullptr);
}

} // namespace
