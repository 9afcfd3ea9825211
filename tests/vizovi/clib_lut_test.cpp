// Colour look-up tables on both paths: direct blocks and placement with
// DMA, the tables the board ends up with, and placements the caller's
// table cannot fill.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "video_board.h"

namespace {

using zortest::VideoBoard;

// OR-ed into the command above the table code, so one int carries both. The cases with it expect
// values shifted by 8 on the direct path and by 0 through DMA, against 14 and 6 without it.
constexpr int format1 = 0x10000;

// Since 7 is odd, i * 7 + 3 modulo 1024 takes each value from 0 to 1023 once in every 1024
// entries, so a shifted or swapped block cannot match by chance. Entry 145 is 1018 and entry 146
// wraps to 1.
std::vector<int> ramp(size_t n)
{
    std::vector<int> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = static_cast<int>((i * 7 + 3) % 1024);
    return t;
}

// Repeats each value step times, then shifts it: 1024 values in 4096 entries give step 4, so
// entries 0 to 3 all hold t[0]. The entry count must be a whole multiple of the table size; a
// smaller one makes step 0 and divides by zero.
std::vector<uint32_t> expanded(const std::vector<int> &t, size_t entries, unsigned shift)
{
    std::vector<uint32_t> out(entries);
    const size_t step = entries / t.size();
    for (size_t i = 0; i < entries; ++i)
        out[i] = static_cast<uint32_t>(t[i / step]) << shift;
    return out;
}

std::vector<uint32_t> in_effect(zorsim::video::Video &v, uint32_t code)
{
    auto s = v.lut(code);
    return {s.begin(), s.end()};
}

TEST_F(VideoBoard, DirectTablesGoInEightBlocksShiftedByFormat)
{
    open();
    const std::vector<int> table = ramp(1024);
    ASSERT_EQ(ku_lut(ku, 2, const_cast<int *>(table.data()), 1), KU_OK);
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTDATA), 8u);
    EXPECT_EQ(in_effect(video(), 2), expanded(table, 1024, 14));
    // Eight blocks of 128 entries cover the 1024 values, so the last starts at 7 * 128 = 896. The
    // record numbers tables from zero: code 2 travels as lutid 1.
    const auto last = board->last<oxlink_lutdata>(OXLINK_REQ_LUTDATA);
    EXPECT_EQ(last.offset, 896u);
    EXPECT_EQ(last.entries, 128u);
    EXPECT_EQ(last.lutid, 1u);

    ASSERT_EQ(ku_lut(ku, 3 | format1, const_cast<int *>(table.data()), 1), KU_OK);
    EXPECT_EQ(in_effect(video(), 3), expanded(table, 1024, 8));
}

TEST_F(VideoBoard, DirectPathRefusesAnUnknownFormatButSendsZerosForTheIssueCode)
{
    open();
    std::vector<int> table = ramp(1024);
    // Each call breaks one argument: the format, the table pointer, then the last parameter, which
    // takes 1 for direct blocks and 0 for DMA. The request count of zero shows that refusal comes
    // before the board is contacted.
    EXPECT_EQ(ku_lut(ku, 1 | 0x20000, table.data(), 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_lut(ku, 1, nullptr, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_lut(ku, 1, table.data(), 2), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_lut(ku, 1, table.data(), -1), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().requests, 0u);

    // The hook's return value becomes the status of the request, so any non-zero entry makes the
    // call fail. The ramp holds a single zero, so KU_OK below is possible only if zeros were sent
    // in place of the caller's table. The record is raw bytes, hence the copy into a typed struct.
    board->fault = [](uint32_t code, std::span<std::byte> record, int status) {
        if (code == OXLINK_REQ_LUTDATA) {
            oxlink_lutdata r;
            std::memcpy(&r, record.data(), sizeof r);
            for (uint32_t v : r.lut)
                if (v != 0)
                    return static_cast<int>(KU_ERROR_PROGRAM);
        }
        return status;
    };
    EXPECT_EQ(ku_lut(ku, 6 | 0x30000, table.data(), 1), KU_OK);
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTDATA), 8u);
}

