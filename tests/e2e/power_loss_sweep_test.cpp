// The power fails at many points of an update, in every phase of every
// chip; after a power-up the operator runs the updater again, as the user
// guide says: plainly, `zorbootstrap -a`.  Every board must then hold every
// image and report its version.
//
// What the hardware allows, and therefore the recovery path checked here:
// - A CPLD cut between its erase and its DONE has no configuration: it
//   reports no version and is written again by any run.
// - An FPGA flash cut mid-write cannot load (its stream is not whole or
//   fails its CRC): the FPGA reports version 0.  The SDI3G module's CPLD is
//   then out of reach (the FPGA's firmware is too old to pass its
//   configuration port on), so the run writes the rest, says "Firmware
//   upgrade incomplete!" and a second run after a power-up finishes the
//   job.  Such points count as recovered in two runs.
// - An EEPROM cut mid-write has no signature (the updater clears it first
//   and writes it last): the switch loads nothing and reports version 0.
//
// Small images from a container keep each run to some 14,000 requests.
// One run is first made in this process to journal its requests and place
// the cut points by phase.  The built-in images are then cut at a few
// seeded random points of their run.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "frontend.h"
#include "fwgen.h"
#include "power_loss_plan.h"
#include "session.h"
#include "testing/sim_dir.h"

namespace {

zor::e2e::RunJournal *journal_in_progress = nullptr;
zorsim::testing::SimDir *journal_sim = nullptr;

} // namespace

// The programmers pause whenever a chip is busy, after every page program,
// erase, register write, CPLD row and EEPROM word: often enough for the
// node's journal (the last 4096 requests) to be taken before it wraps.  The
// pause itself passes in the board's virtual time.
extern "C" int ku_usleep(ku_handle *, int usec)
{
    if (journal_in_progress)
        journal_in_progress->add(journal_sim->stats("belmar", 0));
    const timespec pause{usec / 1000000, (usec % 1000000) * 1000L};
    nanosleep(&pause, nullptr);
    return KU_OK;
}

namespace zor::e2e {
namespace {

namespace fs = std::filesystem;

const std::string update = "zorbootstrap -a -r update.bin";

void write_file(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Rows of a CPLD image whose row 0 starts with the version word.
std::vector<uint8_t> cpld_rows(uint32_t version, unsigned rows, unsigned seed)
{
    std::vector<uint8_t> bytes(rows * 16u);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 37 + seed * 101) ^ (i >> 3));
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(version >> (24 - 8 * k));
    return bytes;
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The line of `show` output that starts with `prefix` (after blanks).
std::string line_of(const std::string &text, const std::string &prefix)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.compare(line.find_first_not_of(' '), prefix.size(), prefix) == 0)
            return line;
    return "";
}

struct Recovery {
    int runs = 0;
    bool holds = false;
    std::string reason; // why not, when it does not
};

// What a board holds when the update is done: the text `zorsim show` gives
// for it, by what it is about.
struct Check {
    const char *what;
    std::string part;
};

struct Expected {
    std::string compare; // --compare options of zorsim show
    std::vector<Check> checks;
};

const Expected small_images = {
    " --compare new.bit --compare main.rows --compare sdi3g.rows --compare plx.bin",
    {
        {"cpld main", "main.rows: cpld main holds it"},
        {"fpga flash", "new.bit: the fpga flash holds it"},
        {"eeprom", "plx.bin: the eeprom holds it"},
        {"cpld sdi3g", "cpld sdi3g holds it"},
        {"cpld main version", "cpld 2.8.8.0 "},
        {"fpga version", "pciversion 2.6.23.1 "},
        {"eeprom version", "pcie 1.4.3.2 "},
        {"sdi3g version", "sdi3g 1.2.9.0"},
    }};

const Expected builtin_images = {
    " --compare firmware/ic1_top_2_6_22_1.bit --compare firmware/ironwood_288.jed"
    " --compare firmware/sdi3g_129.jed --compare firmware/plx_1_4_3_1.bin",
    {
        {"cpld main", "ironwood_288.jed: cpld main holds it"},
        {"fpga flash", "ic1_top_2_6_22_1.bit: the fpga flash holds it"},
        {"eeprom", "plx_1_4_3_1.bin: the eeprom holds it"},
        {"cpld sdi3g", "cpld sdi3g holds it"},
        {"cpld main version", "cpld 2.8.8.0 "},
        {"fpga version", "pciversion 2.6.22.1 "},
        {"eeprom version", "pcie 1.4.3.1 "},
        {"sdi3g version", "sdi3g 1.2.9.0"},
    }};

