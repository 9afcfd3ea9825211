// Register access, debug text, debug options and trace lines.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "boards/board.h"
#include "info_board.h"

namespace {

using zortest::InfoBoard;

// A text whose every position can be told apart.
std::string pattern(size_t n)
{
    std::string s;
    // Each row of 26 letters starts one letter later: position 0 is 'a', position 1 'h' and
    // position 26 'b'. Text misplaced by one 512-byte request is therefore wrong at each position,
    // by 15 or 16 letters. The sequence starts over after 676 characters.
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

class RegisterAccess : public InfoBoard {
protected:
    void SetUp() override { open({{"csr.0x40", "0x12345678"}, {"plx.0x260", "0xBA"}}); }
};

TEST_F(RegisterAccess, ReadsAndWritesBoardAndSwitchRegisters)
{
    uint32_t value = 0;
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_CSR_READ, 0x40, 0, &value), 0u);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_CSR_WRITE, 0x44, 0xCAFE, nullptr), 0u);
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_CSR_READ, 0x44, 0, &value), 0u);
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_PLX_READ, 0x260, 0, &value), 0u);
    EXPECT_EQ(value, 0xBAu);
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_PLX_WRITE, 0x260, 0xBB, nullptr), 0u);
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_PLX_READ, 0x260, 0, &value), 0u);
    EXPECT_EQ(value, 0xBBu);

    // recent holds the requests oldest first, and reopen() reset the statistics after opening, so
    // index 1 is the write that followed the first read.
    const auto recent = stats().recent;
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent[1].op, static_cast<uint32_t>(OXLINK_DEBUG_CSR_WRITE));
    EXPECT_EQ(recent[1].offset, 0x44u);
    EXPECT_EQ(recent[1].value, 0xCAFEu);
}

TEST_F(RegisterAccess, RegisterQueryWithoutAddressIsSentAsARead)
{
    uint32_t value = 0;
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_CSR_QUERY, 0x40, 0, &value), 0u);
    EXPECT_EQ(value, 0x12345678u);
    // The caller gets a value as usual, while the board counts one read and no query, so the
    // operation is exchanged before the request is sent.
    const auto s = stats();
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_READ), 1u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_QUERY), 0u);
}

