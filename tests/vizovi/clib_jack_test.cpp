// Jack services against a virtual board with its video side on: names and
// numbers, options and queries, channel and direction, colour matrices and
// the frame-memory share of every jack.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "info_board.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::closed_handle;
using zortest::InfoBoard;

// Jacks are numbered from 0 to 3, so this is also the first invalid jack number.
constexpr int jack_count = 4;

// Every test starts on a fresh board with its video side on. open_video replaces that board by a
// new one, while reopen only opens the same board again, so the choice decides whether options,
// matrices and memory shares survive. sent() tells a refusal in the library, which adds no
// request, from one by the driver.
class Jacks : public InfoBoard {
protected:
    void SetUp() override { open_video(); }
    // Also used by tests that need other settings. The old handle is closed first, then the board
    // is removed and built again.
    void open_video(const KeyValues &more = {})
    {
        close();
        // The board keeps jack options across opens, so without removing it a test could see what
        // was stored before.
        sim.remove_node("belmar", 0);
        KeyValues settings = {{"video", "on"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }
    uint64_t sent(uint32_t code) const { return stats().code(code); }
};

struct NamedJack {
    int number;
    const char *name;
    int32_t channel;
    int32_t card2host;
};
// In these channel words the top bit is set throughout, the lowest bit marks an input and 0x100
// marks the b pair: sdi-in-b is 0x80000000 + 0x100 + 1. The values exceed the positive int32_t
// range, hence the casts.
constexpr NamedJack named_jacks[] = {
    {0, "sdi-out-a", static_cast<int32_t>(0x80000000), 0},
    {1, "sdi-in-a", static_cast<int32_t>(0x80000001), 1},
    {2, "sdi-out-b", static_cast<int32_t>(0x80000100), 0},
    {3, "sdi-in-b", static_cast<int32_t>(0x80000101), 1},
};

// The same facts are asked for in several ways: number to name, name to number, the status record
// and single queries. All must agree for each jack.
TEST_F(Jacks, NamesNumbersChannelsAndDirectionsAgree)
{
    for (const NamedJack &j : named_jacks) {
        SCOPED_TRACE(j.name);
        char name[32];
        ASSERT_EQ(ku_jack_find(ku, j.number, name, sizeof name, nullptr), KU_OK);
        EXPECT_STREQ(name, j.name);
        std::string text = j.name;
        int number = -1;
        // The number -1 asks for a lookup by name, and the size includes the terminator. The
        // result goes to the last argument.
        ASSERT_EQ(ku_jack_find(ku, -1, text.data(), static_cast<int>(text.size() + 1), &number), KU_OK);
        EXPECT_EQ(number, j.number);

        ku_jack_info info;
        // The marker shows which fields the status writes: size, version, channel and direction
        // are set, while pad keeps its 0x5A bytes.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(ku_jack_status(ku, j.number, &info), KU_OK);
        EXPECT_EQ(info.size, 272);
        EXPECT_EQ(info.version, 0);
        EXPECT_EQ(info.channel, j.channel);
        EXPECT_EQ(info.card2host, j.card2host);
        EXPECT_EQ(info.pad[0], 0x5A5A5A5A);

        int value = -1;
        // Query 0 returns the channel word and query 1 the direction, the same values as in the
        // status record.
        ASSERT_EQ(ku_jack_query(ku, j.number, 0, 0, &value), KU_OK);
        EXPECT_EQ(value, j.channel);
        ASSERT_EQ(ku_jack_query(ku, j.number, 1, 0, &value), KU_OK);
        EXPECT_EQ(value, j.card2host);
    }
}

TEST_F(Jacks, UnknownNameGivesTheDriversStatusAndZero)
{
    char name[] = "hdmi-out";
    // 77 is no jack number, so the 0 found afterwards was written by the failing call. As 0 is
    // also a valid jack, callers must go by the status.
    int number = 77;
    EXPECT_EQ(ku_jack_find(ku, -1, name, sizeof name, &number), KU_ERROR_JACK_INVALID);
    EXPECT_EQ(number, 0);
    ku_jack_info info{};
    EXPECT_EQ(ku_jack_status(ku, jack_count, &info), KU_ERROR_JACK_INVALID);
    EXPECT_EQ(info.size, 0) << "a failed status leaves the record alone";
}

// "sdi-out-b" has nine characters. A buffer of 8 takes seven of them and the terminator, which
// leaves "sdi-out".
TEST_F(Jacks, NameIsCutToTheCallersBufferAndTerminated)
{
    char name[8];
    // Filling with x makes sure that a terminator found later was written by the call.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(ku_jack_find(ku, 2, name, sizeof name, nullptr), KU_OK);
    EXPECT_STREQ(name, "sdi-out");
}

// The driver returns 32 name bytes without a terminator. The length of 32 shows that the library
// ends the string right after them and doesn't read on.
TEST_F(Jacks, NameWithoutTerminatorFromTheDriverStaysInsideTheBuffer)
{
    open_video({{"jacks.unterminated", "on"}});
    std::array<char, 48> name;
    name.fill('x');
    ASSERT_EQ(ku_jack_find(ku, 1, name.data(), static_cast<int>(name.size()), nullptr), KU_OK);
    EXPECT_EQ(std::strlen(name.data()), 32u);
    EXPECT_EQ(std::string(name.data(), 8), "sdi-in-a");
    EXPECT_EQ(name[40], '\0') << "the rest of the buffer is cleared";
}

TEST_F(Jacks, LookupReadsNoFurtherThanTheGivenSize)
{
    // Exactly as many bytes as given, no terminator: ASan sees a read past them.
    const std::string text = "sdi-in-a and more";
    // A heap block of exactly 8 bytes lets the address sanitizer report a read of the ninth, which
    // an array on the stack with room to spare would hide.
    auto name = std::make_unique<char[]>(8);
    std::memcpy(name.get(), text.data(), 8);
    int number = -1;
    ASSERT_EQ(ku_jack_find(ku, -1, name.get(), 8, &number), KU_OK);
    EXPECT_EQ(number, 1);
}

// Outputs are cleared even when the handle is refused: values become 0 and the name an empty
// string. Callers therefore find no old content after an error.
TEST_F(Jacks, StaleHandleGivesZeroValuesAndSendsNothing)
{
    ku_handle stale = closed_handle();
    int value = 55;
    EXPECT_EQ(ku_jack_option_get(&stale, 0, 1, &value), KU_ERROR_KUMAGIC);
    EXPECT_EQ(value, 0);
    value = 55;
    EXPECT_EQ(ku_jack_query(&stale, 0, 1, 0, &value), KU_ERROR_KUMAGIC);
    EXPECT_EQ(value, 0);
    char name[16] = "sdi-in-a";
    EXPECT_EQ(ku_jack_find(&stale, 1, name, sizeof name, nullptr), KU_ERROR_KUMAGIC);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(ku_jack_option_get(nullptr, 0, 1, &value), KU_ERROR_KUNULL);
    // The handle is checked first here too. The obsolete status is only returned for a valid
    // handle, and no jack request is sent for it either.
    EXPECT_EQ(ku_jack_assign(&stale, 0, 0), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_jack_assign(ku, 0, 0), KU_ERROR_OBSOLETE);
    EXPECT_EQ(sent(OXLINK_REQ_JACK), 0u);
}

// Option 5 is set on two jacks to different values, one of them negative, so a shared slot or a
// lost sign would be noticed.
TEST_F(Jacks, OptionsAreKeptPerJack)
{
    ASSERT_EQ(ku_jack_option_set(ku, 1, 5, 1234), KU_OK);
    ASSERT_EQ(ku_jack_option_set(ku, 3, 5, -7), KU_OK);
    int value = 0;
    ASSERT_EQ(ku_jack_option_get(ku, 1, 5, &value), KU_OK);
    EXPECT_EQ(value, 1234);
    ASSERT_EQ(ku_jack_option_get(ku, 3, 5, &value), KU_OK);
    EXPECT_EQ(value, -7);
    // A null result pointer is accepted; the call still succeeds.
    ASSERT_EQ(ku_jack_option_get(ku, 0, 5, nullptr), KU_OK);
    EXPECT_EQ(ku_jack_option_set(ku, 9, 5, 1), KU_ERROR_JACK_INVALID);
    reopen();
    ASSERT_EQ(ku_jack_option_get(ku, 1, 5, &value), KU_OK);
    EXPECT_EQ(value, 1234) << "kept by the board across opens";
}

struct FixedCase {
    double value;
    double read_back;
};
// Values are multiplied by 65536, moved by 0.5 away from zero and truncated. 1.5 becomes 98304
// exactly. 32767.99998 gives 2147483646.69, which rounds to 2147483647, the largest 32-bit word,
// and reads back as 32767.99998474121.
constexpr FixedCase fixed_cases[] = {
    {1.0, 1.0},
    {-0.5, -0.5},
    {0.00001, 1 / 65536.0},   // 0.65536 + 0.5, truncated: 1
    {-0.00001, -1 / 65536.0}, // away from zero on the negative side too
    {1.5, 98304 / 65536.0},
    {0.000007, 0.0}, // 0.46 + 0.5 truncated: 0
    {32767.99998, 32767.99998474121},
};

// Each value is written to jack 2 and read back from it, in a matrix element and in both offsets.
// The output offset is negated, so every value is tried with both signs.
TEST_F(Jacks, FullMatrixGoesAsRoundedFixedPointAndReadsBack)
{
    for (const FixedCase &c : fixed_cases) {
        SCOPED_TRACE(c.value);
        ku_jack_matrixinfo m{};
        // The other elements hold their own index, so an element stored in the wrong place would
        // read back as a different number: element 7 must be 7.0.
        for (int i = 0; i < 10; ++i)
            m.v1.matrix[i] = i == 3 ? c.value : i;
        m.v1.inoffset[2] = c.value;
        m.v1.outoffset[3] = -c.value;
        m.v1.flags = 9;
        m.v1.matrixid = 4;
        ASSERT_EQ(ku_jack_matrix(ku, 2, 0, 1, 0, &m), KU_OK);
        ku_jack_matrixinfo back{};
        // Set to a value the stored matrix doesn't have (9), to show that a read leaves the flags
        // of the caller alone.
        back.v1.flags = 77;
        ASSERT_EQ(ku_jack_matrix(ku, 2, 1, 1, 0, &back), KU_OK);
        EXPECT_DOUBLE_EQ(back.v1.matrix[3], c.read_back);
        EXPECT_DOUBLE_EQ(back.v1.matrix[7], 7.0);
        EXPECT_DOUBLE_EQ(back.v1.inoffset[2], c.read_back);
        EXPECT_DOUBLE_EQ(back.v1.outoffset[3], -c.read_back);
        EXPECT_EQ(back.v1.flags, 77) << "not written by a read";
    }
}

TEST_F(Jacks, MatrixValueOutsideFixedPointIsRefusedBeforeAnyRequest)
{
    // 32768.0 * 65536 is 2147483648, one more than a 32-bit word holds. -32768.00001 gives
    // -2147483648.66, which rounds to one below the smallest word.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          32768.0,
                          -32768.00001,
                          1e300};
    for (double value : bad) {
        SCOPED_TRACE(value);
        ku_jack_matrixinfo m{};
        // Only one offset is bad and all other numbers are 0, yet the whole call is refused.
        m.v1.outoffset[1] = value;
        EXPECT_EQ(ku_jack_matrix(ku, 0, 0, 1, 0, &m), KU_ERROR_PARAMETER);
    }
    ku_jack_matrixinfo lowest{};
    // -32768 * 65536 is -2147483648. The 0.5 added for rounding is cut off again, so the value
    // still fits.
    lowest.v1.matrix[0] = -32768.0; // exactly the smallest word
    EXPECT_EQ(ku_jack_matrix(ku, 0, 0, 1, 0, &lowest), KU_OK);
    // The one request belongs to the lowest value; the six refused matrices sent nothing.
    EXPECT_EQ(sent(OXLINK_REQ_JACK_MATRIX), 1u);
}

// Version 2 carries a source and a destination matrix type instead of the numbers. For version 3
// both directions give the same status, but a set refuses before sending and a read only after its
// request.
TEST_F(Jacks, MatrixTypesReadBackAndOtherVersionsAreNotImplemented)
{
    ku_jack_matrixinfo m{};
    m.v2.matrixtype_source = 601;
    m.v2.matrixtype_dest = 709;
    ASSERT_EQ(ku_jack_matrix(ku, 1, 0, 2, 0, &m), KU_OK);
    ku_jack_matrixinfo back{};
    ASSERT_EQ(ku_jack_matrix(ku, 1, 1, 2, 0, &back), KU_OK);
    EXPECT_EQ(back.v2.matrixtype_source, 601);
    EXPECT_EQ(back.v2.matrixtype_dest, 709);

    const uint64_t before = sent(OXLINK_REQ_JACK_MATRIX);
    EXPECT_EQ(ku_jack_matrix(ku, 1, 0, 3, 0, &m), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(sent(OXLINK_REQ_JACK_MATRIX), before) << "a set of another version sends nothing";
    EXPECT_EQ(ku_jack_matrix(ku, 1, 1, 3, 0, &m), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(sent(OXLINK_REQ_JACK_MATRIX), before + 1) << "a read asks first";
    EXPECT_EQ(ku_jack_matrix(ku, 7, 1, 1, 0, &m), KU_ERROR_JACK_INVALID);
}

// The records of every jack, and the pointer array the calls take.
struct MemoryInfos {
    std::array<ku_jack_memoryinfo, 16> records{};
    std::array<ku_jack_memoryinfo *, 16> pointers{};
    // The pointers refer to the records of this same object. A copy would still point into the
    // original, so the tests use each object where it was created.
    MemoryInfos()
    {
        for (size_t i = 0; i < records.size(); ++i)
            pointers[i] = &records[i];
    }
};

// Percentages are weights among the jacks that have no byte size of their own, so four times 100
// gives each a quarter. A byte size is taken off the memory first and the weights divide the rest.
TEST_F(Jacks, SharesFollowTheFrameMemoryAndTheMode)
{
    open_video({{"frames", "400"}, {"videomode", "SMPTE274/25I"}});
    MemoryInfos m;
    int count = 0;
    ASSERT_EQ(ku_jack_memorysetup(ku, 1, m.pointers.data(), jack_count, &count, 0), KU_OK);
    EXPECT_EQ(count, jack_count);
    // A frame takes 4147200 bytes and is rounded up to whole 4096-byte pages: 1013 pages, or
    // 4149248 bytes.
    const int framesize = (1920 * 1080 * 2 + 4095) / 4096 * 4096;
    for (int j = 0; j < jack_count; ++j) {
        EXPECT_EQ(m.records[j].usage.percent, 100);
        EXPECT_EQ(m.records[j].info.frames, 100) << "four equal shares of 400 frames";
        EXPECT_EQ(m.records[j].info.videosize, framesize);
        EXPECT_EQ(m.records[j].info.audiosize, 16 * 4 * 1920) << "16 channels, 32 bits, 48 kHz at 25 fps";
    }

    // Jack 0 takes 100 frames' bytes; the rest is split 1:1:2.
    m.records[0].usage.bytes = 100 * framesize;
    // Jack 0 takes 100 of 400 frames, which leaves 300. Weights 25, 25 and 50 give 75, 75 and 150.
    // The set also refreshes the info part of the records, which is what the next checks read.
    m.records[1].usage.percent = 25;
    m.records[2].usage.percent = 25;
    m.records[3].usage.percent = 50;
    ASSERT_EQ(ku_jack_memorysetup(ku, 0, m.pointers.data(), jack_count, nullptr, 0), KU_OK);
    EXPECT_EQ(m.records[0].info.frames, 100);
    EXPECT_EQ(m.records[1].info.frames, 75);
    EXPECT_EQ(m.records[3].info.frames, 150);
    int frames = 0;
    ASSERT_EQ(ku_jack_query(ku, 3, 2, 0, &frames), KU_OK);
    EXPECT_EQ(frames, 150);

    // The shares are kept by the board, so only the mode changes. The byte size of jack 0 stays
    // the same and now holds more of the smaller frames.
    sim.set("belmar", 0, "videomode", "SMPTE296/50P");
    reopen();
    ASSERT_EQ(ku_jack_memorysetup(ku, 1, m.pointers.data(), jack_count, nullptr, 0), KU_OK);
    // 400 frames of 720 lines; jack 0's bytes hold 225 of them, the other
    // three share the remaining 175 by 1:1:2.
    const int small = 1280 * 720 * 2;
    EXPECT_EQ(m.records[1].info.videosize, small);
    EXPECT_EQ(m.records[0].info.frames, 100 * framesize / small);
    // 737280000 bytes in total less 414924800 for jack 0, divided by 4, is 80588800. That is 43.7
    // frames, so jack 1 gets 43 whole ones.
    EXPECT_EQ(m.records[1].info.frames, (400 * small - 100 * framesize) / 4 / small);
    EXPECT_EQ(m.records[1].info.audiosize, 16 * 4 * 960) << "50 fps";
}

// A set without records asks for 100 percent for as many jacks as the count says, here 0 to 2.
// Jack 3 was given 50 before and must still have it.
TEST_F(Jacks, SetupWithoutInfoAsksFullShareForTheFirstJacksOnly)
{
    MemoryInfos m;
    m.records[3].usage.percent = 50;
    ASSERT_EQ(ku_jack_memorysetup(ku, 0, m.pointers.data(), jack_count, nullptr, 0), KU_OK);
    ASSERT_EQ(ku_jack_memorysetup(ku, 0, nullptr, 3, nullptr, 0), KU_OK);
    MemoryInfos back;
    ASSERT_EQ(ku_jack_memorysetup(ku, 1, back.pointers.data(), jack_count, nullptr, 0), KU_OK);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(back.records[j].usage.percent, 100) << j;
    EXPECT_EQ(back.records[3].usage.percent, 50) << "not sent, kept";
}

TEST_F(Jacks, SetupRefusesBadCountsAndMissingRecords)
{
    MemoryInfos m;
    // The call takes at most 16 jacks, so 17 and -1 are refused by the count alone.
    EXPECT_EQ(ku_jack_memorysetup(ku, 1, m.pointers.data(), 17, nullptr, 0), KU_ERROR_JACK_INVALID);
    EXPECT_EQ(ku_jack_memorysetup(ku, 1, m.pointers.data(), -1, nullptr, 0), KU_ERROR_JACK_INVALID);
    EXPECT_EQ(ku_jack_memorysetup(ku, 1, nullptr, 4, nullptr, 0), KU_ERROR_BUFFER_NULL);
    m.pointers[2] = nullptr;
    // A set looks at all its records before it sends, so the gap at index 2 stops it and the count
    // below is still 0.
    EXPECT_EQ(ku_jack_memorysetup(ku, 0, m.pointers.data(), 4, nullptr, 0), KU_ERROR_BUFFER_NULL);
    EXPECT_EQ(sent(OXLINK_REQ_JACKMEMORY), 0u);
    // A read sends its request first and meets the gap while copying the reply, so entries 0 and 1
    // already hold their results when the error is returned.
    EXPECT_EQ(ku_jack_memorysetup(ku, 1, m.pointers.data(), 4, nullptr, 0), KU_ERROR_BUFFER_NULL);
    EXPECT_EQ(m.records[1].info.frames, 250) << "the entries before the gap are filled";
    EXPECT_EQ(ku_jack_memorysetup(nullptr, 1, m.pointers.data(), 4, nullptr, 0), KU_ERROR_KUNULL);
}

// The driver claims 4 and then 40 jacks for a caller who gave room for 2. The copying must be
// limited by the caller's count, not by the reply's.
TEST_F(Jacks, ReplyNamingMoreJacksThanAskedFillsOnlyTheCallersEntries)
{
    for (const char *reported : {"4", "40"}) {
        SCOPED_TRACE(reported);
        open_video({{"jacks.overcount", reported}});
        // Exactly two pointers: ASan sees any use of a third.
        auto records = std::make_unique<ku_jack_memoryinfo[]>(2);
        auto pointers = std::make_unique<ku_jack_memoryinfo *[]>(2);
        pointers[0] = &records[0];
        pointers[1] = &records[1];
        int count = 0;
        ASSERT_EQ(ku_jack_memorysetup(ku, 1, pointers.get(), 2, &count, 0), KU_OK);
        EXPECT_EQ(count, std::stoi(reported)) << "the driver's count still reported";
        EXPECT_EQ(records[1].info.frames, 250);
    }
}

} // namespace
