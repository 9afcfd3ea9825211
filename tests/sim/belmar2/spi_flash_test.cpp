// The eight SPI flashes, driven through the flash controller's registers
// with the command sequences of the S25FL-S datasheet.
#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

using Window = std::array<uint8_t, flash_window_size>;

// Multiplying by 7 alone would repeat every 256 bytes, so i >> 8 is added to tell those stretches
// apart: with seed 3, byte 0 is 3 and byte 256 is 4.
Window pattern(uint8_t seed)
{
    Window w{};
    for (size_t i = 0; i < w.size(); i++)
        w[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return w;
}

Window filled(uint8_t value)
{
    Window w{};
    w.fill(value);
    return w;
}

using SpiFlash = VirtualBelmar2;

TEST_F(SpiFlash, EveryChipIdentifiesAsTheExpectedPart)
{
    for (unsigned chip = 0; chip < flash_chips; chip++)
        EXPECT_EQ(flash_read(chip, spi::rdid), flash_rdid) << chip;
    EXPECT_EQ(flash_read(flash_all_chips, spi::rdid), flash_rdid);
}

TEST_F(SpiFlash, ANewBoardReadsErased)
{
    EXPECT_EQ(read_flash(flash_all_chips, 0), filled(0xFF));
    EXPECT_EQ(read_flash(flash_all_chips, 0x1FFF000), filled(0xFF));
}

// Window byte i goes to chip i % 8 at a + i / 8. Byte 9 lands in chip 1 at 0x40201, which is image
// byte 0x201009. Chip contents are checked directly as well, since a read-back alone would also
// pass if both directions were wrong in the same way.
TEST_F(SpiFlash, SpreadsEachTransferOverTheEightChips)
{
    const uint32_t a = 0x40200;
    program(flash_all_chips, a, pattern(3));
    Window w = pattern(3);
    for (uint32_t i = 0; i < flash_window_size; i++)
        ASSERT_EQ(board().flash().chip_byte(i % 8, a + i / 8), w[i]) << i;
    // Image byte o lives in chip o % 8 at o / 8.
    for (uint32_t i = 0; i < flash_window_size; i++)
        ASSERT_EQ(board().image_byte(uint64_t{a} * 8 + i), w[i]) << i;
    EXPECT_EQ(read_flash(flash_all_chips, a), w);
}

TEST_F(SpiFlash, ChipCommandMovesOnlyThatChipsShare)
{
    program(5, 0x200, filled(0x00));
    Window back = read_flash(flash_all_chips, 0x200);
    for (uint32_t i = 0; i < flash_window_size; i++)
        ASSERT_EQ(back[i], i % 8 == 5 ? 0x00 : 0xFF) << i;

    // The window is preloaded so that untouched bytes can be told apart. Chip 2 is still erased at
    // 0x200, so only 0x56 turns into 0xFF.
    csr(flash_window, 0x12345678);
    flash_address(2, 0x200);
    flash_read(2, spi::k4qior);
    // Window bytes 0, 1 and 3 belong to chips 0, 1 and 3 and stay as written.
    EXPECT_EQ(csr(flash_window), 0x1234FF78u);
}

TEST_F(SpiFlash, ProgrammingWithoutWriteEnableChangesNothing)
{
    fill_window(filled(0x00));
    flash_address(0, 0);
    flash_cmd(flash_all_chips, spi::k4qpp);
    EXPECT_EQ(read_flash(flash_all_chips, 0), filled(0xFF));

    // Chip 3 is given zeros first, because an erase of a blank sector would leave nothing to see.
    program(3, 0, filled(0x00));
    flash_address(3, 0);
    flash_cmd(3, spi::k4se);
    EXPECT_EQ(flash_read(3, spi::rdsr1) & spi::wip, 0u) << "an erase without WEL never starts";
    EXPECT_EQ(board().flash().chip_byte(3, 0), 0x00);
}

TEST_F(SpiFlash, WriteEnableLatchSetsAndEachOperationClearsIt)
{
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wel, 0u);
    flash_cmd(0, spi::wren);
    EXPECT_EQ(flash_read(0, spi::rdsr1), spi::wel);
    EXPECT_EQ(flash_read(1, spi::rdsr1) & spi::wel, 0u) << "WREN went to chip 0 only";

    program(0, 0, filled(0x00));
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wel, 0u);

    flash_cmd(0, spi::wren);
    // The latch is set again first, since the program above has already cleared it.
    flash_cmd(0, spi::reset);
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wel, 0u) << "a software reset clears WEL";
}