TEST_F(VideoBoard, DirectPathStopsAtTheFirstFailingBlock)
{
    open();
    int sent = 0;
    // The && keeps other requests from advancing the counter, so it is the third table block that
    // fails, whatever else is sent.
    board->fault = [&sent](uint32_t code, std::span<std::byte>, int status) {
        return code == OXLINK_REQ_LUTDATA && ++sent == 3 ? static_cast<int>(KU_ERROR_DRIVER_HWPATH) : status;
    };
    std::vector<int> table = ramp(1024);
    EXPECT_EQ(ku_lut(ku, 1, table.data(), 1), KU_ERROR_DRIVER_HWPATH);
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTDATA), 3u);
}

// One DMA load: codes lists the tables that must end up filled, and shift is how far each value is
// moved up in the board's word.
struct DmaCase {
    const char *name;
    int command;
    size_t table_size;
    const char *lut_entries; // board words per table
    std::vector<uint32_t> codes;
    unsigned shift;
};

class LutDma : public VideoBoard, public ::testing::WithParamInterface<DmaCase> {};

TEST_P(LutDma, TheBoardTakesTheExpandedTableAfterOneIssue)
{
    const DmaCase &c = GetParam();
    open({{"lut_entries", c.lut_entries}});
    std::vector<int> table = ramp(c.table_size);
    ASSERT_EQ(ku_lut(ku, c.command, table.data(), 0), KU_OK);
    // A setting of "0" stands for as many entries as the caller's table has. Base 0 lets strtoul
    // read decimal and 0x forms alike.
    const size_t entries =
        std::strtoul(c.lut_entries, nullptr, 0) != 0 ? std::strtoul(c.lut_entries, nullptr, 0) : c.table_size;
    for (uint32_t code : c.codes)
        EXPECT_EQ(in_effect(video(), code), expanded(table, entries, c.shift)) << "table " << code;
    // One placement request goes out per table, plus a final one that issues them all: code 0
    // gives 3 + 1 = 4 placements and 3 transfers.
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTOFFSET), c.codes.size() + 1);
    EXPECT_EQ(stats().code(OXLINK_REQ_DMA), c.codes.size());
    const auto issue = board->last<oxlink_lutoffset>(OXLINK_REQ_LUTOFFSET);
    EXPECT_EQ(issue.issue, 1u);
    EXPECT_EQ(issue.command, static_cast<uint32_t>(c.command));
}

// Code 5 reads 4096 values from the caller where the other codes read 1024, so table_size must
// follow the command. BoardFormat also repeats values: 2048 / 1024 puts each one in two entries.
INSTANTIATE_TEST_SUITE_P(, LutDma,
                         ::testing::Values(DmaCase{"OneTable", 1, 1024, "0", {1}, 6},
                                           DmaCase{"EachValueFourTimes", 1, 1024, "4096", {1}, 6},
                                           DmaCase{"CodeZeroLoadsThree", 0, 1024, "0", {1, 2, 3}, 6},
                                           DmaCase{"BoardFormat", 2 | format1, 1024, "2048", {2}, 0},
                                           DmaCase{"WideTable", 5, 4096, "0", {5}, 6}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(VideoBoard, AnAlignedTableInTheBoardsFormatIsSentInPlace)
{
    open();
    // 1025 values: the table itself, page aligned, and one a word further.
    std::unique_ptr<int, decltype(&std::free)> table(static_cast<int *>(std::aligned_alloc(4096, 8192)),
                                                     &std::free);
    // Each value equals its index, so the last entry tells which start address was used: 1023 from
    // the table itself, 1024 from one int further. The 1025 ints take 4100 of the 8192 bytes.
    std::iota(table.get(), table.get() + 1025, 0);
    ASSERT_EQ(ku_lut(ku, 4 | format1, table.get(), 0), KU_OK);
    EXPECT_EQ(board->last<oxlink_dma>(OXLINK_REQ_DMA).addr, reinterpret_cast<uintptr_t>(table.get()));
    EXPECT_EQ(in_effect(video(), 4)[1023], 1023u);

    // Starting 4 bytes into the page rules out sending in place, so the transfer must come from a
    // different, page-aligned address that holds a copy.
    ASSERT_EQ(ku_lut(ku, 4 | format1, table.get() + 1, 0), KU_OK);
    const uint64_t copied = board->last<oxlink_dma>(OXLINK_REQ_DMA).addr;
    EXPECT_NE(copied, reinterpret_cast<uintptr_t>(table.get() + 1));
    EXPECT_EQ(copied % 4096, 0u);
    EXPECT_EQ(in_effect(video(), 4)[1023], 1024u);
}

TEST_F(VideoBoard, SecondTableFailingSkipsTheThirdAndTheIssue)
{
    open();
    int placements = 0;
    // Issue requests share this code with placements. A total of two therefore proves that neither
    // the third placement nor the issue followed the failure, while the single DMA belongs to the
    // first table.
    board->fault = [&placements](uint32_t code, std::span<std::byte>, int status) {
        return code == OXLINK_REQ_LUTOFFSET && ++placements == 2 ? static_cast<int>(KU_ERROR_DRIVER_HWPATH)
                                                                 : status;
    };
    std::vector<int> table = ramp(1024);
    EXPECT_EQ(ku_lut(ku, 0, table.data(), 0), KU_ERROR_DRIVER_HWPATH);
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTOFFSET), 2u);
    EXPECT_EQ(stats().code(OXLINK_REQ_DMA), 1u);
}

