// The MachXO2 programmer against the virtual Belmar2's CPLDs.
#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

using zorsim::belmar2::cpld_main;
using zorsim::belmar2::cpld_sdi3g;

constexpr unsigned main_port = 0x150000;
constexpr unsigned sdi3g_port = 0xCF000;
constexpr unsigned ral_port = 0x8F000;
// Relative to a port's base: the main CPLD's transmit register is at 0x1501C4.
constexpr unsigned tx_register = 0x1C4;

const std::string timeout_text = "KU_ERROR_TIMEOUT. Operation timed out.";

// Runs the programmer on a port and looks at the result from two sides: frames() rebuilds what was
// sent from the driver's journal, and done() reads the simulated chip's stored state without going
// through the session.
class Machxo2Program : public Belmar2 {
protected:
    int program(unsigned port, std::vector<uint8_t> rows, unsigned version = 0x04010203)
    {
        char description[] = "cpld test";
        return machxo2_program(pbs, port, version, description, rows.data(),
                               static_cast<unsigned>(rows.size()));
    }
    // Callers pass the name with its padding, since the expected spacing differs from port to
    // port.
    static std::string header(const char *name, size_t size)
    {
        return "  " + std::string(name) + " 1.2.3.4\t" + std::to_string(size) + "\t'cpld test'\n\n";
    }
    bool done(unsigned cpld) { return board().context().nv->cpld[cpld].done != 0; }

    // The command bytes sent to a port's transmit register, frame by frame:
    // each frame starts with its command byte.
    std::vector<std::vector<uint32_t>> frames(unsigned port)
    {
        std::vector<std::vector<uint32_t>> result;
        const zorsim::NodeStats s = stats();
        bool open = false;
        for (const zorsim::JournalEntry &e : s.recent) {
            if (e.code != OXLINK_REQ_DEBUG || e.op != OXLINK_DEBUG_CSR_WRITE)
                continue;
            if (e.offset == port + 0x1C0) {
                // Writing 0x80 to the port's register at 0x1C0 opens a frame and another value
                // closes it. Transmit writes outside a frame are dropped. Callers index f[0], so
                // they rely on a frame carrying at least its command byte.
                open = e.value == 0x80;
                if (open)
                    result.emplace_back();
            } else if (e.offset == port + tx_register && open) {
                result.back().push_back(e.value);
            }
        }
        return result;
    }
};

// Rows of `count` zero rows whose last row is all ones.
std::vector<uint8_t> rows_ending_in_ones(unsigned count)
{
    // A row is 16 bytes. The count must be at least 1, or the fill below would start before the
    // buffer.
    std::vector<uint8_t> rows(16 * count, 0);
    std::fill(rows.end() - 16, rows.end(), 0xFF);
    return rows;
}

// Ties together the different keys for one CPLD: the catalogue's chip id, the register base, the
// simulator's index, and the module name under which the session reports its version.
struct BuiltinCpld {
    unsigned chipid;
    unsigned port;
    unsigned cpld;
    const char *file;
    const char *module;
    unsigned version;
};

TEST_F(Machxo2Program, BothBuiltInImagesLandVerifiedWithDoneSet)
{
    open_board();
    for (const BuiltinCpld c :
         {BuiltinCpld{0, main_port, cpld_main, "ironwood_288.jed", "cpld", 0x00020808},
          BuiltinCpld{9, sdi3g_port, cpld_sdi3g, "sdi3g_129.jed", "sdi3g", 0x00010209}}) {
        SCOPED_TRACE(c.file);
        // Must precede the catalogue lookup, because it power-cycles the board and so replaces the
        // session that pbs->cards belongs to.
        if (c.cpld == cpld_sdi3g)
            open_sdi3g_port();
        // Starting from a blank chip makes the later match prove that this run wrote the image.
        zorsim::belmar2::blank_cpld(board(), c.cpld);
        // The image exactly as the catalogue converts it.
        unsigned int type = 0, version = 0, size = 0;
        char description[256] = {};
        unsigned char *buffer = nullptr;
        ASSERT_EQ(belmar2_bitfile(&pbs->cards[0], c.chipid, &type, &version, description, &buffer, &size), 0);
        capture();
        EXPECT_EQ(machxo2_program(pbs, c.port, version, description, buffer, size), KU_OK);
        console();
        EXPECT_TRUE(zorsim::belmar2::cpld_holds(board(), c.cpld, jedec_rows(builtin(c.file))));
        // The session reports the new version only after a power-up, so the check needs this step.
        power_cycle();
        EXPECT_EQ(bs_get_chip_version(pbs, c.module), c.version);
    }
}

TEST_F(Machxo2Program, PrintsTheHeaderBothBarsAndAClosingNewline)
{
    open_board();
    capture();
    ASSERT_EQ(program(main_port, std::vector<uint8_t>(48, 0x3C)), KU_OK);
    // 48 bytes are three rows, reported at 0, 16 and 32 and then on completion: 0, 33, 66 and 100
    // percent. The last newline is the programmer's closing one, after the newline that ends the
    // Verify bar.
    EXPECT_EQ(console(), header("machxo2", 48) + bar(0, "Program") + bar(33, "Program") + bar(66, "Program") +
                             bar(100, "Program") + "\n" + bar(0, "Verify") + bar(33, "Verify") +
                             bar(66, "Verify") + bar(100, "Verify") + "\n" + "\n");
    EXPECT_TRUE(done(cpld_main));
}

