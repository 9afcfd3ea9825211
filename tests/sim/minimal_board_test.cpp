// The minimal board kind, the routing of requests to boards, and the
// board-kind table.
#include <csignal>
#include <cstring>
#include <sys/wait.h>

#include "boards/kinds.h"
#include "boards/minimal.h"
#include "sim_test_support.h"

namespace zorsim::test {
namespace {

// Exercises the minimal board through requests sent to an open simulated node, then checks board
// objects and the kind table directly. The fixture cases store settings with sim.set and call
// reopen(), since the node takes up its configuration on opening. Records then go through call(),
// which gives the status, while the answer is read from the record itself and the bookkeeping from
// stats(). The later cases need no fixture: they build boards by hand, or fork a child so that a
// simulated power loss ends that process instead of the test run.
TEST_F(OpenedNode, RegistersKeepWhatIsWrittenPerSpace)
{
    struct Case {
        uint32_t write_op, read_op, offset, value;
    };
    constexpr Case cases[] = {
        {OXLINK_DEBUG_CSR_WRITE, OXLINK_DEBUG_CSR_READ, 0x160000, 0x00190201},
        {OXLINK_DEBUG_CSR_WRITE, OXLINK_DEBUG_CSR_READ, 0x16CFFC, 0xFFFFFFFF},
        {OXLINK_DEBUG_PLX_WRITE, OXLINK_DEBUG_PLX_READ, 0x260, 0x40000},
    };
    for (const Case &c : cases) {
        auto write = debug(c.write_op, c.offset, c.value);
        EXPECT_EQ(call(write), KU_OK);
        auto read = debug(c.read_op, c.offset);
        EXPECT_EQ(call(read), KU_OK);
        // Compares the value read back from the same space, so a write that landed in the wrong
        // space or was dropped shows up with its offset in hex.
        EXPECT_EQ(read.result, c.value) << std::hex << c.offset;
    }
    // The two spaces are apart: the switch register 0x260 is not a CSR.
    auto csr = debug(OXLINK_DEBUG_CSR_READ, 0x260);
    EXPECT_EQ(call(csr), KU_OK);
    // A register that was neither configured nor written still answers KU_OK, with the value 0.
    EXPECT_EQ(csr.result, 0u);
    NodeStats s = stats();
    // Two of the three cases write a CSR. CSR reads come to three: two from the loop and the extra
    // one at 0x260.
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_WRITE), 2u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_CSR_READ), 3u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_PLX_READ), 1u);
    // The newest journal entry is at the back, so it must be the CSR read sent last. The reference
    // points into s, which therefore has to outlive it.
    const JournalEntry &last = s.recent.back();
    EXPECT_EQ(last.op, static_cast<uint32_t>(OXLINK_DEBUG_CSR_READ));
    EXPECT_EQ(last.offset, 0x260u);
}

TEST_F(OpenedNode, RegistersFromBoardConfAndWritesSurviveReopen)
{
    // Register keys carry the space and offset, and values may be hexadecimal ("0xF") or decimal
    // ("77").
    sim.set("belmar", 0, "csr.0xC0038", "0xF");
    sim.set("belmar", 0, "plx.0x264", "77");
    reopen();
    auto write = debug(OXLINK_DEBUG_CSR_WRITE, 0x100060, 1);
    EXPECT_EQ(call(write), KU_OK);
    // Reopening between the write and the reads makes the test depend on stored state: 0x100060
    // appears in no setting, so its 1 can come from the earlier write alone.
    reopen();
    auto dip = debug(OXLINK_DEBUG_CSR_READ, 0xC0038);
    auto plx = debug(OXLINK_DEBUG_PLX_READ, 0x264);
    auto written = debug(OXLINK_DEBUG_CSR_READ, 0x100060);
    EXPECT_EQ(call(dip), KU_OK);
    EXPECT_EQ(call(plx), KU_OK);
    EXPECT_EQ(call(written), KU_OK);
    EXPECT_EQ(dip.result, 0xFu);
    EXPECT_EQ(plx.result, 77u);
    EXPECT_EQ(written.result, 1u);
}

