// Power-up: what the board finds in its chips and reports until the next
// power cycle, and how its state outlives processes.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "belmar2/preload.h"
#include "board_fixture.h"
#include "fwgen.h"

namespace zorsim::belmar2::testing {
namespace {

// A failed conversion is recorded without stopping the test, because a function that returns a
// value cannot use the fatal assertions.
std::vector<uint8_t> rows_of(const zorfwgen::JedecDesc &spec)
{
    std::vector<uint8_t> rows;
    EXPECT_TRUE(jedec_rows(zorfwgen::make_jedec(spec), rows));
    return rows;
}

std::vector<uint8_t> builtin_rows(std::string_view file)
{
    std::vector<uint8_t> rows;
    EXPECT_TRUE(jedec_rows(zorfwgen::make_builtin(file), rows));
    return rows;
}

class PowerUp : public VirtualBelmar2 {
protected:
    // Puts the images straight into the chips and then power-cycles, since the board reads its
    // versions only at power-up. The RAL CPLD is left as it was.
    void preload(std::span<const uint8_t> bit, std::span<const uint8_t> main_rows,
                 std::span<const uint8_t> sdi3g_rows, std::span<const uint8_t> plx_image)
    {
        ASSERT_EQ(preload_fpga(board(), bit), "");
        ASSERT_EQ(preload_cpld(board(), cpld_main, main_rows), "");
        ASSERT_EQ(preload_cpld(board(), cpld_sdi3g, sdi3g_rows), "");
        ASSERT_EQ(preload_eeprom(board(), plx_image), "");
        power_cycle();
    }
    // An unknown name records a failure as well as returning 0. Otherwise a misspelt module would
    // pass wherever a version of 0 is expected.
    uint32_t reported(std::string_view module)
    {
        for (size_t m = 0; m < module_names.size(); m++) {
            if (module_names[m] == module)
                return board().module_version(m);
        }
        ADD_FAILURE() << module;
        return 0;
    }
};

TEST_F(PowerUp, BuiltInImagesReportTheirVersions)
{
    preload(zorfwgen::make_builtin("ic1_top_2_6_22_1.bit"), builtin_rows("ironwood_288.jed"),
            builtin_rows("sdi3g_129.jed"), zorfwgen::make_builtin("plx_1_4_3_1.bin"));
    EXPECT_EQ(reported("pciversion"), 0x01020616u);
    EXPECT_EQ(reported("cpld"), 0x00020808u);
    EXPECT_EQ(reported("pcie"), 0x01010403u);
    EXPECT_EQ(reported("sdi3g"), 0x00010209u);
    EXPECT_EQ(reported("ral"), 0u) << "nothing loaded into the RAL CPLD";
    EXPECT_EQ(board().versions().fpga, 0x01020616u);
    EXPECT_EQ(board().versions().plx_entries, 214u);
    EXPECT_EQ(plx(plx::version_register), 0x01010403u) << "the switch holds what it loaded";
}

TEST_F(PowerUp, SwitchOfTheOtherRevisionLoadsItsImage)
{
    // The revision is set before the power cycle, since it is at power-up that the switch loads
    // the EEPROM image made for it.
    ASSERT_EQ(board().set("plx_revision", "0xca"), "");
    ASSERT_EQ(preload_eeprom(board(), zorfwgen::make_builtin("plx_2_2_0_1.bin")), "");
    power_cycle();
    EXPECT_EQ(reported("pcie"), 0x01020200u);
    EXPECT_EQ(board().versions().plx_entries, 11u);
}

TEST_F(PowerUp, OlderImagesReportTheirVersions)
{
    zorfwgen::BitstreamDesc bit;
    bit.version = zorfwgen::version_word(2, 5, 0, 6);
    bit.size = 4 * 1024 * 1024 + 2;
    zorfwgen::JedecDesc main;
    main.version = "287";
    zorfwgen::JedecDesc sdi3g;
    sdi3g.version = "128";
    sdi3g.package = 256;
    sdi3g.rows = 6869;
    sdi3g.design = "sdi3g";
    zorfwgen::PlxDesc plx_spec;
    plx_spec.version = zorfwgen::version_word(1, 4, 2, 1);
    preload(zorfwgen::make_bitstream(bit), rows_of(main), rows_of(sdi3g), zorfwgen::make_plx(plx_spec));
    EXPECT_EQ(reported("pciversion"), 0x06020500u);
    EXPECT_EQ(reported("cpld"), 0x00020807u);
    EXPECT_EQ(reported("sdi3g"), 0x00010208u);
    EXPECT_EQ(reported("pcie"), 0x01010402u);
}

TEST_F(PowerUp, BlankBoardReportsZeros)
{
    for (size_t m = 0; m < module_names.size(); m++)
        EXPECT_EQ(board().module_version(m), 0u) << module_names[m];
    EXPECT_EQ(board().versions().fpga_loaded, 0u);
    EXPECT_EQ(board().versions().plx_loaded, 0u);
}

TEST_F(PowerUp, FpgaThatCannotLoadReportsZero)
{
    std::vector<uint8_t> bit = make_stream(0x01020616, 100, false);
    ASSERT_EQ(preload_fpga(board(), bit), "");
    power_cycle();
    EXPECT_EQ(board().versions().fpga, 0u);
    EXPECT_EQ(board().versions().fpga_loaded, 0u);

    // The same version and size as before, without the last argument that kept the first stream
    // from loading, so that argument alone decides the result.
    ASSERT_EQ(preload_fpga(board(), make_stream(0x01020616, 100)), "");
    power_cycle();
    EXPECT_EQ(board().versions().fpga, 0x01020616u);
}

TEST_F(PowerUp, CpldWithoutDoneOrModuleReportsZero)
{
    // Both CPLDs get the same valid rows, so the zeros below can come only from the missing module
    // and the cleared DONE bit.
    std::vector<uint8_t> rows = builtin_rows("sdi3g_129.jed");
    ASSERT_EQ(preload_cpld(board(), cpld_sdi3g, rows), "");
    ASSERT_EQ(preload_cpld(board(), cpld_ral, rows), "");
    board().context().nv->cpld[cpld_ral].done = 0;
    ASSERT_EQ(board().set("sdi3g_fitted", "0"), "");
    power_cycle();
    EXPECT_EQ(reported("sdi3g"), 0u) << "not fitted";
    EXPECT_EQ(reported("ral"), 0u) << "no DONE";
    // The rows and DONE survived while the module was not fitted, so it reports its version again
    // after a power cycle without being programmed anew.
    ASSERT_EQ(board().set("sdi3g_fitted", "1"), "");
    power_cycle();
    EXPECT_EQ(reported("sdi3g"), 0x00010209u);
}

TEST_F(PowerUp, EepromLoadIsBoundedByCountAndSize)
{
    // 0x5A, count 0xFFFF: the walk stops at the end of the 32 KiB EEPROM.
    std::vector<uint8_t> image(plx::eeprom_size, 0);
    // The image starts with the signature 0x5A and has its byte count in bytes 2 and 3, low byte
    // first. From byte 4 on come entries of six bytes: two for the register and four for its
    // value.
    image[0] = 0x5A;
    image[2] = 0xFF;
    image[3] = 0xFF;
    for (size_t p = 4; p + 6 <= image.size(); p += 6) {
        image[p] = 0x00;
        image[p + 1] = 0x20; // register 0x2000
        image[p + 2] = static_cast<uint8_t>(p);
    }
    ASSERT_EQ(preload_eeprom(board(), image), "");
    power_cycle();
    // The count would allow 10922 entries, but the EEPROM has room for (32768 - 4) / 6 = 5460. The
    // four bytes left at the end are too short for an entry and are not loaded.
    EXPECT_EQ(board().versions().plx_entries, (plx::eeprom_size - 4) / 6);

    // A count of 12 takes two entries only.
    std::vector<uint8_t> two = {0x5A, 0, 12, 0, 0xFC, 0,    1, 2, 3, 4, 0xFC,
                                0,    5, 6,  7, 8,    0xFC, 0, 9, 9, 9, 9};
    // The count of 12 covers two entries of six bytes, so the third, with the nines, is not
    // loaded. The first two name the same register and the later one wins: 5, 6, 7, 8 give
    // 0x08070605.
    ASSERT_EQ(preload_eeprom(board(), two), "");
    power_cycle();
    EXPECT_EQ(board().versions().plx_entries, 2u);
    EXPECT_EQ(reported("pcie"), 0x08070605u);

    // Just the signature changes. The value loaded before must not survive either, as the power
    // cycle starts the switch afresh.
    two[0] = 0x5B;
    ASSERT_EQ(preload_eeprom(board(), two), "");
    power_cycle();
    EXPECT_EQ(reported("pcie"), 0u) << "no signature, nothing loaded";
}

TEST_F(PowerUp, ReprogrammingChangesNothingReportedUntilThePowerCycle)
{
    preload(zorfwgen::make_builtin("ic1_top_2_6_22_1.bit"), builtin_rows("ironwood_288.jed"),
            builtin_rows("sdi3g_129.jed"), zorfwgen::make_builtin("plx_1_4_3_1.bin"));

    // Rewrite the main CPLD and the EEPROM through their registers.
    zorfwgen::JedecDesc older;
    older.version = "287";
    std::vector<uint8_t> rows = rows_of(older);
    xo2_write(cpld_port_main, xo2::enable_x, 0x080000);
    xo2_write(cpld_port_main, xo2::isc_erase, 0x040000);
    // Waits without a limit, so a CPLD that never became ready would hang the test here. Sending
    // the next command earlier would lose it.
    while ((xo2_status(cpld_port_main) & xo2::status_busy) != 0) {
    }
    xo2_write(cpld_port_main, xo2::init_address, 0);
    // Each round takes 16 bytes, so the length of the rows must be a multiple of 16.
    for (size_t p = 0; p < rows.size(); p += 16) {
        xo2_write(cpld_port_main, xo2::prog_incr_nv, 0,
                  std::vector<uint8_t>(rows.begin() + p, rows.begin() + p + 16));
        while ((xo2_status(cpld_port_main) & xo2::status_busy) != 0) {
        }
    }
    xo2_write(cpld_port_main, xo2::program_done, 0);
    xo2_write(cpld_port_main, xo2::disable, 0, {}, 2);
    // 1284 is the byte count of the entries: 214 of them at six bytes each, as many as the
    // built-in image has.
    std::vector<uint8_t> plx_image =
        zorfwgen::make_plx(zorfwgen::PlxDesc{zorfwgen::version_word(1, 4, 2, 1), 1284});
    // Packs four image bytes into a word, low byte first, and needs a length that is a multiple of
    // four. A negative result would mean that the controller never became ready.
    for (size_t i = 0; i < plx_image.size(); i += 4)
        ASSERT_GE(eeprom_write(static_cast<uint32_t>(i / 4),
                               uint32_t{plx_image[i]} | uint32_t{plx_image[i + 1]} << 8 |
                                   uint32_t{plx_image[i + 2]} << 16 | uint32_t{plx_image[i + 3]} << 24),
                  0);

    // The new contents are in the chips by now, but the versions were taken at the last power-up
    // and stay until the next.
    EXPECT_EQ(reported("cpld"), 0x00020808u);
    EXPECT_EQ(reported("pcie"), 0x01010403u);
    reopen();
    EXPECT_EQ(reported("cpld"), 0x00020808u) << "a new process sees the same powered board";
    power_cycle();
    EXPECT_EQ(reported("cpld"), 0x00020807u);
    EXPECT_EQ(reported("pcie"), 0x01010402u);
    EXPECT_EQ(reported("pciversion"), 0x01020616u);
}

// Runs f in a child process on its own opening of the board; returns the
// child's wait status.
template <typename F>
int in_child(const std::string &dir, F f)
{
    // The child needs its own opening of the board, so that it reaches the state as a separate
    // process would.
    pid_t pid = fork();
    // The child leaves through _exit so that it does not run the test program's own cleanup or go
    // on with the remaining tests. Exit code 3 means the board could not be opened.
    if (pid == 0) {
        std::string error;
        std::unique_ptr<Belmar2Board> board = Belmar2Board::open(dir, &error);
        if (board == nullptr)
            _exit(3);
        f(*board);
        _exit(0);
    }
    int status = 0;
    // Waits until the child has ended, so the caller never looks at the board while the child is
    // still changing it.
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(PowerUp, StateOutlivesTheProcessThatWroteIt)
{
    // The order matters: write enable, data in the window, chip address, and last the command that
    // programs it.
    int status = in_child(dir_.path(), [](Belmar2Board &b) {
        b.csr_write(flash_command_register(0, spi::wren), 0);
        b.csr_write(flash_window, 0x00112233);
        b.csr_write(flash_address_register(0), 0x100);
        b.csr_write(flash_command_register(0, spi::k4qpp), 0);
        b.csr_write(0xC0A084, 15);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    reopen();
    // The top byte of 0x00112233 goes to chip 0. As 0x00 it differs from the erased 0xFF, so it
    // proves that the write arrived.
    EXPECT_EQ(board().flash().chip_byte(0, 0x100), 0x00);
    EXPECT_EQ(csr(0xC0A084), 15u) << "registers keep their value while the board has power";
    // The finished program operation used up the write enable latch.
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wel, 0u);
}

TEST_F(PowerUp, AProcessKilledMidUpdateLeavesWhatItWrote)
{
    // Gives the flash operations a real duration, so that the register write is still running when
    // the process dies. The child opens the board after this and gets the setting then.
    configure({"timing_factor=1"});
    int status = in_child(dir_.path(), [](Belmar2Board &b) {
        b.csr_write(flash_command_register(3, spi::wren), 0);
        b.csr_write(flash_command_register(3, spi::wrr), 0x06);
        b.plx_write(plx::eeprom_buffer, 0x0000005A);
        b.plx_write(plx::eeprom_control, plx::eeprom_write_enable);
        b.plx_write(plx::eeprom_control, plx::eeprom_write);
        // Ends the process on the spot, with both writes started, neither waited for and no
        // cleanup run.
        kill(getpid(), SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    reopen();
    EXPECT_EQ(flash_read(3, spi::rdsr1), spi::wip) << "the register write is still running";
    // Lets the typical duration of a register write go by, after which the new value can be read
    // back.
    pass(busy_duration(BusyKind::flash_register_write).typical_ns);
    EXPECT_EQ(flash_read(3, spi::rdcr), 0x06u);
    // No busy reads are left to wait for, and the word written before the kill is in the EEPROM.
    EXPECT_EQ(eeprom_wait(), 0) << "the write still completes on the powered board";
    EXPECT_EQ(board().plx().eeprom_word(0), 0x5Au);
}

} // namespace
} // namespace zorsim::belmar2::testing