TEST_F(Machxo2Program, SendsTheCommandFramesInOrder)
{
    open_board();
    open_sdi3g_port();
    // Opening the port writes registers too, so the journal is cleared after it.
    reset_stats();
    capture();
    ASSERT_EQ(program(sdi3g_port, std::vector<uint8_t>(16, 0xA5)), KU_OK);
    console();
    std::vector<uint32_t> row(16, 0xA5);
    std::vector<uint32_t> prog = {0x70, 0, 0, 0};
    prog.insert(prog.end(), row.begin(), row.end());
    std::vector<std::vector<uint32_t>> seen;
    // Status polls repeat as long as the CPLD is busy: keep one per wait.
    for (const std::vector<uint32_t> &f : frames(sdi3g_port))
        if (seen.empty() || f != seen.back() || f[0] != 0x3C)
            seen.push_back(f);
    // The order matters: the IDCODE is read before anything changes the chip, and a status wait
    // follows 0x74, 0x0E, the row and 0x5E. 0x46 is sent once before the row is programmed and
    // again before the 0x73 frame, and 0x5E comes only after that.
    const std::vector<std::vector<uint32_t>> expected = {{0xE0, 0, 0, 0},
                                                         {0x74, 0x08, 0, 0},
                                                         {0x3C, 0, 0, 0},
                                                         {0x0E, 0x04, 0, 0},
                                                         {0x3C, 0, 0, 0},
                                                         {0x46, 0, 0, 0},
                                                         prog,
                                                         {0x3C, 0, 0, 0},
                                                         {0x46, 0, 0, 0},
                                                         {0x73, 0x10, 0, 1},
                                                         {0x5E, 0, 0, 0},
                                                         {0x3C, 0, 0, 0},
                                                         {0x26, 0, 0},
                                                         {0xFF, 0, 0, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(Machxo2Program, NamesThePortByItsBase)
{
    open_board();
    open_sdi3g_port();
    const std::vector<uint8_t> rows(16, 0x11);
    struct Port {
        unsigned base;
        const char *name;
        int result;
    };
    // Nothing answers at another base: it reads no accepted IDCODE.
    for (const Port p : {Port{ral_port, "ral    ", KU_OK}, Port{sdi3g_port, "sdi3g    ", KU_OK},
                         Port{0x140000, "unknown", KU_ERROR_UNKNOWNFLASH}}) {
        capture();
        EXPECT_EQ(program(p.base, rows), p.result);
        // rfind with position 0 tests for a prefix, because what follows the header differs
        // between the successful ports and the refused one.
        EXPECT_EQ(console().rfind(header(p.name, 16), 0), 0u) << p.name;
    }
}

TEST_F(Machxo2Program, UnknownDeviceIsNotErasedAndStillLeavesConfigurationMode)
{
    // Differs in a single bit from the IDCODE 0x012BD043 that the CPLD otherwise returns, so a
    // partial comparison in the programmer would be caught.
    open_board({{"cpld_main.idcode", "0x012B5043"}});
    // Known contents are loaded first, so that an erase or a write would show in the final check.
    const std::vector<uint8_t> kept = cpld_image("123", 8);
    ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_main, kept), "");
    reset_stats();
    capture();
    EXPECT_EQ(program(main_port, std::vector<uint8_t>(32, 0)), KU_ERROR_UNKNOWNFLASH);
    EXPECT_EQ(console(), header("machxo2", 32) +
                             "machxo2_program() failed: 'KU_ERROR_UNKNOWNFLASH. This flash chip is "
                             "not supported by the software.'\n\n");
    // No 0x74 or 0x0E frame appears: the run goes from the IDCODE straight to the two closing
    // frames.
    const std::vector<std::vector<uint32_t>> expected = {{0xE0, 0, 0, 0}, {0x26, 0, 0}, {0xFF, 0, 0, 0}};
    EXPECT_EQ(frames(main_port), expected);
    EXPECT_TRUE(zorsim::belmar2::cpld_holds(board(), cpld_main, kept));
}

TEST_F(Machxo2Program, RefusesAnImageOfNoWholeRowsBeforeTouchingTheCpld)
{
    open_board();
    const std::vector<uint8_t> kept = cpld_image("123", 8);
    ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_main, kept), "");
    // Nothing at all, less than one row, and two rows with 8 bytes left over: size 0 is refused as
    // well as the uneven sizes.
    for (size_t size : {size_t{0}, size_t{15}, size_t{40}}) {
        reset_stats();
        capture();
        EXPECT_EQ(program(main_port, std::vector<uint8_t>(size, 0)), KU_ERROR_BUFFERSIZE);
        EXPECT_EQ(console(), header("machxo2", size) +
                                 "machxo2_program() failed: 'KU_ERROR_BUFFERSIZE. Buffer too small.'\n\n");
        // Not even the IDCODE is read, although the header has already been printed.
        EXPECT_EQ(stats().code(OXLINK_REQ_DEBUG), 0u) << size;
    }
    EXPECT_TRUE(zorsim::belmar2::cpld_holds(board(), cpld_main, kept));
}