TEST_F(RegisterAccess, BatchMarksReachNoDriverAndGiveZero)
{
    for (uint32_t op : {OXLINK_DEBUG_BATCH_BEGIN, OXLINK_DEBUG_BATCH_END}) {
        // Batch marks are answered inside the library; 99 is there to show that the call writes
        // the zero itself.
        uint32_t value = 99;
        EXPECT_EQ(ox_debug_call(ku, op, 0x40, 5, &value), 0u) << op;
        EXPECT_EQ(value, 0u) << op;
    }
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(RegisterAccess, FailedAccessStillHandsBackTheRecordsResult)
{
    uint32_t value = 99;
    // The status comes back as the unsigned return value, hence the cast. The result is written
    // even on failure, so a caller can't tell from the value alone that the access failed.
    EXPECT_EQ(ox_debug_call(ku, OXLINK_DEBUG_FLASH_INFO, 0, 0, &value),
              static_cast<uint32_t>(KU_ERROR_NOTSUPPORTED));
    EXPECT_EQ(value, 0u);
}

// What one answer left behind must not show through a later request that
// the driver leaves unanswered.
TEST_F(RegisterAccess, UnansweredReadGivesZeroAfterAnAnsweredOne)
{
    uint32_t value = 0;
    ASSERT_EQ(ox_debug_call(ku, OXLINK_DEBUG_CSR_READ, 0x40, 0, &value), 0u);
    ASSERT_EQ(value, 0x12345678u);

    // Board 1 holds the same register value as board 0, but the pending setting leaves the request
    // unanswered. If the library reused the previous record without clearing it, 0x12345678 would
    // show up here.
    sim.add_node("belmar", 1, {{"csr.0x40", "0x12345678"}, {"pending", "18"}});
    ku_handle *other = nullptr;
    ASSERT_EQ(ku_openex(&other, "PCI,card:1", 14, 0, 0, 0), KU_OK);
    value = 99;
    EXPECT_EQ(ox_debug_call(other, OXLINK_DEBUG_CSR_READ, 0x40, 0, &value), static_cast<uint32_t>(KU_ACTIVE));
    EXPECT_EQ(value, 0u);
    ku_close(other);
}

// A driver that writes into the data area of every register answer, as a
// probe did, and counts the register requests that arrived with anything
// but zeros there.
class DataWritingBoard : public zorsim::Board {
public:
    DataWritingBoard(const zorsim::BoardContext &context, int *dirty) : Board(context), dirty_(dirty) {}
    int csr_read(uint32_t, uint32_t &value) override { return read(value); }
    int csr_write(uint32_t, uint32_t) override { return KU_OK; }
    int plx_read(uint32_t, uint32_t &value) override { return read(value); }
    int plx_write(uint32_t, uint32_t) override { return KU_OK; }
    int answer(uint32_t code, std::span<std::byte> record, int status) override
    {
        if (code != OXLINK_REQ_DEBUG || record.size() != sizeof(oxlink_debug))
            return status;
        auto *data = record.data() + offsetof(oxlink_debug, data);
        const size_t size = sizeof(oxlink_debug::data);
        // The check has to come before the memset: in the other order each register request would
        // be counted as dirty.
        if (std::any_of(data, data + size, [](std::byte b) { return b != std::byte{0}; }))
            ++*dirty_;
        // Leaves non-zero bytes in the answer, so a record that the library reuses without
        // clearing arrives dirty the next time.
        std::memset(data, 0xAB, 64);
        return status;
    }

private:
    static int read(uint32_t &value)
    {
        value = 0x5A;
        return KU_OK;
    }
    int *dirty_;
};

constexpr uint32_t register_ops[] = {OXLINK_DEBUG_CSR_READ, OXLINK_DEBUG_CSR_WRITE, OXLINK_DEBUG_PLX_READ,
                                     OXLINK_DEBUG_PLX_WRITE};

// Whatever one answer left behind, every register request leaves with an
// all-zero data area, to the same board and to another one.
TEST(RegisterRecord, EveryRequestLeavesWithAClearDataArea)
{
    zorsim::testing::SimDir sim;
    int dirty = 0;
    ku_handle *boards[2] = {};
    for (int n : {0, 1}) {
        sim.add_node("belmar", n);
        zorsim::BoardContext context{sim.node_dir("belmar", n), "belmar", n, {}};
        sim.install_board("belmar", n, std::make_unique<DataWritingBoard>(context, &dirty));
        const std::string setup = "PCI,card:" + std::to_string(n);
        ASSERT_EQ(ku_openex(&boards[n], setup.c_str(), 14, 0, 0, 0), KU_OK);
    }
    int sent = 0;
    // The innermost loop sends to the two boards in turn, so what one board's answer left can show
    // in a request to the other, and the second round meets what the first one left. 2 rounds of 4
    // operations on 2 boards make 16 requests.
    for (int round = 0; round < 2; ++round)
        for (uint32_t op : register_ops)
            for (ku_handle *ku : boards) {
                uint32_t value = 0;
                EXPECT_EQ(ox_debug_call(ku, op, 0x40, 0x11, &value), 0u) << op;
                ++sent;
            }
    EXPECT_EQ(dirty, 0) << "of " << sent << " register requests";
    for (ku_handle *ku : boards)
        ku_close(ku);
}

class DebugText : public InfoBoard {};

TEST_F(DebugText, ThousandByteBufferAsksFor512Then488)
{
    const std::string text = pattern(1200);
    open({{"debugtext", text}});
    std::vector<char> buffer(1000, 'Z');
    int count = -1;
    EXPECT_EQ(ku_debugprint(ku, buffer.data(), 1000, &count), KU_OK);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(std::string(buffer.data(), 1000), text.substr(0, 1000));
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUGTEXT), 2u);

    // The board delivered exactly what was asked: the rest follows on.
    EXPECT_EQ(ku_debugprint(ku, buffer.data(), 1000, &count), KU_OK);
    // A fresh request for 512 gets the last 200, and being short it ends the call, which brings
    // the total to 3 requests.
    EXPECT_EQ(count, 200);
    EXPECT_EQ(std::string(buffer.data(), 200), text.substr(1000));
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUGTEXT), 3u);
}

TEST_F(DebugText, StopsAtTheFirstShortAnswer)
{
    open({{"debugtext", pattern(100)}});
    std::vector<char> buffer(1000, 'Z');
    int count = -1;
    EXPECT_EQ(ku_debugprint(ku, buffer.data(), 1000, &count), KU_OK);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(std::string(buffer.data(), 100), pattern(100));
    // No terminating zero is written after the text; the caller has to go by count.
    EXPECT_EQ(buffer[100], 'Z');
    EXPECT_EQ(stats().code(OXLINK_REQ_DEBUGTEXT), 1u);
}

TEST_F(DebugText, ReadsTheTextOfTheGivenId)
{
    open({{"debugtext", "print buffer"}, {"debugtext.3", "dump three"}});
    char buffer[64] = {};
    int count = -1;
    EXPECT_EQ(ku_debugdump(ku, 3, buffer, sizeof buffer, &count), KU_OK);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "dump three");
}

TEST_F(DebugText, NeverTakesMoreThanItAskedFor)
{
    // The board claims 100 bytes more than it delivers.
    const std::string text = pattern(600);
    open({{"debugtext", text}, {"debugtext.oversize", "100"}});
    // The buffer is 100 bytes longer than the size passed, so that an overrun by the claimed
    // excess lands in it and is seen.
    std::vector<char> buffer(700, 'Z');
    int count = -1;
    // The requests are for 512 and 88 bytes. The claims of 612 and 188 must be cut to what was
    // asked, or the count would exceed 600.
    EXPECT_EQ(ku_debugprint(ku, buffer.data(), 600, &count), KU_OK);
    EXPECT_EQ(count, 600);
    EXPECT_EQ(std::string(buffer.data(), 600), text);
    for (size_t i = 600; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 'Z') << i;
}

