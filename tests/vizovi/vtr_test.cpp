// The deck in the board's virtual time: pre-roll, timed edits and the waits
// that follow them, the faults that would hold a caller for ever, raw deck
// commands, and the slave side with its VDCP hooks.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"
#include "info_board.h"
#include "ku_internal.h"
#include "ku_vtr.h"
#include "video/video.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

constexpr int tc_one_minute = 0x00010000; // 00:01:00:00
constexpr int edit_frames = 100;
// Ticks count frames, so this turns seconds of board time into ticks.
constexpr int fps = 25;

class Vtr : public InfoBoard {
protected:
    void open_video(KeyValues more = {})
    {
        KeyValues settings = {{"video", "on"}, {"videomode", "PAL"}};
        settings.insert(settings.end(), more.begin(), more.end());
        open(settings);
    }

    // Polls the deck once. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    oxlink_masterinfo master()
    {
        oxlink_masterinfo info;
        EXPECT_EQ(ox_vtrpoll(ku, &info, false), KU_OK);
        return info;
    }

    // The board's clock in frames; the outputs passed as null are not wanted. Waits are measured
    // with this, not with the host's clock.
    uint64_t board_tick()
    {
        uint64_t tick = 0;
        EXPECT_EQ(ku_vtrmaster_info(ku, nullptr, nullptr, nullptr, &tick, nullptr), KU_OK);
        return tick;
    }
};

// ---- Master control -----------------------------------------------------

TEST_F(Vtr, AnEditCuesRunsAtItsTickAndEndsWithTheTapePastTheOutPoint)
{
    open_video();
    ASSERT_EQ(ox_vtrpreroll(ku, tc_one_minute, edit_frames), KU_OK);
    EXPECT_EQ(master().vtr_mode, static_cast<uint32_t>(KU_VTR_MODE_CUED));
    // Timecodes hold two decimal digits per byte, hours first: 00:01:00:00 less three seconds is
    // 00:00:57:00, written 0x00005700.
    EXPECT_EQ(master().vtr_timecode, 0x00005700u) << "cued three seconds before the in point";
    // The pre-roll leaves its arguments behind as deck settings: the in point reads back as the
    // timecode, both frame counts as 100. Starting from -1 shows that both words are written.
    for (int opcode : {KU_VTR_INPOINT, KU_VTR_NFRAMES, KU_VTR_NFRAMES_PREROLL}) {
        int value = -1, high = -1;
        EXPECT_EQ(ku_vtrmaster_get(ku, opcode, &value, &high), KU_OK);
        EXPECT_EQ(value, opcode == KU_VTR_INPOINT ? tc_one_minute : edit_frames) << opcode;
        EXPECT_EQ(high, 0);
    }

    uint64_t when = 0;
    ASSERT_EQ(ox_vtrstart(ku, 1, &when), KU_OK);
    const oxlink_masterinfo started = master();
    // The tick comes in two 32-bit words. The high one is widened first, since shifting a 32-bit
    // value by 32 is undefined.
    const uint64_t now = uint64_t{started.vtr_timetick_high} << 32 | started.vtr_timetick_low;
    EXPECT_NE(when, 0u);
    // The difference is unsigned: had the edit tick already passed, it would wrap to a huge number
    // and fail here too.
    EXPECT_LE(when - now, 30u) << "returns when the edit is at most 30 frames away";

    // The edit runs from its tick: the state shows it while it does.
    while (board_tick() < when)
        ku_usleep(ku, 40000);
    uint64_t action = 0;
    int vtrtc = 0;
    // With 0 as third argument no new edit is ordered; the call reports on the one under way,
    // whose tick must be the one ox_vtrstart() gave.
    EXPECT_EQ(ku_vtrcontrol64(ku, 0, 0, 0, 0, &action, &vtrtc, 0), KU_OK);
    EXPECT_EQ(action, when);
    EXPECT_EQ(master().vtr_editing, 1u);

    EXPECT_EQ(ox_vtrwait(ku), KU_OK);
    const oxlink_masterinfo done = master();
    EXPECT_EQ(done.vtr_editing, 0u);
    EXPECT_EQ(done.vtr_mode, 1u) << "stopped";
    // 100 frames at 25 per second are 4 s, so the edit ends at 00:01:04:00; one more second of
    // tape gives 00:01:05:00.
    EXPECT_EQ(done.vtr_timecode, 0x00010500u) << "in point + 100 frames + one second of post-roll";
    // The same query that succeeded during the edit now says that none is running.
    EXPECT_EQ(ku_vtrcontrol64(ku, 0, 0, 0, 0, nullptr, nullptr, 0), KU_ERROR_NOTRUNNING);
}