TEST_F(SpiFlash, ProgrammingOnlyClearsBits)
{
    program(flash_all_chips, 0, filled(0x0F));
    // 0x0F followed by 0xF0 leaves 0x0F & 0xF0 = 0x00, as the second program adds its zeros to
    // those of the first.
    program(flash_all_chips, 0, filled(0xF0));
    EXPECT_EQ(read_flash(flash_all_chips, 0), filled(0x00));

    program(flash_all_chips, 0, filled(0xFF));
    EXPECT_EQ(read_flash(flash_all_chips, 0), filled(0x00)) << "0 to 1 needs an erase";

    for (unsigned chip = 0; chip < flash_chips; chip++)
        erase(chip, 0);
    EXPECT_EQ(read_flash(flash_all_chips, 0), filled(0xFF));
}

// Zeros are written on both sides of each sector boundary, so an erase that reaches too far or
// stops short shows up in the bytes next to the edges.
TEST_F(SpiFlash, SectorEraseCoversOneSectorOfOneChip)
{
    const uint32_t sector = 3 * flash_sector_size;
    for (uint32_t a :
         {sector - 0x200, sector, sector + flash_sector_size - 0x200, sector + flash_sector_size})
        program(flash_all_chips, a, filled(0x00));
    // The address lies inside the sector, not at its start: any address within a sector selects
    // all of it.
    erase(4, sector + 0x1234);
    for (unsigned chip = 0; chip < flash_chips; chip++) {
        uint8_t inside = chip == 4 ? 0xFF : 0x00;
        EXPECT_EQ(board().flash().chip_byte(chip, sector), inside) << chip;
        EXPECT_EQ(board().flash().chip_byte(chip, sector + flash_sector_size - 1), inside) << chip;
        EXPECT_EQ(board().flash().chip_byte(chip, sector - 1), 0x00) << chip;
        EXPECT_EQ(board().flash().chip_byte(chip, sector + flash_sector_size), 0x00) << chip;
    }
}

TEST_F(SpiFlash, PageProgramWrapsWithinItsPage)
{
    // Chip 1's share starts 0x100 into a 512-byte page: its second half
    // wraps to the start of the same page.
    Window w = pattern(9);
    program(1, 0x400 + 0x100, w);
    for (uint32_t k = 0; k < 512; k++) {
        // The offset wraps at 512: k = 255 goes to 0x5FF and k = 256 returns to 0x400. Chip 1's
        // bytes are every eighth of the window, starting at byte 1.
        uint32_t expect_at = 0x400 + ((0x100 + k) & 0x1FF);
        ASSERT_EQ(board().flash().chip_byte(1, expect_at), w[8 * k + 1]) << k;
    }
    EXPECT_EQ(board().flash().chip_byte(1, 0x600), 0xFF) << "nothing spills into the next page";
}

TEST_F(SpiFlash, ShowsWipForTheConfiguredStatusReadsAndIgnoresCommandsMeanwhile)
{
    // Busy time is counted in status reads and not in real time, which makes the polling exact:
    // three reads show WIP and the fourth is clear.
    ASSERT_EQ(board().set("flash_erase_busy_reads", "3"), "");
    program(flash_all_chips, 0, filled(0x00));
    erase(6, 0);
    // While busy the chip takes no write enable and no program.
    flash_cmd(6, spi::wren);
    // The identification read does not use up one of the three busy reads.
    EXPECT_EQ(flash_read(6, spi::rdid), 0xFFFFFFu) << "a busy chip does not answer RDID";
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(flash_read(6, spi::rdsr1) & spi::wip, spi::wip) << i;
    EXPECT_EQ(flash_read(6, spi::rdsr1), 0u) << "WIP clear, and the WREN sent while busy was ignored";
    EXPECT_EQ(board().flash().chip_byte(6, 0), 0xFF);
}

