// A virtual Belmar2 behind the simulated driver, opened by an updater
// session, for the board programmers to run against.  The board's chips are
// inspected through its own files and registers afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../support/stream_capture.h"
#include "../../support/test_names.h"
#include "belmar2/belmar2_board.h"
#include "belmar2/preload.h"
#include "bootstrap.h"
#include "fwgen.h"
#include "kestrel.h"
#include "testing/sim_dir.h"

namespace kestrel_test {

using zorsim::belmar2::Belmar2Board;
using zorsim::testing::KeyValues;

class Belmar2 : public ::testing::Test {
protected:
    void TearDown() override;

    // Adds the board with settings for its first power-up and opens it.
    void open_board(const KeyValues &settings = {});
    // The session's view of the board again, as after a new start.
    void reopen();
    // Cuts the power and opens the board again: the chips' new contents
    // take effect and the board reports their versions.
    void power_cycle();

    // What the board routine writes before it hands a chip to a programmer:
    // the flash controller's reset; the SDI3G module's programming enables,
    // on FPGA firmware (2.6.22.1, loaded here with a power cycle) that
    // passes the SDI3G CPLD port on.
    void reset_flash_controller();
    void open_sdi3g_port();

    // The board behind the node.
    Belmar2Board &board();
    // Changes a board setting now (board.conf and the live board).
    void set(std::string_view key, std::string_view value);

    ku_handle *ku() { return pbs->ku; }
    zorsim::NodeStats stats() const { return sim.stats("belmar", 0); }
    void reset_stats() { sim.reset_stats("belmar", 0); }

    // Standard output from now on; console() ends the capture and returns
    // what was written.
    void capture();
    std::string console();

    zorsim::testing::SimDir sim;
    bs_handle *pbs = nullptr;
    std::unique_ptr<zor::test::StreamCapture> out;
};

// One redraw of the progress bar.
std::string bar(int percent, std::string_view name);
// Every redraw of a phase of `units` steps reported at 0, step, 2*step ...
// below units, then completed: what the bar shows for such a loop.
std::string phase(std::string_view name, size_t units, size_t step);

// Rows of a JEDEC fuse file, as the catalogue's conversion gives them.
std::vector<uint8_t> jedec_rows(const std::vector<uint8_t> &jedec);
std::vector<uint8_t> builtin(std::string_view file);

// A CPLD image of `rows` rows whose row 0 carries `version` (the CPLD
// reports it after power-up).
std::vector<uint8_t> cpld_image(const std::string &version, unsigned rows);

// Counts the requests of one debug operation at one offset among the
// recent requests.
size_t count_requests(const zorsim::NodeStats &s, uint32_t op, uint32_t offset);

} // namespace kestrel_test