TEST_F(Vtr, EveryWaitEndsWithATimeoutInBoardTimeWhenTheDeckNeverGetsThere)
{
    struct Case {
        const char *name;
        // Board settings that give the deck one fault; they are passed at opening, so each case
        // opens its own board.
        KeyValues fault;
        std::function<int(ku_handle *)> wait;
    };
    const Case cases[] = {
        {"a deck that never cues",
         {{"deck_never_cues", "on"}},
         [](ku_handle *k) { return ox_vtrpreroll(k, tc_one_minute, edit_frames); }},
        {"no edit ever starts",
         {{"deck_no_edit", "on"}},
         [](ku_handle *k) {
             uint64_t when = 0;
             return ox_vtrstart(k, 0, &when);
         }},
        {"a deck stuck shuttling",
         {{"deck_stuck", "on"}},
         [](ku_handle *k) {
             // Orders the edit that ox_vtrwait() then waits for. KU_ERROR_NOTRUNNING does not mean
             // the order failed, only that the edit has not begun.
             EXPECT_EQ(ku_vtredit(k, tc_one_minute, 10), KU_ERROR_NOTRUNNING) << "still in pre-roll";
             return ox_vtrwait(k);
         }},
    };
    for (const Case &c : cases) {
        open_video(c.fault);
        const uint64_t before = board_tick();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(c.wait(ku), KU_ERROR_TIMEOUT) << c.name;
        // The host's clock must barely move while the board's passes the whole limit: the wait is
        // spent in virtual time.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.name;
        const uint64_t waited = board_tick() - before;
        // The limit in whole seconds times 25 gives ticks. A limit of 60 s, for example, would be
        // 1500 ticks, and the next line would then allow less than 1650.
        EXPECT_GE(waited, static_cast<uint64_t>(KU_VTR_WAIT_LIMIT_US / 1000000 * fps)) << c.name;
        EXPECT_LT(waited, static_cast<uint64_t>(KU_VTR_WAIT_LIMIT_US / 1000000 * fps * 11 / 10)) << c.name;
        close();
    }
}

TEST_F(Vtr, AnErrorDuringPrerollIsAMasterError)
{
    open_video({{"deck_preroll_error", "98"}});
    // The wait ends with a general status; the deck's own code, 98, stays readable in its state.
    EXPECT_EQ(ox_vtrpreroll(ku, tc_one_minute, edit_frames), KU_ERROR_MASTER);
    EXPECT_EQ(master().vtr_error, 98u);
}

TEST_F(Vtr, AnEditTickAlreadyPastCountsAsReached)
{
    // A one-frame pre-roll: the edit tick has passed before the first poll.
    open_video({{"master.preroll", "1"}});
    uint64_t when = 0;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ox_vtrstart(ku, 0, &when), KU_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    const oxlink_masterinfo info = master();
    // Strictly less: the returned edit tick lies behind the board's present one, yet the start
    // above succeeded without waiting for it to come round.
    EXPECT_LT(when, uint64_t{info.vtr_timetick_high} << 32 | info.vtr_timetick_low);
}

