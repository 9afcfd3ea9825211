// The board's programmers' register sequences, step by step as the updater
// sends them, against the virtual chips: a clean run writes what the next
// power-up reports, and each fault ends the run with the programmer's code.
#include <cstring>

#include "belmar2/preload.h"
#include "board_fixture.h"
#include "fwgen.h"

namespace zorsim::belmar2::testing {
namespace {

// Replays the updater's three programming sequences (FPGA flash, MachXO2, PLX EEPROM) through
// register accesses, returning KU_OK or the code at which the sequence stops. The FPGA path runs
// flash_setup, then program_block for each 2 MiB of image, and relies on flash_we before and
// wait_status after every operation that changes a chip. Tests program first and then power-cycle,
// because the reported versions change only at power-up. Fault tests call with() before
// programming so that the fault is already in force when the sequence starts.
class ProgrammerSequences : public VirtualBelmar2 {
protected:
    // -- FPGA configuration flash -----------------------------------------
    uint8_t rdsr1(unsigned chip) { return static_cast<uint8_t>(flash_read(chip, spi::rdsr1)); }

    // Sends WREN once and polls until the latch shows. A chip still busy at this point fails at
    // once with KU_ERROR_PROGRAM, so callers must let the previous operation finish first.
    int flash_we(unsigned chip)
    {
        flash_cmd(chip, spi::wren);
        uint8_t sr = 0;
        for (int i = 0; i < 100; i++) {
            sr = rdsr1(chip);
            if ((sr & spi::wip) != 0)
                return KU_ERROR_PROGRAM;
            if ((sr & spi::wel) != 0)
                return KU_OK;
        }
        // Reached after 100 reads with neither WIP nor WEL set, as in the wel_never case. Bits 5
        // and 6 of the last status choose between a program error and a plain timeout.
        return (sr & 0x60) != 0 ? KU_ERROR_PROGRAM : KU_ERROR_TIMEOUT;
    }

    // Waits for one chip to drop WIP. Error bits are looked at only once the 1000 reads run out,
    // so a chip that becomes ready returns KU_OK whatever else its status shows.
    int wait_status(unsigned chip)
    {
        uint8_t sr = 0;
        for (int i = 0; i < 1000; i++) {
            sr = rdsr1(chip);
            if ((sr & spi::wip) == 0)
                return KU_OK;
        }
        return (sr & 0x60) != 0 ? KU_ERROR_PROGRAM : KU_ERROR_TIMEOUT;
    }

    int flash_setup()
    {
        csr(0x1000C0, 0);
        for (unsigned c = 0; c < 8; c++)
            flash_cmd(c, spi::reset);
        // The read stands to the left of && so that it is not short-circuited: all eight chips are
        // asked for their identification even after one has answered wrongly.
        bool known = true;
        for (unsigned c = 0; c < 8; c++)
            known = flash_read(c, spi::rdid) == flash_rdid && known;
        if (!known)
            return KU_ERROR_UNKNOWNFLASH;
        for (unsigned c = 0; c < 8; c++) {
            if (int r = flash_we(c); r != KU_OK)
                return r;
            flash_cmd(c, spi::brwr, 0x80);
            if (int r = wait_status(c); r != KU_OK)
                return r;
        }
        for (unsigned c = 0; c < 8; c++) {
            // The configuration register is read first because the write replaces it as a whole.
            // Masking with 0x3C keeps the bits that cannot be cleared again, and 0x02 turns on
            // quad mode, without which the quad reads and programs below are ignored: 0x04 becomes
            // 0x06.
            uint32_t cr = flash_read(c, spi::rdcr);
            if (int r = flash_we(c); r != KU_OK)
                return r;
            // This command sits between WREN and the register write, so the sequence depends on
            // WEL staying set across it.
            flash_cmd(c, spi::clsr);
            flash_cmd(c, spi::wrr, (cr & 0x3C) | 0x02);
            if (int r = wait_status(c); r != KU_OK)
                return r;
        }
        return KU_OK;
    }