TEST_F(OpenedNode, QueriesComeFromBoardConf)
{
    sim.set("belmar", 0, "devtype", "28");
    sim.set("belmar", 0, "query.81", "0x12");
    sim.set("belmar", 0, "driverversion", "0x00050000");
    reopen();
    struct Case {
        uint32_t code;
        int32_t status;
        uint32_t result;
    };
    // Serial 4711 is not set in this test; it belongs to the fixture's node. Code 87 has no
    // setting here, so it must be answered as not supported with a result of 0.
    for (Case c : {Case{KU_QUERY_DEVTYPE, KU_OK, 28}, Case{KU_QUERY_HW_EPLDVERSION, KU_OK, 0x12},
                   Case{KU_QUERY_SERIALNUMBER, KU_OK, 4711}, Case{KU_QUERY_DRIVERVERSION, KU_OK, 0x00050000},
                   Case{87, KU_ERROR_NOTSUPPORTED, 0}}) {
        auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
        query.query = c.code;
        EXPECT_EQ(call(query), c.status) << "query " << c.code;
        EXPECT_EQ(query.result, c.result) << "query " << c.code;
    }
}

TEST_F(OpenedNode, VersionListingComesFromBoardConf)
{
    sim.set("belmar", 0, "devices", "2");
    sim.set("belmar", 0, "modules", "2");
    sim.set("belmar", 0, "module.1.name", "flash");
    sim.set("belmar", 0, "module.1.version", "0x01020616");
    sim.set("belmar", 0, "module.1.date", "0x06092016");
    // The "device.1." prefix limits this comment to the second device. Name, version and date of
    // module 1 are given without a prefix.
    sim.set("belmar", 0, "device.1.module.1.comment", "second board's flash");
    reopen();
    // Checks the status and hands back the whole record, so a caller can go on to examine fields
    // or ignore them for a refused number.
    auto listing = [&](uint32_t device, uint32_t module, int32_t expected) {
        auto record = request<oxlink_versions>(OXLINK_REQ_VERSIONS);
        record.deviceid = device;
        record.moduleid = module;
        EXPECT_EQ(call(record), expected);
        return record;
    };
    // Module 0 describes the driver itself; its name and version are not among the settings made
    // above.
    oxlink_versions driver = listing(0, 0, KU_OK);
    EXPECT_EQ(driver.devicecount, 2u);
    EXPECT_EQ(driver.modulecount, 2u);
    EXPECT_EQ(driver.version, 0x07050000u);
    EXPECT_STREQ(driver.module, "zorsim");
    oxlink_versions flash0 = listing(0, 1, KU_OK);
    EXPECT_STREQ(flash0.module, "flash");
    EXPECT_EQ(flash0.version, 0x01020616u);
    EXPECT_EQ(flash0.date, 0x06092016u);
    // Device 0 must not pick up the text written for device 1, so its comment stays empty.
    EXPECT_STREQ(flash0.comment, "");
    oxlink_versions flash1 = listing(1, 1, KU_OK);
    EXPECT_STREQ(flash1.comment, "second board's flash");
    // Numbers count from 0, so with two devices and two modules the value 2 is the first one out
    // of range for either.
    listing(2, 0, KU_ERROR_PARAMETER);
    listing(0, 2, KU_ERROR_PARAMETER);
}

TEST_F(OpenedNode, LongTextsAreCutToTheirFields)
{
    sim.set("belmar", 0, "module.0.name", std::string(40, 'n'));
    sim.set("belmar", 0, "module.0.comment", std::string(100, 'c'));
    reopen();
    auto record = request<oxlink_versions>(OXLINK_REQ_VERSIONS);
    EXPECT_EQ(call(record), KU_OK);
    // A result of size - 1 means the last byte is the NUL: without one strnlen would return the
    // full size, and a text cut too early would give less.
    EXPECT_EQ(strnlen(record.module, sizeof(record.module)), sizeof(record.module) - 1);
    EXPECT_EQ(strnlen(record.comment, sizeof(record.comment)), sizeof(record.comment) - 1);
}