TEST_F(Vtr, TicksPastTwoToTheThirtyTwoKeepTheirHighWords)
{
    // The offset is 2 to the 32nd, so every tick of this deck needs its high word.
    open_video({{"deck_tick_offset", "0x100000000"}});
    uint64_t when64 = 0;
    // The edit is still in pre-roll, hence the status, but its tick is already reported in full.
    EXPECT_EQ(ku_vtrcontrol64(ku, 1, 1, tc_one_minute, 10, &when64, nullptr, 0), KU_ERROR_NOTRUNNING);
    EXPECT_GT(when64, 0xFFFFFFFFu);
    int when32 = 0;
    EXPECT_EQ(ku_vtrcontrol(ku, 1, 1, tc_one_minute, 10, &when32, nullptr, 0), KU_ERROR_NOTRUNNING)
        << "an error already found stays the result";
    // The short pre-roll lets the edit be running at the query below, so that no earlier error
    // hides the overflow.
    open_video({{"deck_tick_offset", "0x100000000"}, {"master.preroll", "1"}});
    // A long edit, 1000 frames, so that it has not ended before the query.
    ASSERT_EQ(ku_vtrmaster(ku, KU_VTR_NFRAMES, 1000), KU_OK);
    uint64_t when = 0;
    ASSERT_EQ(ox_vtrstart(ku, 0, &when), KU_OK);
    EXPECT_GT(when, 0xFFFFFFFFu);
    when32 = 0;
    // The caller's int cannot hold the tick, which is an error of its own, but the low word is
    // still delivered: tick 0x100000032 would leave 0x32.
    EXPECT_EQ(ku_vtrcontrol(ku, 0, 0, 0, 0, &when32, nullptr, 0), KU_ERROR_32BITOVERFLOW);
    EXPECT_EQ(static_cast<uint32_t>(when32), static_cast<uint32_t>(when));
}

TEST_F(Vtr, EditFlagsChooseTheCommand)
{
    open_video();
    struct Case {
        int binput, flags, opcode;
    };
    // The low two flag bits choose among the play commands. The last case sets only higher bits,
    // 0x1C & 3 being 0, and gets the same command as no flags.
    for (Case c : {Case{1, 0, KU_VTR_EDIT_RECORD}, Case{0, 0, KU_VTR_EDIT_PLAY}, Case{0, 1, KU_VTR_PLAY},
                   Case{0, 2, KU_VTR_EDIT_PLAY_VAR}, Case{0, 3, KU_VTR_EDIT_PLAY_ALT},
                   Case{0, 0x1C, KU_VTR_EDIT_PLAY}}) {
        // The count depends on the opcode, so a value stored under a different command cannot pass
        // for this one.
        const int frames = 40 + c.opcode;
        // The status is ignored on purpose: it tells whether an edit is running, while this test
        // looks at which command was sent.
        ku_vtrcontrol64(ku, c.binput, 1, tc_one_minute, frames, nullptr, nullptr, c.flags);
        int value = 0;
        ASSERT_EQ(ku_vtrmaster_get(ku, c.opcode, &value, nullptr), KU_OK);
        EXPECT_EQ(value, frames) << c.binput << " " << c.flags;
        EXPECT_EQ(master().vtr_devaction, static_cast<uint32_t>(c.opcode));
    }
    const uint64_t sent = stats().code(OXLINK_REQ_OPTION);
    // Recording together with the plain play flag is contradictory and is refused before anything
    // is sent, as the unchanged request count shows.
    EXPECT_EQ(ku_vtrcontrol64(ku, 1, 1, tc_one_minute, 10, nullptr, nullptr, 1), KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_OPTION), sent);
}

TEST_F(Vtr, TheWaitsTraceTheDeckTimecodeWhenAsked)
{
    open_video();
    // Turns on the trace that the waits print.
    ku->vgui = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ox_vtrpreroll(ku, tc_one_minute, edit_frames), KU_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    // The last line must be the cue point with nothing after it: 6 characters of label, 11 of
    // timecode and the newline make 18.
    EXPECT_EQ(out.rfind("VTRTC 00:00:57:00\n"), out.size() - 18) << out;
    EXPECT_EQ(out.find("VTRTC "), 0u) << out;
    EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 5) << "one line per poll while the deck winds";
}

