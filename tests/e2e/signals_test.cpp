// Ctrl-C and kill at the question and in every phase of the update: the
// updater goes on to the end, and the boards hold the images afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "fwgen.h"
#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

const std::string transcript = std::string(E2E_TRANSCRIPTS_DIR) + "/signals_during_write.txt";

// The FPGA flash holds the current image but for the last byte of its
// version word (2.6.21.1 instead of 2.6.22.1): the programmer reads all 14
// blocks and erases and programs block 0.  The main CPLD, the SDI3G CPLD and
// the EEPROM hold older images.
// older.bit: the built-in image with version 2.6.21.1 (written by the test).
const char *const make_boards =
    "zorsim create boards --fpga older.bit --cpld 287 --sdi3g 128 --plx 1.4.2.1 >/dev/null";

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The chips' headers as the programmers print them.
constexpr const char *headers[][2] = {{"  machxo2 ", "main CPLD"},
                                      {"  virtex7 ", "FPGA flash"},
                                      {"  plx     ", "EEPROM"},
                                      {"  sdi3g     ", "SDI3G CPLD"}};

// The phase the updater shows at the end of `out`: the last chip header and
// the last progress bar after it.  A CPLD identifies, enables and erases
// itself before its first bar; the FPGA's flashes read, erase, program and
// read back each block under one bar, and only block 0 differs here, so
// the bar's first 7 % (block 0 of 14) hold its erase, program and verify.
std::string phase_of(const std::string &out)
{
    size_t at = std::string::npos;
    const char *chip = nullptr;
    for (const auto &h : headers) {
        size_t p = out.rfind(h[0]);
        if (p != std::string::npos && (at == std::string::npos || p > at)) {
            at = p;
            chip = h[1];
        }
    }
    if (!chip)
        return "";
    const std::string rest = out.substr(at);
    if (has(rest, "% Verify"))
        return std::string(chip) + ": verify";
    const size_t bar = rest.rfind("] ");
    if (bar == std::string::npos)
        return std::string(chip) +
               (std::string(chip) == "FPGA flash" ? ": setup" : ": identify, enable, erase");
    if (std::string(chip) == "FPGA flash") {
        const int percent = std::atoi(rest.c_str() + bar + 2);
        return percent <= 6 ? "FPGA flash: block 0 read, erase, program, verify"
                            : "FPGA flash: other blocks read";
    }
    return std::string(chip) + ": program";
}

// Every phase a signal must meet; each lasts long enough on the board below
// for signals a few milliseconds apart.
const char *const phases[] = {
    "the question",
    "main CPLD: identify, enable, erase",
    "main CPLD: program",
    "main CPLD: verify",
    "FPGA flash: setup",
    "FPGA flash: block 0 read, erase, program, verify",
    "FPGA flash: other blocks read",
    "EEPROM: program",
    "EEPROM: verify",
    "SDI3G CPLD: identify, enable, erase",
    "SDI3G CPLD: program",
    "SDI3G CPLD: verify",
};

TEST(Signals, InterruptAndTerminateAtTheQuestionAndInEveryPhaseDoNotStopTheUpdate)
{
    Sandbox box;
    // The built-in image but for its version word and CRC words: only its
    // first and last blocks differ.
    std::vector<uint8_t> older = zorfwgen::make_builtin("ic1_top_2_6_22_1.bit");
    ASSERT_TRUE(zorfwgen::restamp_bitstream(older, zorfwgen::version_word(2, 6, 21, 1)));
    {
        std::ofstream out(box.path() + "/older.bit", std::ios::binary);
        out.write(reinterpret_cast<const char *>(older.data()), static_cast<std::streamsize>(older.size()));
    }
    zor::test::Finished made = box.run(make_boards);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    ASSERT_NE(box.run("zorsim show boards").out.find("pciversion 2.6.21.1"), std::string::npos);
    // Slower chips, so that every phase lasts some tens of milliseconds of
    // real time: the board keeps real time, the busy periods last status
    // reads instead of their durations, and the programmers' pauses between
    // those reads really wait (the CPLDs' erase, the flashes' register
    // writes and erase, the EEPROM controller's reads).
    ASSERT_EQ(box.run("zorsim set boards 0 realtime=1 timing_factor=0.000001 cpld_erase_busy_reads=10 "
                      "flash_wrr_busy_reads=1 flash_erase_busy_reads=6 eeprom_busy_reads=50")
                  .status,
              0);

    std::unique_ptr<zor::test::Child> updater =
        box.start({ZORSIM_BIN, "run", "boards", "--", ZORBOOTSTRAP_BIN});
    // Ctrl-C goes to the terminal's foreground process group, kill to one
    // process: both, alternately.
    int sent = 0;
    std::map<std::string, int> sent_in;
    auto send = [&sent, &updater] {
        if (sent % 2 == 0)
            ::kill(-updater->pid(), SIGINT);
        else
            ::kill(updater->pid(), SIGTERM);
        ++sent;
    };

    // At the question neither is an answer: the answer typed afterwards is.
    ASSERT_TRUE(updater->wait_for_output("or any other key and 'Enter' to abort:"))
        << updater->output_so_far();
    for (int k = 0; k < 10; ++k) {
        send();
        updater->read_some(3);
    }
    sent_in["the question"] = sent;
    EXPECT_FALSE(has(updater->output_so_far(), "Update aborted")) << updater->output_so_far();
    updater->write_input("a\n");

    // Then every few milliseconds to the closing lines.  Standard output
    // is a pipe, flushed at each progress bar: a chip's header arrives with
    // its first bar, so the signals sent before it arrived count for the
    // chip's first steps.
    using clock = std::chrono::steady_clock;
    const auto give_up = clock::now() + std::chrono::seconds(Sandbox::step_seconds);
    auto next = clock::now();
    size_t seen = updater->output_so_far().size();
    int unplaced = 0;
    while (updater->read_some(1) && clock::now() < give_up) {
        const std::string &out = updater->output_so_far();
        if (out.size() != seen) {
            size_t upto = seen;
            for (const auto &h : headers) {
                const size_t p = out.find(h[0], seen);
                if (p != std::string::npos && (upto == seen || p + std::strlen(h[0]) < upto))
                    upto = p + std::strlen(h[0]);
            }
            sent_in[phase_of(out.substr(0, upto))] += unplaced;
            unplaced = 0;
            seen = out.size();
        }
        if (has(out, "Firmware upgrade") || clock::now() < next)
            continue;
        next = clock::now() + std::chrono::milliseconds(3);
        send();
        ++unplaced;
    }
    zor::test::Finished done = updater->finish_within(Sandbox::step_seconds);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.signal, 0);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.err, "");
    std::printf("signals sent: %d\n", sent);
    for (const char *phase : phases) {
        std::printf("  %4d during %s\n", sent_in[phase], phase);
        EXPECT_GE(sent_in[phase], 2) << "signals sent during " << phase;
    }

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
    EXPECT_TRUE(
        has(shown.out, "firmware/sdi3g_129.jed: cpld main differs, cpld ral differs, cpld sdi3g holds it"))
        << shown.out;
    EXPECT_TRUE(has(shown.out, "firmware/plx_1_4_3_1.bin: the eeprom holds it")) << shown.out;
}

} // namespace
} // namespace zor::e2e