TEST_F(VideoBoard, IssueCodeOnlyMakesTablesTakeEffect)
{
    open();
    // On this path code 6 needs no table and transfers nothing, unlike the direct path, where it
    // sends eight blocks of zeros.
    EXPECT_EQ(ku_lut(ku, 6, nullptr, 0), KU_OK);
    EXPECT_EQ(stats().requests, 1u);
    EXPECT_EQ(board->last<oxlink_lutoffset>(OXLINK_REQ_LUTOFFSET).issue, 1u);
}

// Placements the caller's table cannot fill are refused before any
// transfer, as are a missing table and an unknown format.
struct BadPlacement {
    const char *name;
    zorsim::testing::KeyValues keys;
    int command;
    bool table;
    // Tells how far the call got: 1 means it was refused after the first placement request, 0
    // before any request of that kind.
    uint64_t placements; // requests 104 sent
};

class LutRefused : public VideoBoard, public ::testing::WithParamInterface<BadPlacement> {};

TEST_P(LutRefused, BeforeAnyTransfer)
{
    const BadPlacement &c = GetParam();
    open(c.keys);
    std::vector<int> table = ramp(1024);
    EXPECT_EQ(ku_lut(ku, c.command, c.table ? table.data() : nullptr, 0), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_LUTOFFSET), c.placements);
    EXPECT_EQ(stats().code(OXLINK_REQ_DMA), 0u);
}

// At 4 bytes an entry, 0x40000000 entries make 2^32 bytes, which wraps to 0 in 32 bits. 0x20000000
// entries make 2^31, which still fits an unsigned 32-bit count and so needs a limit of its own.
// Both are multiples of 1024, so the multiple rule does not catch them.
INSTANTIATE_TEST_SUITE_P(
    , LutRefused,
    ::testing::Values(BadPlacement{"NotAMultiple", {{"lut_entries", "1000"}}, 1, true, 1},
                      BadPlacement{"FewerThanTheTable", {{"lut_entries", "512"}}, 1, true, 1},
                      BadPlacement{"BeyondA32BitByteCount", {{"lut_entries", "0x40000000"}}, 1, true, 1},
                      BadPlacement{"BeyondTheDmaSize", {{"lut_entries", "0x20000000"}}, 1, true, 1},
                      BadPlacement{"AlignmentNotAPowerOfTwo", {{"lut_alignment", "3000"}}, 1, true, 1},
                      BadPlacement{"UnknownFormat", {}, 1 | 0x20000, true, 1},
                      BadPlacement{"NoTable", {}, 1, false, 0}),
    [](const auto &p) { return std::string(p.param.name); });

} // namespace