TEST_F(Vtr, HandleChecksComeFirst)
{
    open_video();
    ku_handle closed = zortest::closed_handle();
    int value = 7, high = 7;
    EXPECT_EQ(ku_vtrmaster(nullptr, 0, 0), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_vtrmaster_get(&closed, 0, &value, &high), KU_ERROR_KUMAGIC);
    // Both outputs started at 7: a refused call still clears them.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(ku_vtredit(nullptr, 0, 0), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_vtrmaster_raw(&closed, const_cast<char *>("200"), nullptr), KU_ERROR_KUMAGIC);
}

// ---- Raw deck commands --------------------------------------------------

TEST(VtrRawText, DigitsMakeTheCodeAndTheDataBytes)
{
    struct Case {
        const char *text;
        uint32_t command, length;
        std::vector<uint8_t> data; // the first bytes of the data
    };
    // The first three hex digits make the command, padded with zeros on the right, so "2" gives
    // 0x200. Separators are skipped. Later digits pair into bytes, and only full pairs count: in
    // "2001" the last 1 lands in the high half of the first byte, 0x10, while the length stays 0.
    const Case cases[] = {
        {"200 01", 0x200, 1, {0x01}},
        {"2001", 0x200, 0, {0x10}},
        {"6-1-2 0a:FF", 0x612, 2, {0x0A, 0xFF}},
        {"2", 0x200, 0, {}},
        {"4a9 000102030405060708090a0b0c0d0e0f", 0x4A9, 16, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        ku_vtr_rawcommand cmd{};
        ASSERT_EQ(ku_vtr_parse_raw(c.text, &cmd), KU_OK) << c.text;
        EXPECT_EQ(cmd.command, c.command) << c.text;
        EXPECT_EQ(cmd.length, c.length) << c.text;
        // Runs over the expected bytes and not over cmd.length, so the uncounted half byte is
        // checked as well.
        for (size_t i = 0; i < c.data.size(); ++i)
            EXPECT_EQ(cmd.data[i], c.data[i]) << c.text << " byte " << i;
    }
    // The long entry fills all 16 data bytes with 32 digits and adds one more. The null needs its
    // cast because the list must have a single element type.
    for (const char *bad : {static_cast<const char *>(""), "xyz", "4a9 000102030405060708090a0b0c0d0e0f1",
                            static_cast<const char *>(nullptr)}) {
        ku_vtr_rawcommand cmd{};
        EXPECT_EQ(ku_vtr_parse_raw(bad, &cmd), KU_ERROR_PARAMETER) << (bad ? bad : "null");
    }
}

TEST_F(Vtr, RawCommandsGetTheDecksReplies)
{
    open_video();
    // Puts the tape at 00:00:57:00 and the deck in its cued state, which the time and status
    // replies below report.
    ASSERT_EQ(ox_vtrpreroll(ku, tc_one_minute, edit_frames), KU_OK);
    struct Case {
        const char *command, *reply;
    };
    // The order matters: the status is asked while the deck is still cued, and the stop after it
    // changes the mode checked at the end.
    const Case cases[] = {
        {"011", "111 20 25"},             // device type
        {"60C 01", "704 00 57 00 00"},    // current time: ff ss mm hh
        {"620 05", "725 00 a0 00 00 0e"}, // status: standby and stop; mode 14
        {"2 00", "101"},                  // stop
        {"0ff", "112 01"},                // unknown: NAK
    };
    for (const Case &c : cases) {
        // Starts with other text, so a reply that was not written would show.
        char reply[ku_vtr_reply_text_size] = "garbage";
        EXPECT_EQ(ku_vtrmaster_raw(ku, const_cast<char *>(c.command), reply), KU_OK) << c.command;
        EXPECT_STREQ(reply, c.reply) << c.command;
    }
    EXPECT_EQ(master().vtr_mode, 1u) << "the raw stop stopped the deck";
    // The reply may be left out.
    EXPECT_EQ(ku_vtrmaster_raw(ku, const_cast<char *>("200"), nullptr), KU_OK);
}

TEST_F(Vtr, RawCommandsTheRecordCannotHoldAreRefusedUnsent)
{
    open_video();
    const uint64_t sent = stats().code(OXLINK_REQ_MASTERRAW);
    char reply[ku_vtr_reply_text_size] = "x";
    EXPECT_EQ(ku_vtrmaster_raw(ku, const_cast<char *>("xyz"), reply), KU_ERROR_PARAMETER);
    // Seventeen data bytes, one more than a record holds.
    EXPECT_EQ(ku_vtrmaster_raw(ku, const_cast<char *>("200 00112233445566778899aabbccddeeff00"), reply),
              KU_ERROR_PARAMETER);
    EXPECT_EQ(stats().code(OXLINK_REQ_MASTERRAW), sent);
}

TEST(VtrRawText, ReplyBytesStopAtTheRecordsSixteen)
{
    oxlink_masterraw rec{};
    rec.reply_command = 0x720;
    // Claims far more than the 16 bytes the record has; the text must follow the record's size and
    // not this number.
    rec.reply_length = 200;
    for (uint8_t i = 0; i < 16; ++i)
        rec.reply_data[i] = i;
    // The eight spare bytes keep their Z unless the text runs past its stated size.
    char out[ku_vtr_reply_text_size + 8];
    std::memset(out, 'Z', sizeof out);
    ku_vtr_reply_text(rec, out);
    // Three digits and sixteen times a space with two digits: 51 characters before the terminator.
    EXPECT_STREQ(out, "720 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    EXPECT_EQ(out[ku_vtr_reply_text_size], 'Z');
}

// ---- Slave side ---------------------------------------------------------

TEST_F(Vtr, SlaveSettingsAndTheSlaveRecordRoundTrip)
{
    open_video();
    EXPECT_EQ(ku_vtrslave_set(ku, 46, 1), KU_OK);
    int value = 0;
    EXPECT_EQ(ku_vtrslave_get(ku, 46, &value), KU_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ku_vtrslave_set(ku, 64, 1), KU_ERROR_PARAMETER);

    ku_slaveinfo in{};
    in.edit_inpoint = 0x00010000;
    in.edit_outpoint = 0x00020000;
    in.setup_preroll = 75;
    in.status_data[3] = 0x81;
    in.command_tick = 1234;
    ASSERT_EQ(ku_slaveinfo_set(ku, &in), KU_OK);
    ku_slaveinfo out{};
    ASSERT_EQ(ku_slaveinfo_get(ku, &out, nullptr), KU_OK);
    EXPECT_EQ(out.edit_inpoint, in.edit_inpoint);
    EXPECT_EQ(out.edit_outpoint, in.edit_outpoint);
    EXPECT_EQ(out.setup_preroll, 75);
    EXPECT_EQ(out.status_data[3], 0x81);
    EXPECT_EQ(out.command_tick, 1234);
    ku_overlapped ov{};
    // This call has no overlapped form, so passing one is refused.
    EXPECT_EQ(ku_slaveinfo_get(ku, &out, &ov), KU_ERROR_PARAMETER);
}

TEST_F(Vtr, TheEditControllersCommandsArriveInTheSlaveRecordAndTheVdcpList)
{
    // Each entry is a time and a command in hex. The first three have arrived by the time the test
    // reads; the last lies too far ahead to arrive during it.
    open_video({{"slave_script", "0:200,0:20102,0:0a1,99999999:200"}});
    ku_slaveinfo info{};
    ASSERT_EQ(ku_slaveinfo_get(ku, &info, nullptr), KU_OK);
    EXPECT_EQ(info.command_cmd, 0x0A1);
    EXPECT_EQ(info.command_length, 0);
    // The record has room for one command: of the three that arrived before this read the last is
    // shown and two are counted as lost. The next read finds nothing new and counts 0.
    EXPECT_EQ(info.command_lost, 2);
    ASSERT_EQ(ku_slaveinfo_get(ku, &info, nullptr), KU_OK);
    EXPECT_EQ(info.command_cmd, 0x0A1) << "the last command stays";
    EXPECT_EQ(info.command_lost, 0);

    ku_slave_vdcphook_cmd list[8] = {};
    unsigned count = 99;
    ASSERT_EQ(ku_slave_vdcphook_commandlist(ku, list, 8, &count), KU_OK);
    ASSERT_EQ(count, 3u);
    // Unlike the slave record, this list keeps all three commands. Numbers start at 1, so index 1
    // holds number 2, the script's 20102.
    EXPECT_EQ(list[1].seqnr, 2u);
    EXPECT_EQ(list[1].data[0], 0x02);
    EXPECT_EQ(list[1].data[1], 0x01);
    EXPECT_EQ(list[1].data[2], 0x02);
    const unsigned char status[3] = {1, 2, 3};
    EXPECT_EQ(ku_slave_vdcphook_status(ku, 2, status, 3), KU_OK);
    EXPECT_EQ(ku_slave_vdcphook_status(ku, 2, status, 2), KU_ERROR_PARAMETER);
    // Number 4 would be the script's last entry, and a status is taken only for a command that has
    // come in.
    EXPECT_EQ(ku_slave_vdcphook_status(ku, 4, status, 3), KU_ERROR_PARAMETER) << "not yet arrived";

    const uint64_t sent = stats().code(OXLINK_REQ_SLAVEVDCPHOOK);
    count = 99;
    // Room for no entries is not an error: the request still goes to the board, as the count one
    // higher shows, and the result is 0.
    EXPECT_EQ(ku_slave_vdcphook_commandlist(ku, list, 0, &count), KU_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stats().code(OXLINK_REQ_SLAVEVDCPHOOK), sent + 1);
    EXPECT_EQ(ku_slave_vdcphook_commandlist(ku, nullptr, 8, &count), KU_ERROR_PROGRAM);
}

TEST_F(Vtr, ADriverClaimingMoreThanItsRecordsHoldIsClamped)
{
    open_video({{"slave_script", "0:200,0:201"},
                {"vdcp_entrycount", "200"},
                {"vdcp_clip", "clip-7"},
                {"vdcp_cliplength", "255"}});
    // Room for all 200 claimed entries, so the limit of 8 seen below comes from the record and not
    // from the caller's size.
    std::vector<ku_slave_vdcphook_cmd> list(200);
    unsigned count = 0;
    ASSERT_EQ(ku_slave_vdcphook_commandlist(ku, list.data(), 200, &count), KU_OK);
    EXPECT_EQ(count, 8u);

    // Exactly the 253 bytes a clip name may take; copying the claimed 255 would write two bytes
    // past the end.
    auto clip = std::make_unique<char[]>(253);
    unsigned char length = 0;
    int speed = 0;
    ASSERT_EQ(ku_slaveinfo_vdcp(ku, nullptr, nullptr, clip.get(), &length, nullptr, &speed), KU_OK);
    EXPECT_EQ(length, 253);
    EXPECT_EQ(std::string(clip.get(), 6), "clip-7");
    // Normal speed, 1.0 in 16.16 fixed point.
    EXPECT_EQ(speed, 0x10000);
}

TEST_F(Vtr, TheVdcpFilterRoundTripsAndWantsItsSize)
{
    open_video();
    unsigned char filter[128];
    // The values wrap at 256, 86 * 3 = 258 becoming 2, but no two of the 128 are equal, so a
    // shifted or swapped byte would show.
    for (int i = 0; i < 128; ++i)
        filter[i] = static_cast<unsigned char>(i * 3);
    ASSERT_EQ(ku_slave_vdcphook_filter_set(ku, filter, 128, 0), KU_OK);
    unsigned char back[128] = {};
    ASSERT_EQ(ku_slave_vdcphook_filter_get(ku, back, 128, 0), KU_OK);
    EXPECT_EQ(std::memcmp(back, filter, 128), 0);
    // The size must be exactly 128; one byte less is refused.
    EXPECT_EQ(ku_slave_vdcphook_filter_get(ku, back, 127, 0), KU_ERROR_PROGRAM);
    EXPECT_EQ(ku_slave_vdcphook_filter_set(ku, nullptr, 128, 0), KU_ERROR_PROGRAM);
}

} // namespace