TEST_F(OpenedNode, FirmwareCheckComesFromBoardConf)
{
    sim.set("belmar", 0, "firmware.current", "2.6.22.1");
    sim.set("belmar", 0, "firmware.recommended", "2.6.23.0");
    sim.set("belmar", 0, "firmware.cardtype", "9");
    sim.set("belmar", 0, "firmware.board.1", "0x010203");
    reopen();
    auto record = request<oxlink_firmware_check>(OXLINK_REQ_FIRMWARE_CHECK);
    EXPECT_EQ(call(record), KU_OK);
    EXPECT_EQ(record.version_major, 2u);
    EXPECT_EQ(record.version_patch, 22u);
    EXPECT_EQ(record.version_fix, 1u);
    EXPECT_EQ(record.recommended_patch, 23u);
    EXPECT_EQ(record.recommended_fix, 0u);
    EXPECT_EQ(record.cardtype, 9u);
    // Just board 1 was configured, so its neighbour must stay 0 rather than share the value.
    EXPECT_EQ(record.board[0], 0u);
    EXPECT_EQ(record.board[1], 0x010203u);
}

TEST_F(OpenedNode, DebugTextIsDeliveredOnceInPiecesAsAsked)
{
    std::string text(700, 'x');
    // Distinct first and last characters make a piece lost or repeated at either end visible in
    // the final comparison.
    text[0] = 'A';
    text[699] = 'Z';
    sim.set("belmar", 0, "debugtext", text);
    reopen();
    std::string got;
    // The sizes add up to 1100 for a text of 700. Served as asked, the calls yield 512, then the
    // remaining 188, then nothing.
    for (uint32_t wanted : {512u, 488u, 100u}) {
        auto record = request<oxlink_debugdump>(OXLINK_REQ_DEBUGTEXT);
        record.size = wanted;
        EXPECT_EQ(call(record), KU_OK);
        // The size field works both ways: it goes in as the wanted length and must come back as
        // the delivered one. If it came back unchanged, the last call would append 100 stray
        // bytes.
        got.append(record.buffer, record.size);
    }
    EXPECT_EQ(got, text);
    auto too_much = request<oxlink_debugdump>(OXLINK_REQ_DEBUGTEXT);
    // One byte more than the largest piece taken above is refused outright, not shortened to fit.
    too_much.size = 513;
    EXPECT_EQ(call(too_much), KU_ERROR_PARAMETER);
}

TEST_F(OpenedNode, KeepsTraceLinesAndDebugOptionTexts)
{
    auto trace = request<oxlink_debugdump>(OXLINK_REQ_TRACE);
    // Copies 11 characters without a NUL and sets no size, so the end of the line has to be found
    // from the zero bytes behind the text.
    std::memcpy(trace.buffer, "hello board", 11);
    EXPECT_EQ(call(trace), KU_OK);
    auto unterminated = request<oxlink_debugdump>(OXLINK_REQ_TRACE);
    // Fills the buffer to its last byte. With no NUL to stop at, the line must end at the buffer's
    // end, giving exactly 512 characters.
    std::memset(unterminated.buffer, 'q', sizeof(unterminated.buffer));
    EXPECT_EQ(call(unterminated), KU_OK);

    auto option = debug(OXLINK_DEBUG_OPTION_SET, 0);
    std::memcpy(option.data, "irq=off", 7);
    option.datacount = 7;
    EXPECT_EQ(call(option), KU_OK);
    auto clear = debug(OXLINK_DEBUG_OPTION_CLEAR, 0);
    EXPECT_EQ(call(clear), KU_OK);
    auto oversized = debug(OXLINK_DEBUG_OPTION_SET, 0);
    // Nothing is put into the data array; the count alone has to cause the refusal.
    oversized.datacount = 5000;
    EXPECT_EQ(call(oversized), KU_ERROR_PARAMETER);

    NodeStats s = stats();
    // An ASSERT, because the lines after it index both elements.
    ASSERT_EQ(s.trace_lines.size(), 2u);
    EXPECT_EQ(s.trace_lines[0], "hello board");
    EXPECT_EQ(s.trace_lines[1], std::string(512, 'q'));
    ASSERT_GE(s.debug_options.size(), 1u);
    EXPECT_EQ(s.debug_options[0], "irq=off");
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_OPTION_CLEAR), 1u);
}

