// The PCIe switch and its serial EEPROM controller.
#include "board_fixture.h"

namespace zorsim::belmar2::testing {
namespace {

// The controller stays busy for two status reads after each command.
class PlxSwitchRegisters : public VirtualBelmar2 {
protected:
    // The base class has to set up the board first. The new setting is then picked up by reopening
    // it.
    void SetUp() override
    {
        VirtualBelmar2::SetUp();
        configure({"eeprom_busy_reads=2"});
        reopen();
    }
};

TEST_F(PlxSwitchRegisters, RevisionIsTheLowByteOfRegister8)
{
    EXPECT_EQ(plx(plx::class_revision), 0x060400BAu);
    plx(plx::class_revision, 0);
    EXPECT_EQ(plx(plx::class_revision), 0x060400BAu) << "read-only";
    ASSERT_EQ(board().set("plx_revision", "0xca"), "");
    EXPECT_EQ(plx(plx::class_revision) & 0xFF, 0xCAu);
    ASSERT_EQ(board().set("plx_revision", "0x12"), "");
    EXPECT_EQ(plx(plx::class_revision) & 0xFF, 0x12u);
}

TEST_F(PlxSwitchRegisters, RefusesOffsetsOutsideItsSpace)
{
    uint32_t v = 0;
    // 0x10000 lies just past the register space; 0x262 in the next line is inside it but not on a
    // word boundary.
    EXPECT_EQ(board().plx_read(0x10000, v), KU_ERROR_PARAMETER);
    EXPECT_EQ(board().plx_write(0x262, 1), KU_ERROR_PARAMETER);
}

TEST_F(PlxSwitchRegisters, EepromWordsWriteAndReadBackLittleEndian)
{
    EXPECT_EQ(eeprom_write(0, 0x0504005A), 2) << "busy for the configured two reads";
    // Word 0x1FFF is the last of the 32 KiB EEPROM, which has 8192 words of four bytes.
    EXPECT_EQ(eeprom_write(0x1FFF, 0xCAFEF00D), 2);
    uint32_t v = 0;
    EXPECT_EQ(eeprom_read(0, v), 2);
    EXPECT_EQ(v, 0x0504005Au);
    EXPECT_EQ(eeprom_read(0x1FFF, v), 2);
    EXPECT_EQ(v, 0xCAFEF00Du);
    EXPECT_EQ(eeprom_read(1, v), 2);
    EXPECT_EQ(v, 0xFFFFFFFFu) << "blank EEPROM reads ones";
    EXPECT_EQ(board().plx().eeprom_word(0), 0x0504005Au);
    // The array is stored inverted, so zeroed storage reads as a blank EEPROM of ones. Any direct
    // access has to flip the bits, as here.
    const uint8_t first = static_cast<uint8_t>(~board().context().eeprom[0]);
    EXPECT_EQ(first, 0x5A) << "word 0's low byte is EEPROM byte 0";
}

TEST_F(PlxSwitchRegisters, WriteWithoutWriteEnableIsRefused)
{
    plx(plx::eeprom_buffer, 0x11111111);
    plx(plx::eeprom_control, plx::eeprom_write | 4);
    // A refused write still keeps the controller busy for the usual two reads, so the busy period
    // says nothing about success.
    EXPECT_EQ(eeprom_wait(), 2);
    EXPECT_EQ(board().plx().eeprom_word(4), 0xFFFFFFFFu);

    // One write enable allows one write.
    plx(plx::eeprom_control, plx::eeprom_write_enable);
    plx(plx::eeprom_control, plx::eeprom_write | 4);
    eeprom_wait();
    plx(plx::eeprom_buffer, 0x22222222);
    // The write to word 4 used up the write enable, so this one is refused and word 5 stays blank.
    plx(plx::eeprom_control, plx::eeprom_write | 5);
    eeprom_wait();
    EXPECT_EQ(board().plx().eeprom_word(4), 0x11111111u);
    EXPECT_EQ(board().plx().eeprom_word(5), 0xFFFFFFFFu);
}

TEST_F(PlxSwitchRegisters, CommandWrittenWhileBusyIsIgnored)
{
    ASSERT_EQ(board().set("eeprom_busy_reads", "5"), "");
    plx(plx::eeprom_buffer, 0x33333333);
    plx(plx::eeprom_control, plx::eeprom_write_enable);
    plx(plx::eeprom_control, plx::eeprom_write | 7);
    plx(plx::eeprom_control, plx::eeprom_read | 9); // ignored
    // The ignored read command neither restarts nor lengthens the busy period, and the control
    // register still shows the write.
    EXPECT_EQ(eeprom_wait(), 5);
    EXPECT_EQ(plx(plx::eeprom_control), plx::eeprom_write | 7u);
    EXPECT_EQ(board().plx().eeprom_word(7), 0x33333333u);
}

TEST_F(PlxSwitchRegisters, AWriteTakesTheBufferAsItIsWhenTheCommandComes)
{
    plx(plx::eeprom_buffer, 0x44444444);
    plx(plx::eeprom_control, plx::eeprom_write_enable);
    plx(plx::eeprom_control, plx::eeprom_write | 8);
    // The controller took its copy of the data with the command, so the buffer can be refilled
    // while the write is running.
    plx(plx::eeprom_buffer, 0x55555555); // too late for this write
    eeprom_wait();
    EXPECT_EQ(board().plx().eeprom_word(8), 0x44444444u);
}

TEST_F(PlxSwitchRegisters, ReadDataArrivesWhenBusyEnds)
{
    board().plx().set_eeprom_word(3, 0x12345678);
    // Clears the buffer first, so that old contents cannot be mistaken for the data read. Looking
    // at the buffer does not end the busy period; polling the status does.
    plx(plx::eeprom_buffer, 0);
    plx(plx::eeprom_control, plx::eeprom_read | 3);
    EXPECT_EQ(plx(plx::eeprom_buffer), 0u) << "still busy";
    eeprom_wait();
    EXPECT_EQ(plx(plx::eeprom_buffer), 0x12345678u);
}

TEST_F(PlxSwitchRegisters, OtherRegistersAreStorage)
{
    plx(0x1004, 0xABCD);
    EXPECT_EQ(plx(0x1004), 0xABCDu);
    power_cycle();
    EXPECT_EQ(plx(0x1004), 0u);
}

} // namespace
} // namespace zorsim::belmar2::testing