// Runs the updater on the boards in `dir` until it no longer asks for a
// further run (at most twice), each run followed by a power cycle, then
// checks what the chips hold and report.
Recovery recover(const Sandbox &box, const std::string &dir, const std::string &command,
                 const Expected &expected)
{
    Recovery r;
    std::string outputs;
    for (;;) {
        ++r.runs;
        // The run, then the power-up that loads what it wrote.
        zor::test::Finished run = box.run("zorsim run " + dir + " -- " + command +
                                          "; s=$?; zorsim power-cycle " + dir + " >/dev/null; exit $s");
        outputs += run.out;
        // Status 3 goes with "Firmware upgrade incomplete!": a further run.
        const bool incomplete = run.status == 3 && has(run.out, "Firmware upgrade incomplete!");
        if ((run.status != 0 && !incomplete) || !run.err.empty()) {
            r.reason = "run " + std::to_string(r.runs) + " ended with " + status_text(run) + " " + run.err;
            return r;
        }
        if (!has(run.out, "Firmware upgrade incomplete!") || r.runs == 2)
            break;
    }
    const std::string shown = box.run("zorsim show " + dir + expected.compare).out;
    for (const Check &c : expected.checks)
        if (!has(shown, c.part))
            r.reason += std::string(r.reason.empty() ? "" : ", ") + c.what + " wrong";
    // What the runs passed over as up to date, when that left a chip wrong.
    if (!r.reason.empty()) {
        std::istringstream in(outputs);
        for (std::string line; std::getline(in, line);)
            if (has(line, "skipped. Already up-to-date."))
                r.reason += "; run said:" + line;
    }
    r.holds = r.reason.empty();
    return r;
}

struct Tally {
    int tried = 0, recovered = 0, in_two_runs = 0;
};

class PowerLossSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path dir = box.path();
        zorfwgen::BitstreamDesc fpga_new, fpga_old;
        fpga_new.version = zorfwgen::version_word(2, 6, 23, 1);
        fpga_new.size = 8194; // two 4 KiB windows from the sync word on
        fpga_old.version = zorfwgen::version_word(2, 6, 21, 1);
        fpga_old.size = 12002;
        zorfwgen::PlxDesc plx;
        plx.version = zorfwgen::version_word(1, 4, 3, 2);
        plx.count = 66;
        write_file(dir / "new.bit", zorfwgen::make_bitstream(fpga_new));
        write_file(dir / "old.bit", zorfwgen::make_bitstream(fpga_old));
        write_file(dir / "plx.bin", zorfwgen::make_plx(plx));
        write_file(dir / "main.rows", cpld_rows(zorfwgen::version_word(2, 8, 8, 0), 16, 1));
        write_file(dir / "sdi3g.rows", cpld_rows(zorfwgen::version_word(1, 2, 9, 0), 16, 2));
        zor::test::Finished made =
            box.run("zorfw pack update.bin --board 28 --chip 0 --version 2.8.8.0 main.rows "
                    "--chip 1 --version 2.6.23.1 new.bit --chip 2 --version 1.4.3.2 plx.bin "
                    "--chip 9 --version 1.2.9.0 sdi3g.rows >/dev/null && "
                    "zorsim create pristine --fpga old.bit --cpld 287 --sdi3g 128 --plx 1.4.2.1 >/dev/null");
        ASSERT_EQ(made.status, 0) << made.out << made.err;
    }

    // The whole update once, in this process, with its requests journalled.
    void journal_a_run(RunJournal &journal)
    {
        zorsim::testing::SimDir sim;
        zor::test::Finished copied =
            box.run("cp -r --sparse=always pristine/belmar0 '" + sim.node_dir("belmar", 0) + "'");
        ASSERT_EQ(copied.status, 0) << copied.err;
        const std::string container = (fs::path(box.path()) / "update.bin").string();
        std::vector<std::string> args = {"zorbootstrap", "-a", "-r", container};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        journal_in_progress = &journal;
        journal_sim = &sim;
        int status;
        std::string out;
        {
            zor::test::StreamCapture capture(stdout);
            status = bs_main(static_cast<int>(args.size()), argv.data());
            out = capture.take();
        }
        journal.add(sim.stats("belmar", 0));
        journal_in_progress = nullptr;
        ASSERT_EQ(status, 0) << out;
        ASSERT_TRUE(has(out, "Firmware upgrade finished.")) << out;
    }

    Sandbox box;
};