TEST_F(OpenedNode, RequestsTheBoardLacksAreAnsweredNotSupported)
{
    auto jtag = request<oxlink_jtag>(OXLINK_REQ_JTAG);
    EXPECT_EQ(call(jtag), KU_ERROR_NOTSUPPORTED);
    // Flash information travels as a debug operation, so it takes another route than the JTAG
    // request but must end in the same status.
    auto flash = debug(OXLINK_DEBUG_FLASH_INFO, 0);
    EXPECT_EQ(call(flash), KU_ERROR_NOTSUPPORTED);
    auto option = request<oxlink_option>(OXLINK_REQ_OPTION);
    EXPECT_EQ(call(option), KU_ERROR_NOTSUPPORTED);
    // A request that the board cannot serve is still counted under its code.
    EXPECT_EQ(stats().code(OXLINK_REQ_OPTION), 1u);
}

// A board kind whose requests prove the routing: one virtual call each.
class CountingBoard : public Board {
public:
    using Board::Board;
    // Marks the last byte and returns an unusual number, so a caller can tell that the span covers
    // the whole record and that the result came back unaltered. The record must not be empty,
    // since back() needs an element.
    int request(uint32_t code, std::span<std::byte> record) override
    {
        last_code = code;
        last_size = record.size();
        record.back() = std::byte{0x7E};
        return 1234;
    }
    uint32_t last_code = 0;
    size_t last_size = 0;
};

TEST(BoardInterface, GenericRequestGetsExactlyTheRecord)
{
    // The board is made without any node behind it, so the call below reaches nothing but the
    // override.
    BoardContext context{"/nowhere", "belmar", 0, {}};
    CountingBoard board(context);
    std::vector<std::byte> record(40);
    EXPECT_EQ(board.request(150, record), 1234);
    EXPECT_EQ(board.last_size, 40u);
    EXPECT_EQ(record.back(), std::byte{0x7E});
}

TEST(BoardInterface, PowerLossEndsTheProcessAtTheNthRequest)
{
    zorsim::testing::SimDir sim;
    sim.add_node("belmar", 0);
    // The process is meant to die, so a child takes the loss and the parent reads its exit status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open_node("/dev/belmar0");
        auto open = make_record<oxlink_open>(OXLINK_REQ_OPEN);
        send(fd, &open);
        // Armed after the open request, so the count starts with the reads below: the third one
        // must end the process with status 42.
        zorsim::with_board(sim.node_dir("belmar", 0), [](Board &board) { board.end_process_after(3, 42); });
        for (int i = 1; i <= 5; ++i) {
            auto read = make_record<oxlink_debug>(OXLINK_REQ_DEBUG);
            read.base.cmd_magic = open.drivermagic;
            read.debug = OXLINK_DEBUG_CSR_READ;
            send(fd, &read);
            if (i == 3)
                _exit(3); // still running after the third request: wrong
        }
        // The child leaves through _exit and never returns into the test runner, which would
        // otherwise continue in two processes. Destructors are skipped too, so the child does not
        // tear down its copy of sim.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so death by a signal is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST(BoardKinds, FindsMinimalAndNothingElseByDefault)
{
    const BoardKind *minimal = find_board_kind("minimal");
    ASSERT_NE(minimal, nullptr);
    BoardContext context{"/nowhere", "belmar", 0, {}};
    std::unique_ptr<Board> board = minimal->make(context);
    // The cast gives null both for a missing board and for one of another type, so this one check
    // covers both.
    ASSERT_NE(dynamic_cast<MinimalBoard *>(board.get()), nullptr);
    // Names match by exact case, and an empty name finds nothing instead of falling back to a
    // default kind.
    EXPECT_EQ(find_board_kind("Minimal"), nullptr);
    EXPECT_EQ(find_board_kind(""), nullptr);
}

} // namespace
} // namespace zorsim::test
