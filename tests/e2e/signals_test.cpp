// Ctrl-C and kill while the chips are being written: the updater goes on
// to the end, and the boards hold the images afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

const std::string transcript = std::string(E2E_TRANSCRIPTS_DIR) + "/signals_during_write.txt";

// The FPGA flash holds the current image but for the last byte of its
// version word (2.6.21.1 instead of 2.6.22.1): the programmer reads all 14
// blocks and erases and programs block 0.  The main CPLD, the SDI3G CPLD and
// the EEPROM hold older images.
const char *const make_boards =
    "cp firmware/ic1_top_2_6_22_1.bit older.bit && "
    "printf '\\025' | dd of=older.bit bs=1 seek=253 conv=notrunc status=none && "
    "zorsim create boards --fpga older.bit --cpld 287 --sdi3g 128 --plx 1.4.2.1 >/dev/null";

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(Signals, InterruptAndTerminateDuringTheFlashWritesDoNotStopTheUpdate)
{
    Sandbox box;
    zor::test::Finished made = box.run(make_boards);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    ASSERT_NE(box.run("zorsim show boards").out.find("pciversion 2.6.21.1"), std::string::npos);

    std::unique_ptr<zor::test::Child> updater =
        box.start({ZORSIM_BIN, "run", "boards", "--", ZORBOOTSTRAP_BIN, "-a"});
    // Ctrl-C goes to the terminal's foreground process group, kill to one
    // process: both, alternately, every few milliseconds from the first
    // chip's header on.
    using clock = std::chrono::steady_clock;
    int sent = 0, sent_to_fpga = 0;
    const auto give_up = clock::now() + std::chrono::seconds(Sandbox::step_seconds);
    auto next = clock::now();
    while (updater->read_some(5) && clock::now() < give_up) {
        const std::string &out = updater->output_so_far();
        if (!has(out, "  machxo2 ") || has(out, "Firmware upgrade") || clock::now() < next)
            continue;
        next = clock::now() + std::chrono::milliseconds(10);
        if (sent % 2 == 0)
            ::kill(-updater->pid(), SIGINT);
        else
            ::kill(updater->pid(), SIGTERM);
        ++sent;
        if (has(out, "  virtex7 ") && !has(out, "100% Program/Verify"))
            ++sent_to_fpga;
    }
    zor::test::Finished done = updater->finish_within(Sandbox::step_seconds);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.signal, 0);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.err, "");
    EXPECT_GE(sent_to_fpga, 3) << "signals sent while the FPGA's flashes were written; " << sent
                               << " in all";

    const std::string actual = to_visible(done.out);
    if (update_mode()) {
        write_text(transcript, actual);
    } else {
        EXPECT_EQ(line_diff(read_text(transcript), actual), "") << transcript;
    }

    zor::test::Finished shown = box.run(
        "zorsim show boards --compare firmware/ic1_top_2_6_22_1.bit --compare firmware/ironwood_288.jed "
        "--compare firmware/sdi3g_129.jed --compare firmware/plx_1_4_3_1.bin");
    EXPECT_TRUE(has(shown.out, "firmware/ic1_top_2_6_22_1.bit: the fpga flash holds it")) << shown.out;
    EXPECT_TRUE(has(shown.out, "firmware/ironwood_288.jed: cpld main holds it")) << shown.out;
    EXPECT_TRUE(has(shown.out, "firmware/sdi3g_129.jed: cpld main differs, cpld ral differs, cpld sdi3g holds it"))
        << shown.out;
    EXPECT_TRUE(has(shown.out, "firmware/plx_1_4_3_1.bin: the eeprom holds it")) << shown.out;
}

} // namespace
} // namespace zor::e2e