TEST_F(PowerLossSweep, EveryCutIsRepairedByTheRunTheGuideAdvises)
{
    RunJournal journal;
    journal_a_run(journal);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(journal.first_gap(), 0u) << "the snapshots missed requests of the counting run";
    const RunPhases phases = find_phases(journal);
    ASSERT_EQ(phases.problem(), "");
    const std::vector<CutPoint> cuts = plan_cuts(phases);
    ASSERT_GE(cuts.size(), 50u);
    std::printf("a full run: %llu requests; main CPLD DONE at %llu, flash erases %llu-%llu, "
                "SDI3G CPLD DONE at %llu\n",
                static_cast<unsigned long long>(journal.size()),
                static_cast<unsigned long long>(phases.main.done),
                static_cast<unsigned long long>(phases.first_erase),
                static_cast<unsigned long long>(phases.last_erase),
                static_cast<unsigned long long>(phases.sdi3g.done));

    std::map<std::string, Tally> tally;
    std::vector<std::string> order;
    std::map<std::string, int> plain_failures;
    int recovered = 0, not_recovered = 0;
    for (const CutPoint &cut : cuts) {
        const std::string key = cut.chip + ": " + cut.phase;
        if (!tally.count(key))
            order.push_back(key);
        Tally &t = tally[key];
        ++t.tried;
        SCOPED_TRACE("power cut after request " + std::to_string(cut.after) + " (" + key + ")");

        // (exec: the shell's status is the killed run's.)
        zor::test::Finished cut_run =
            box.run("rm -rf boards plain && cp -r --sparse=always pristine boards && "
                    "zorsim set boards 0 power_loss_after=" +
                    std::to_string(cut.after) + " && exec zorsim run boards -- " + update);
        ASSERT_EQ(cut_run.err, "");
        EXPECT_EQ(cut_run.signal, 9) << "the run was not cut: " << cut_run.out;

        // The cut lands on the planned request: DONE is set by exactly the
        // request of its frame's close.
        for (const auto &[cpld, done] : {std::pair<std::string, uint64_t>{"cpld main", phases.main.done},
                                         std::pair<std::string, uint64_t>{"cpld sdi3g", phases.sdi3g.done}}) {
            if (cut.after + 1 == done || cut.after == done) {
                const std::string state = box.run("zorsim show boards").out;
                EXPECT_EQ(has(line_of(state, cpld), "DONE not set"), cut.after < done) << state;
            }
        }

        ASSERT_EQ(box.run("zorsim power-cycle boards >/dev/null").status, 0);
        const Recovery plain = recover(box, "boards", update, small_images);
        EXPECT_TRUE(plain.holds) << plain.reason;
        if (plain.holds) {
            ++recovered;
            ++t.recovered;
            t.in_two_runs += plain.runs == 2;
        } else {
            ++not_recovered;
            std::printf("not recovered: cut after %llu (%s): %s\n",
                        static_cast<unsigned long long>(cut.after), key.c_str(), plain.reason.c_str());
        }
    }

    std::printf("\npower cuts: %zu tried, %d recovered by a plain run, %d not recovered\n", cuts.size(),
                recovered, not_recovered);
    std::printf("%-26s %5s %9s %12s\n", "phase", "tried", "recovered", "in two runs");
    for (const std::string &key : order) {
        const Tally &t = tally[key];
        std::printf("%-26s %5d %9d %12d\n", key.c_str(), t.tried, t.recovered, t.in_two_runs);
    }
}

// The built-in images, whole size: cuts at seeded random points of a run.
TEST(PowerLossBuiltin, CutsAtRandomPointsAreRepairedByAPlainRun)
{
    Sandbox box;
    ASSERT_EQ(
        box.run("zorsim create pristine --fpga 2.6.21.1 --cpld 287 --sdi3g 128 --plx 1.4.2.1 >/dev/null && "
                "cp -r --sparse=always pristine counted && "
                "zorsim run counted -- zorbootstrap -a >/dev/null")
            .status,
        0);
    const std::string counted = box.run("zorsim show counted").out;
    const std::string requests = line_of(counted, "since power-up:");
    const uint64_t total = std::stoull(requests.substr(requests.find(':') + 1));
    ASSERT_GT(total, 1000000u) << counted;
    std::mt19937_64 random(16);
    for (int i = 0; i < 3; ++i) {
        const uint64_t after = 1 + random() % (total - 1);
        SCOPED_TRACE("power cut after request " + std::to_string(after) + " of " + std::to_string(total));
        zor::test::Finished cut_run =
            box.run("rm -rf boards && cp -r --sparse=always pristine boards && "
                    "zorsim set boards 0 power_loss_after=" +
                    std::to_string(after) + " && exec zorsim run boards -- zorbootstrap -a");
        EXPECT_EQ(cut_run.signal, 9) << "the run was not cut: " << cut_run.out;
        ASSERT_EQ(box.run("zorsim power-cycle boards >/dev/null").status, 0);
        const Recovery plain = recover(box, "boards", "zorbootstrap -a", builtin_images);
        EXPECT_TRUE(plain.holds) << plain.reason;
    }
}
} // namespace
} // namespace zor::e2e