// Faults of the main CPLD during the sequence; whatever happens, the
// sequence ends with ISC_DISABLE and ISC_NOOP and without DONE.
struct FaultCase {
    const char *what;
    // Applied when the board is first opened and removed again by key for the second run.
    KeyValues settings;
    // Programmed twice: once with the fault, then again without it, when these rows must end up in
    // the chip.
    std::vector<uint8_t> rows;
    int result;
    std::string after_header; // console between the header and the closing newline
};

// GoogleTest calls this to print the parameter in its messages, so a failure shows the case's
// name.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.what; }

// Uses the parameter interface alone, since Machxo2Program already derives from ::testing::Test.
class Machxo2Fault : public Machxo2Program, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Machxo2Fault, EndsWithTheStepsCodeOutOfConfigurationMode)
{
    const FaultCase &c = GetParam();
    open_board(c.settings);
    reset_stats();
    capture();
    EXPECT_EQ(program(main_port, c.rows), c.result);
    EXPECT_EQ(console(), header("machxo2", c.rows.size()) + c.after_header + "\n");
    EXPECT_FALSE(done(cpld_main));
    const std::vector<std::vector<uint32_t>> sent = frames(main_port);
    // Stops the test here if fewer than two frames were sent; sent.size() - 2 would otherwise wrap
    // around.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], (std::vector<uint32_t>{0x26, 0, 0}));
    EXPECT_EQ(sent.back(), (std::vector<uint32_t>{0xFF, 0, 0, 0}));
    for (const std::vector<uint32_t> &f : sent)
        EXPECT_NE(f[0], 0x5Eu) << "DONE must not be set";

    // With the fault gone, the next run after a power-up writes the CPLD.
    for (const auto &[key, value] : c.settings)
        sim.unset("belmar", 0, key);
    // Needed after removing the settings: it restarts the board and gives the second run a new
    // session.
    power_cycle();
    capture();
    EXPECT_EQ(program(main_port, c.rows), KU_OK);
    console();
    EXPECT_TRUE(done(cpld_main));
    EXPECT_TRUE(zorsim::belmar2::cpld_holds(board(), cpld_main, c.rows));
}

// The bars show how far each run gets. Four rows are 25 percent apart, so a row failure ends after
// the 25% bar. In the verify case programming reaches 100%, and the difference in the fourth row
// is found before its 75% bar is drawn. A failed erase draws no bar, and a stuck busy flag ends in
// the first wait, which adds a message line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cpld, Machxo2Fault,
    ::testing::Values(
        FaultCase{"FailAfterErase",
                  {{"cpld_main.fail_erase", "1"}},
                  std::vector<uint8_t>(48, 1),
                  KU_ERROR_FLASH_ERASEVERIFY,
                  ""},
        FaultCase{"FailAfterARow",
                  {{"cpld_main.fail_row", "2"}},
                  std::vector<uint8_t>(64, 1),
                  KU_ERROR_FLASH_WRITE,
                  bar(0, "Program") + bar(25, "Program")},
        // One programmed bit of every row is lost: only the last row has
        // bits to lose.
        FaultCase{"VerifyDifferenceInTheLastRow",
                  {{"bit_drop", "1"}},
                  rows_ending_in_ones(4),
                  KU_ERROR_FLASH_VERIFY,
                  bar(0, "Program") + bar(25, "Program") + bar(50, "Program") + bar(75, "Program") +
                      bar(100, "Program") + "\n" + bar(0, "Verify") + bar(25, "Verify") + bar(50, "Verify")},
        FaultCase{"StuckBusy",
                  {{"cpld_main.stuck_busy", "1"}},
                  std::vector<uint8_t>(16, 1),
                  KU_ERROR_TIMEOUT,
                  "machxo2_program() - machxo2_wait_status(enable) failed: '" + timeout_text + "'\n"}),
    zor::test_names::NamedByWhat{});

TEST_F(Machxo2Program, StatusPollsUntilBusyClears)
{
    // Applies to the erase wait; the one-row image below leaves three other waits, after 0x74,
    // after the row and after 0x5E.
    open_board({{"cpld_erase_busy_reads", "300"}});
    reset_stats();
    capture();
    ASSERT_EQ(program(main_port, std::vector<uint8_t>(16, 7)), KU_OK);
    console();
    EXPECT_TRUE(done(cpld_main));
    size_t polls = 0;
    for (const std::vector<uint32_t> &f : frames(main_port))
        polls += f[0] == 0x3C;
    // 300 busy reads and one clear one after the erase, then the others.
    EXPECT_GE(polls, 301u + 3u);
}

} // namespace
} // namespace kestrel_test