    // Reads n image bytes from per-chip address a through the 4096-byte window. The last word is
    // stored whole, so back must be sized to n rounded up to a multiple of four.
    void read_block(uint32_t a, uint32_t n, std::vector<uint8_t> &back)
    {
        for (uint32_t j = 0; j < n; j += 4096) {
            // Each window takes 512 bytes from every chip, hence j / 8: the second window, j =
            // 4096, starts at a + 0x200. The all-chip command uses address register 0.
            csr(flash_address_register(0), a + j / 8);
            flash_read(flash_all_chips, spi::k4qior);
            for (uint32_t w = 0; w < 1024 && j + 4 * w < n; w++) {
                // Window words hold the lowest image byte in their top bits, so 0x12345678 unpacks
                // to 12 34 56 78.
                uint32_t v = csr(flash_window + 4 * w);
                for (unsigned k = 0; k < 4; k++)
                    back[j + 4 * w + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
            }
        }
    }

    // One block; returns 0 or the programmer's code.  Counts erases.
    int program_block(const uint8_t *image, uint32_t o, uint32_t n)
    {
        // Image bytes are spread over eight chips, so offset 0x200000 is address 0x40000 in each
        // of them.
        uint32_t a = o / 8;
        std::vector<uint8_t> back((n + 3) & ~3u, 0xFF);
        read_block(a, n, back);
        bool update = false, clear = false;
        // Programming can only turn 1 into 0. Image 0x0F over flash 0xFF needs just an update,
        // while 0xF0 over 0x0F gives 0xF0 & ~0x0F = 0xF0 and needs an erase. The scan stops there,
        // since one such byte decides for the whole block.
        for (uint32_t i = 0; i < n && !clear; i++) {
            update |= image[i] != back[i];
            clear = (image[i] & ~back[i]) != 0;
        }
        // A block that already matches is left alone, which is why a second run with the same
        // image performs no program or erase.
        if (!update && !clear)
            return KU_OK;
        if (clear) {
            erases++;
            // Every chip holds a share of the block, so all eight are erased even if a single byte
            // asked for it. The counter above goes up once per block, not once per chip.
            for (unsigned c = 0; c < 8; c++) {
                if (int r = flash_we(c); r != KU_OK)
                    return r;
                flash_address(c, a);
                flash_cmd(c, spi::k4se);
                if (int r = wait_status(c); r != KU_OK)
                    return r;
            }
        }
        for (uint32_t j = 0; j < n; j += 4096) {
            for (uint32_t w = 0; w < 1024 && j + 4 * w < n; w++) {
                // Filling with 0xFF first means that a last word with fewer than four image bytes
                // clears no bits in its spare bytes. With two bytes left, b ends as two image
                // bytes, 0xFF, 0xFF.
                uint8_t b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
                std::memcpy(b, image + j + 4 * w, std::min<uint32_t>(4, n - j - 4 * w));
                csr(flash_window + 4 * w,
                    uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
            }
            // Each program clears the write-enable latch, so every window needs it set again, and
            // chip by chip, because flash_we checks the status of one chip.
            for (unsigned c = 0; c < 8; c++) {
                if (int r = flash_we(c); r != KU_OK)
                    return r;
            }
            csr(flash_address_register(0), a + j / 8);
            csr(flash_command_register(flash_all_chips, spi::k4qpp), 0);
            // One command started all eight chips, but each finishes by itself. All must be idle
            // before the next window, or flash_we would see WIP and report a program error.
            for (unsigned c = 0; c < 8; c++) {
                if (int r = wait_status(c); r != KU_OK)
                    return r;
            }
        }
        // Commands give no sign of bits that failed to change, so only this second read of the
        // whole block reveals them as KU_ERROR_FLASH_VERIFY.
        read_block(a, n, back);
        return std::memcmp(back.data(), image, n) == 0 ? KU_OK : KU_ERROR_FLASH_VERIFY;
    }

    int program_fpga(const std::vector<uint8_t> &bitfile)
    {
        std::span<const uint8_t> image = align_fpga_image(bitfile);
        if (int r = flash_setup(); r != KU_OK)
            return r;
        // Stops at the first failing block and leaves the earlier ones programmed. The last block
        // may be shorter than 2 MiB.
        for (uint32_t o = 0; o < image.size(); o += 0x200000) {
            uint32_t n = std::min<uint32_t>(0x200000, static_cast<uint32_t>(image.size()) - o);
            if (int r = program_block(image.data() + o, o, n); r != KU_OK)
                return r;
        }
        return KU_OK;
    }

    // -- MachXO2 ----------------------------------------------------------
    int cpld_wait(uint32_t base, uint32_t &status)
    {
        // Only the busy bit ends the wait. KU_OK therefore does not mean that the operation
        // worked: the caller must test status_fail in the status handed back.
        for (int i = 0; i < 10000; i++) {
            status = xo2_status(base);
            if ((status & xo2::status_busy) == 0)
                return KU_OK;
        }
        return KU_ERROR_TIMEOUT;
    }

    // Erases, writes, verifies and closes a MachXO2. Failures are carried in result instead of
    // returned early, so that each path reaches the disable at the end. The size of rows must be a
    // multiple of 16, as rows are copied 16 bytes at a time without a bounds check.
    int program_cpld(uint32_t base, const std::vector<uint8_t> &rows)
    {
        int result = KU_OK;
        uint32_t status = 0;
        std::vector<uint8_t> id = xo2_read(base, xo2::idcode_pub, 0, 4);
        // Accepts 01 2B C0 43 and 01 2B D0 43. The faulty idcode 0x012b5043 differs in the third
        // byte, and the part is then neither enabled nor erased.
        if (!(id[0] == 0x01 && id[1] == 0x2B && (id[2] == 0xC0 || id[2] == 0xD0) && id[3] == 0x43)) {
            result = KU_ERROR_UNKNOWNFLASH;
        } else {
            xo2_write(base, xo2::enable_x, 0x080000);
            result = cpld_wait(base, status);
            if (result == KU_OK) {
                xo2_write(base, xo2::isc_erase, 0x040000);
                result = cpld_wait(base, status);
                if (result == KU_OK && (status & xo2::status_fail) != 0)
                    result = KU_ERROR_FLASH_ERASEVERIFY;
            }
            if (result == KU_OK) {
                xo2_write(base, xo2::init_address, 0);
                for (size_t p = 0; p < rows.size() && result == KU_OK; p += 16) {
                    xo2_write(base, xo2::prog_incr_nv, 0,
                              std::vector<uint8_t>(rows.begin() + p, rows.begin() + p + 16));
                    result = cpld_wait(base, status);
                    if (result == KU_OK && (status & xo2::status_fail) != 0)
                        result = KU_ERROR_FLASH_WRITE;
                }
            }
            if (result == KU_OK) {
                // The row address advanced with every row written, so it goes back to the start
                // before the read-back.
                xo2_write(base, xo2::init_address, 0);
                for (size_t p = 0; p < rows.size() && result == KU_OK; p += 16) {
                    std::vector<uint8_t> back = xo2_read(base, xo2::read_incr_nv, 0x100001, 16);
                    if (!std::equal(back.begin(), back.end(), rows.begin() + p))
                        result = KU_ERROR_FLASH_VERIFY;
                }
            }
            // The done command is sent only after every row has compared equal.
            if (result == KU_OK) {
                xo2_write(base, xo2::program_done, 0);
                result = cpld_wait(base, status);
            }
        }
        // Runs after success and failure alike, and CpldFaults checks that the enabled status is
        // clear afterwards.
        xo2_write(base, xo2::disable, 0, {}, 2);
        xo2_write(base, xo2::noop, 0);
        return result;
    }

    // -- PLX EEPROM -------------------------------------------------------
    int program_plx(const std::vector<uint8_t> &image)
    {
        // Packs four bytes with the lowest first and fills past the end of the image with 0xFF, so
        // a tail of 11 22 becomes 0xFFFF2211. Both the write and the verify pass use it and so
        // agree on the padding.
        auto word = [&image](size_t i) {
            uint32_t w = 0;
            for (unsigned k = 0; k < 4; k++)
                w |= uint32_t{i + k < image.size() ? image[i + k] : uint8_t{0xFF}} << (8 * k);
            return w;
        };
        for (size_t i = 0; i < image.size(); i += 4) {
            if (eeprom_write(static_cast<uint32_t>(i / 4), word(i)) < 0)
                return KU_ERROR_TIMEOUT;
        }
        // Verifies in a separate pass once all words are written. The EEPROM is addressed in
        // words, hence i / 4.
        for (size_t i = 0; i < image.size(); i += 4) {
            uint32_t v = 0;
            if (eeprom_read(static_cast<uint32_t>(i / 4), v) < 0)
                return KU_ERROR_TIMEOUT;
            if (v != word(i))
                return KU_ERROR_FLASH_VERIFY;
        }
        return KU_OK;
    }

    // The default size goes a little beyond 4 MiB, which gives two full blocks and a short third
    // one.
    static std::vector<uint8_t> fpga_image(uint32_t version, size_t size = 4 * 1024 * 1024 + 0x10002)
    {
        zorfwgen::BitstreamDesc d;
        d.version = version;
        d.size = size;
        return zorfwgen::make_bitstream(d);
    }
    static std::vector<uint8_t> cpld_rows(const char *version)
    {
        zorfwgen::JedecDesc d;
        d.version = version;
        std::vector<uint8_t> rows;
        EXPECT_TRUE(jedec_rows(zorfwgen::make_jedec(d), rows));
        return rows;
    }
    // Applies the settings and then power-cycles. A refused setting ends only this helper, not the
    // calling test, because ASSERT_EQ returns from the function it stands in.
    void with(const std::vector<std::pair<std::string, std::string>> &settings)
    {
        for (const auto &[key, value] : settings)
            ASSERT_EQ(board().set(key, value), "") << key;
        power_cycle();
    }

    // Adds up over all programming runs of one test; each test gets a fresh fixture and starts at
    // zero.
    int erases = 0;
};

TEST_F(ProgrammerSequences, FpgaFlashProgrammedBlockByBlockLoadsAtTheNextPowerUp)
{
    auto operations = [this] { return board().context().vs->flash[0].operations; };
    ASSERT_EQ(program_fpga(fpga_image(zorfwgen::version_word(2, 5, 0, 6))), KU_OK);
    EXPECT_EQ(erases, 0) << "a blank flash only needs bits cleared";
    EXPECT_EQ(board().versions().fpga, 0u) << "nothing reported before the power cycle";
    power_cycle();
    EXPECT_EQ(board().versions().fpga, 0x06020500u);

    ASSERT_EQ(program_fpga(fpga_image(zorfwgen::version_word(2, 5, 0, 6))), KU_OK);
    // The count starts afresh at the power cycle, so the many programs of the first run are not in
    // it.
    EXPECT_EQ(operations(), 1u) << "a second run only reads: the register write of the set-up is all";

    // The old image is still in flash here, and the new one needs bits turned back to 1 in each of
    // the blocks at 0, 0x200000 and 0x400000.
    ASSERT_EQ(program_fpga(fpga_image(0x01020616)), KU_OK);
    EXPECT_EQ(erases, 3) << "new contents need every block erased";
    power_cycle();
    EXPECT_EQ(board().versions().fpga, 0x01020616u);
}

struct FpgaFault {
    const char *name;
    std::vector<std::pair<std::string, std::string>> settings;
    int result;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FpgaFault &c, std::ostream *os) { *os << c.name; }

class FpgaFaults : public ProgrammerSequences, public ::testing::WithParamInterface<FpgaFault> {};

TEST_P(FpgaFaults, EndTheProgrammerWithItsCode)
{
    with(GetParam().settings);
    EXPECT_EQ(program_fpga(fpga_image(0x01020616)), GetParam().result);
}

// The wip_stuck value picks the write operation at which the chip hangs: 1 is the register write
// of the set-up and, as a blank flash needs no erase, 2 and 3 are the first two programs. A
// stuck_error turns the resulting timeout into a program error. Fixed seeds keep the random faults
// repeatable.
INSTANTIATE_TEST_SUITE_P(
    Table, FpgaFaults,
    ::testing::Values(
        FpgaFault{"another_identification", {{"flash5.rdid", "0x00180201"}}, KU_ERROR_UNKNOWNFLASH},
        // A chip busy from power-up does not even answer RDID.
        FpgaFault{"wip_stuck_from_power_up", {{"flash3.wip_stuck", "0"}}, KU_ERROR_UNKNOWNFLASH},
        FpgaFault{"wip_stuck_at_setup", {{"flash3.wip_stuck", "1"}}, KU_ERROR_TIMEOUT},
        FpgaFault{"wip_stuck_at_setup_with_e_err",
                  {{"flash3.wip_stuck", "1"}, {"flash3.stuck_error", "e_err"}},
                  KU_ERROR_PROGRAM},
        FpgaFault{"wip_stuck_at_the_first_program", {{"flash3.wip_stuck", "2"}}, KU_ERROR_TIMEOUT},
        FpgaFault{"wip_stuck_at_the_first_program_with_e_err",
                  {{"flash3.wip_stuck", "2"}, {"flash3.stuck_error", "e_err"}},
                  KU_ERROR_PROGRAM},
        FpgaFault{"wip_stuck_at_the_second_program_with_p_err",
                  {{"flash0.wip_stuck", "3"}, {"flash0.stuck_error", "p_err"}},
                  KU_ERROR_PROGRAM},
        FpgaFault{"wel_never", {{"flash7.wel_never", "1"}}, KU_ERROR_TIMEOUT},
        FpgaFault{"bits_do_not_stick", {{"flash2.no_stick", "1"}}, KU_ERROR_FLASH_VERIFY},
        FpgaFault{"random_bit_drop", {{"bit_drop", "0.01"}, {"seed", "3"}}, KU_ERROR_FLASH_VERIFY},
        FpgaFault{"random_extra_busy_is_harmless", {{"extra_busy", "0.5"}, {"seed", "3"}}, KU_OK}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(ProgrammerSequences, CpldProgrammedRowByRowReportsAfterThePowerCycle)
{
    ASSERT_EQ(program_cpld(cpld_port_main, cpld_rows("287")), KU_OK);
    // The new contents take effect only at power-up, so the version still reads zero here.
    EXPECT_EQ(board().versions().cpld[cpld_main], 0u);
    power_cycle();
    EXPECT_EQ(board().versions().cpld[cpld_main], 0x00020807u);
}

struct CpldFault {
    const char *name;
    std::vector<std::pair<std::string, std::string>> settings;
    int result;
};
void PrintTo(const CpldFault &c, std::ostream *os) { *os << c.name; }

class CpldFaults : public ProgrammerSequences, public ::testing::WithParamInterface<CpldFault> {};

TEST_P(CpldFaults, EndTheProgrammerWithItsCode)
{
    with(GetParam().settings);
    EXPECT_EQ(program_cpld(cpld_port_main, cpld_rows("288")), GetParam().result);
    EXPECT_EQ(xo2_status(cpld_port_main) & xo2::status_enabled, 0u)
        << "the cleanup always leaves configuration mode";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CpldFaults,
    ::testing::Values(
        CpldFault{"another_idcode", {{"cpld_main.idcode", "0x012b5043"}}, KU_ERROR_UNKNOWNFLASH},
        CpldFault{"fail_after_erase", {{"cpld_main.fail_erase", "1"}}, KU_ERROR_FLASH_ERASEVERIFY},
        CpldFault{"fail_at_a_row", {{"cpld_main.fail_row", "5000"}}, KU_ERROR_FLASH_WRITE},
        CpldFault{"stuck_busy", {{"cpld_main.stuck_busy", "1"}}, KU_ERROR_TIMEOUT},
        CpldFault{"random_bit_drop", {{"bit_drop", "0.01"}, {"seed", "8"}}, KU_ERROR_FLASH_VERIFY},
        CpldFault{"random_extra_busy_is_harmless", {{"extra_busy", "0.3"}}, KU_OK}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(ProgrammerSequences, EepromProgrammedWordByWordReportsAfterThePowerCycle)
{
    ASSERT_EQ(program_plx(zorfwgen::make_builtin("plx_2_2_0_1.bin")), KU_OK);
    ASSERT_EQ(board().set("plx_revision", "0xca"), "");
    power_cycle();
    EXPECT_EQ(board().versions().pcie, 0x01020200u);
}

TEST_F(ProgrammerSequences, EepromFaultsEndTheProgrammerWithItsCode)
{
    with({{"eeprom_stuck_busy", "1"}});
    EXPECT_EQ(program_plx(zorfwgen::make_builtin("plx_1_4_3_1.bin")), KU_ERROR_TIMEOUT);
    // Settings outlast a power cycle, so the stuck-busy fault must be switched off by hand;
    // otherwise the run would time out before reaching the verify.
    with({{"eeprom_stuck_busy", "0"}, {"bit_drop", "0.05"}, {"seed", "1"}});
    EXPECT_EQ(program_plx(zorfwgen::make_builtin("plx_1_4_3_1.bin")), KU_ERROR_FLASH_VERIFY);
}

} // namespace
} // namespace zorsim::belmar2::testing