TEST_F(SpiFlash, AllChipStatusReadShowsAnyChipBusy)
{
    ASSERT_EQ(board().set("flash_erase_busy_reads", "1"), "");
    erase(2, 0);
    // A status read sent to all chips counts as a busy read for chip 2 too, so the second one
    // already finds it idle.
    EXPECT_EQ(flash_read(flash_all_chips, spi::rdsr1) & spi::wip, spi::wip);
    EXPECT_EQ(flash_read(flash_all_chips, spi::rdsr1) & spi::wip, 0u);
}

TEST_F(SpiFlash, ReadWhileBusyGivesOnes)
{
    ASSERT_EQ(board().set("flash_program_busy_reads", "1"), "");
    program(0, 0, filled(0x00));
    // Reading data neither waits for the chip nor shortens its busy time; the status read below is
    // what ends it.
    Window back = read_flash(flash_all_chips, 0);
    EXPECT_EQ(back, filled(0xFF)) << "chip 0 was busy, the others erased";
    EXPECT_EQ(flash_read(0, spi::rdsr1) & spi::wip, spi::wip);
    back = read_flash(flash_all_chips, 0);
    // Steps by eight to look at chip 0's bytes alone.
    for (uint32_t i = 0; i < flash_window_size; i += 8)
        ASSERT_EQ(back[i], 0x00) << i;
}

TEST_F(SpiFlash, ConfigurationRegisterKeepsItsOneTimeBits)
{
    // Sets the latch, writes the register and waits for WIP to clear, so each call is one complete
    // register write.
    auto wrr = [this](uint32_t value) {
        flash_cmd(7, spi::wren);
        flash_cmd(7, spi::wrr, value);
        while ((flash_read(7, spi::rdsr1) & spi::wip) != 0) {
        }
    };
    board().context().nv->flash_cr[7] = 0; // as from the factory
    EXPECT_EQ(flash_read(7, spi::rdcr), 0u);
    wrr(0x06); // QUAD and TBPARM
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x06u);
    wrr(0x00);
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x04u) << "TBPARM is one-time programmable";
    // Bits under 0x3C can be set but not cleared, while the quad bit follows each write: 0x3A on
    // top of the kept 0x04 gives 0x3E, and a later 0x02 still reads 0x3E.
    wrr(0x3A);
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x3Eu);
    wrr(0x02);
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x3Eu);

    flash_cmd(7, spi::wrr, 0x00); // no WEL
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x3Eu);

    power_cycle();
    EXPECT_EQ(flash_read(7, spi::rdcr), 0x3Eu) << "the configuration register is non-volatile";
}

TEST_F(SpiFlash, QuadProgramAndReadNeedQuadMode)
{
    // The stored register is changed directly, which takes chip 2 out of quad mode without a
    // register write.
    board().context().nv->flash_cr[2] = 0;
    program(flash_all_chips, 0x200, pattern(5));
    Window got = read_flash(flash_all_chips, 0x200);
    Window expected = pattern(5);
    for (size_t i = 2; i < expected.size(); i += flash_chips)
        expected[i] = 0xFF; // chip 2 neither programs nor answers in quad mode
    EXPECT_EQ(got, expected);
    EXPECT_EQ(board().flash().chip_byte(2, 0x200), 0xFF);
    // A program that is carried out clears the latch, so finding it still set shows that the chip
    // never took the command.
    EXPECT_NE(flash_read(2, spi::rdsr1) & spi::wel, 0u) << "the ignored program leaves WEL set";

    board().context().nv->flash_cr[2] = spi::cr_quad;
    // Only chip 2 is programmed again, as the other seven already hold their share of the pattern.
    program(2, 0x200, pattern(5));
    EXPECT_EQ(read_flash(flash_all_chips, 0x200), pattern(5));
}