TEST_F(DebugText, EmptyBufferSendsNothing)
{
    open({{"debugtext", "x"}});
    char buffer[4];
    int count = -1;
    EXPECT_EQ(ku_debugprint(ku, buffer, 0, &count), KU_OK);
    EXPECT_EQ(count, 0);
    // A negative size is treated like an empty buffer, and count is set to 0 in both cases.
    count = -1;
    EXPECT_EQ(ku_debugprint(ku, buffer, -3, &count), KU_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ku_debugprint(ku, nullptr, 0, nullptr), KU_OK);
    // A null buffer is refused when bytes are wanted; with size 0 it passes, even without a count.
    EXPECT_EQ(ku_debugprint(ku, nullptr, 10, &count), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(DebugText, FailedRequestGivesACountOfZero)
{
    open({{"pending", "38"}});
    char buffer[16];
    int count = -1;
    EXPECT_EQ(ku_debugprint(ku, buffer, sizeof buffer, &count), KU_ACTIVE);
    // count is overwritten although the status is KU_ACTIVE, so an old number can't be taken for a
    // text length.
    EXPECT_EQ(count, 0);
}

class DebugOptions : public InfoBoard {
protected:
    void SetUp() override { open(); }

    std::vector<std::string> kept()
    {
        std::vector<std::string> options;
        sim.with_board("belmar", 0, [&](zorsim::Board &b) { options = b.debug_options(); });
        return options;
    }
};

TEST_F(DebugOptions, SendsOptionTextsAndClearsThem)
{
    EXPECT_EQ(ku_debugoption(ku, "irq=1"), KU_OK);
    EXPECT_EQ(ku_debugoption(ku, "dma verbose"), KU_OK);
    EXPECT_EQ(kept(), (std::vector<std::string>{"irq=1", "dma verbose"}));
    EXPECT_EQ(ku_debugoption_clear(ku), KU_OK);
    EXPECT_TRUE(kept().empty());
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_OPTION_CLEAR), 1u);
}

TEST_F(DebugOptions, QuestionsAndProxySettingsAreNotSent)
{
    // A question mark or the word proxy holds an option back wherever it stands, as in irq?=1 and
    // noproxy. The caller still gets KU_OK, so success does not prove that the option was sent.
    for (const char *option : {"help?", "?", "irq?=1", "proxy", "use proxy=host:80", "noproxy"})
        EXPECT_EQ(ku_debugoption(ku, option), KU_OK) << option;
    EXPECT_EQ(stats().requests, 0u);
    EXPECT_EQ(ku_debugoption(ku, "Proxy"), KU_OK); // only the word in lower case is held back
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_OPTION_SET), 1u);
}

TEST_F(DebugOptions, LongestOptionFitsAndOneMoreIsRefused)
{
    // 1023 characters and the terminating zero make 1024 bytes. 1024 characters are refused
    // outright, not cut, and the count of 1 shows that the refused texts were not sent.
    const std::string longest = pattern(1023);
    EXPECT_EQ(ku_debugoption(ku, longest.c_str()), KU_OK);
    EXPECT_EQ(kept(), std::vector<std::string>{longest});

    const std::string too_long = pattern(1024);
    EXPECT_EQ(ku_debugoption(ku, too_long.c_str()), KU_ERROR_PARAMETER);
    EXPECT_EQ(ku_debugoption(ku, nullptr), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_OPTION_SET), 1u);
}

class Trace : public InfoBoard {
protected:
    void SetUp() override { open(); }

    std::string trace_log() const
    {
        std::ifstream in(sim.node_dir("belmar", 0) + "/trace.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Trace, SendsTheFormattedLineAndTheBoardLogsIt)
{
    EXPECT_EQ(ku_trace(ku, "card %d: %s", 2, "started"), KU_OK);
    EXPECT_EQ(ku_trace(ku, "ends in a line feed\n"), KU_OK);
    // The statistics keep the lines as sent. The log file adds a line feed to the first, which has
    // none, and leaves the second alone.
    EXPECT_EQ(stats().trace_lines, (std::vector<std::string>{"card 2: started", "ends in a line feed\n"}));
    EXPECT_EQ(trace_log(), "card 2: started\nends in a line feed\n");
}

TEST_F(Trace, LongerLineIsCutAt511Characters)
{
    const std::string line = pattern(600);
    EXPECT_EQ(ku_trace(ku, "%s", line.c_str()), KU_OK);
    ASSERT_EQ(stats().trace_lines.size(), 1u);
    // 511 characters and a terminating zero fill 512 bytes. Unlike an option that is too long, the
    // line is cut and the call succeeds; the log then adds its line feed.
    EXPECT_EQ(stats().trace_lines[0], line.substr(0, 511));
    EXPECT_EQ(trace_log(), line.substr(0, 511) + "\n");
}

} // namespace