TEST_F(SpiFlash, KeepsTheValueOfTheLastRegisterWriteItTook)
{
    flash_cmd(4, spi::wren);
    flash_cmd(4, spi::wrr, 0x02);
    EXPECT_EQ(board().context().vs->flash[4].wrr_value, 0x02);
    // The first register write used up the latch, so this one is dropped and must not replace the
    // recorded value.
    flash_cmd(4, spi::wrr, 0x3E); // no WEL: not taken
    EXPECT_EQ(board().context().vs->flash[4].wrr_value, 0x02);
}

TEST_F(SpiFlash, WindowAndAddressRegistersReadBack)
{
    csr(flash_window + 0xFFC, 0xA1B2C3D4);
    EXPECT_EQ(csr(flash_window + 0xFFC), 0xA1B2C3D4u);
    flash_address(3, 0x01234567);
    EXPECT_EQ(csr(flash_address_register(3)), 0x01234567u);
}

TEST_F(SpiFlash, TheControllerTakesNoCommandsUntilItsResetWrite)
{
    program(flash_all_chips, 0x400, pattern(3));
    // Calls the board directly because the fixture's own power_cycle() leaves the controller ready
    // for commands, which would hide the state under test.
    board().power_cycle();
    // A write of anything but 0 is not the reset.
    csr(flash_controller_reset, 1);
    struct Read {
        unsigned chip;
        uint8_t cmd;
    };
    constexpr Read reads[] = {{0, spi::rdid}, {flash_all_chips, spi::rdid}, {5, spi::rdcr}, {2, spi::rdsr1}};
    for (const Read r : reads)
        EXPECT_EQ(flash_read(r.chip, r.cmd), 0u) << r.chip << " " << int{r.cmd};
    flash_cmd(1, spi::wren);
    // Looks at the chip's own state, since a status read through the controller would return 0
    // whether or not the command arrived.
    EXPECT_EQ(board().context().vs->flash[1].sr1 & spi::wel, 0) << "WREN not sent";
    // Address 0x400 lies in the sector at 0, so an erase that got through would destroy the
    // pattern checked below.
    erase(flash_all_chips, 0);
    flash_cmd(flash_all_chips, spi::wren);
    flash_cmd(flash_all_chips, spi::wrr, 0);
    EXPECT_EQ(board().flash().chip_byte(0, 0x400), pattern(3)[0]) << "sector erase not sent";
    EXPECT_EQ(board().context().nv->flash_cr[0], spi::cr_quad) << "register write not sent";
    // A marker value: had the quad read been sent, it would have replaced this word with flash
    // data.
    csr(flash_window, 0x11223344);
    flash_address(0, 0x400);
    flash_read(flash_all_chips, spi::k4qior);
    EXPECT_EQ(csr(flash_window), 0x11223344u) << "quad read not sent";

    reset_flash_controller();
    EXPECT_EQ(flash_read(flash_all_chips, spi::rdid), flash_rdid);
    // The pattern written before the power cycle is still whole, so none of the blocked commands
    // was held back and carried out after the reset.
    EXPECT_EQ(read_flash(flash_all_chips, 0x400), pattern(3));
}

// Contents must outlast both a power cycle and a reopened board, so the data cannot live only in
// the state that a power-up clears.
TEST_F(SpiFlash, ContentsSurviveReopeningAndPowerCycles)
{
    program(flash_all_chips, 0x10000, pattern(1));
    power_cycle();
    reopen();
    EXPECT_EQ(read_flash(flash_all_chips, 0x10000), pattern(1));
}

} // namespace
} // namespace zorsim::belmar2::testing
