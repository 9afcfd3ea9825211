/*
 * Drives a virtual board through its registers and builds the configuration streams that tests
 * load into it. The flash, configuration port and EEPROM sequences all go through the csr() and
 * plx() accessors, which let virtual time pass and expect each access to succeed. Settings and
 * chip contents live in the temporary directory, so reopen() gives a new board object on the same
 * files, and settings must be written before it. A power cycle is followed by the controller reset
 * and, once open_sdi3g_port() was used, by the two enable writes.
 */
#include "board_fixture.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "belmar2/preload.h"

namespace zorsim::belmar2::testing {

TempDir::TempDir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/belmar2-XXXXXX";
    // mkdtemp() replaces the X characters in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw on a failed removal, which would end the
    // program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> make_stream(uint32_t version, uint32_t data_words, bool desync, size_t header_bytes)
{
    std::vector<uint8_t> out(header_bytes, 0x42);
    // Words go out most significant byte first. Eight dummy words and three more take 32 + 12 = 44
    // bytes, so the sync word starts at header_bytes + 44 and the version word at header_bytes +
    // 56. Tests that patch single bytes rely on these offsets.
    auto word = [&out](uint32_t w) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(w >> shift));
    };
    for (int i = 0; i < 8; i++)
        word(0xFFFFFFFF);
    word(0x000000BB);
    word(0x11220044);
    word(0xFFFFFFFF);
    word(0xAA995566);
    word(0x20000000); // NOOP
    word(0x3001A001); // write AXSS, 1 word
    word(version);
    word(0x30004000);              // write FDRI, 0 words
    word(0x50000000 | data_words); // type 2, data_words words
    for (uint32_t i = 0; i < data_words; i++)
        word(0x01000000u * (i & 0xFF) + i);
    if (desync) {
        word(0x30008001); // write CMD
        word(0x0000000D); // DESYNC
    }
    word(0x20000000);
    word(0x20000000);
    return out;
}

void VirtualBelmar2::reopen()
{
    // The old board is destroyed first; a plain assignment would open the new one while the old
    // one still held the directory.
    board_.reset();
    std::string error;
    board_ = Belmar2Board::open(dir_.path(), &error);
    ASSERT_NE(board_, nullptr) << error;
}

void VirtualBelmar2::configure(const std::vector<std::string> &lines)
{
    // Appending keeps earlier lines, such as the timing factor from SetUp().
    std::ofstream out(dir_.path() + "/" + settings_file, std::ios::app);
    for (const std::string &line : lines)
        out << line << "\n";
}

namespace {
constexpr uint64_t request_ns = 1100;
} // namespace

void VirtualBelmar2::open_sdi3g_port()
{
    ASSERT_EQ(preload_fpga(*board_, make_stream(0x01020616, 16)), "");
    // Set before power_cycle(), which writes the enables only when this flag is true.
    sdi3g_enables_ = true;
    power_cycle();
}

void VirtualBelmar2::power_cycle()
{
    board_->power_cycle();
    reset_flash_controller();
    if (sdi3g_enables_) {
        csr(sdi3g_enable_a, sdi3g_enables_on);
        csr(sdi3g_enable_b, sdi3g_enables_on);
    }
}

uint32_t VirtualBelmar2::csr(uint32_t offset)
{
    // Time passes before the access, so a busy period shorter than 1100 ns is already over when
    // the register is read.
    pass(request_ns);
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(board_->csr_read(offset, value), KU_OK) << std::hex << offset;
    return value;
}

void VirtualBelmar2::csr(uint32_t offset, uint32_t value)
{
    pass(request_ns);
    EXPECT_EQ(board_->csr_write(offset, value), KU_OK) << std::hex << offset;
}

uint32_t VirtualBelmar2::plx(uint32_t offset)
{
    pass(request_ns);
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(board_->plx_read(offset, value), KU_OK) << std::hex << offset;
    return value;
}

void VirtualBelmar2::plx(uint32_t offset, uint32_t value)
{
    pass(request_ns);
    EXPECT_EQ(board_->plx_write(offset, value), KU_OK) << std::hex << offset;
}

void VirtualBelmar2::fill_window(const std::array<uint8_t, flash_window_size> &bytes)
{
    for (uint32_t w = 0; w < flash_window_size / 4; w++) {
        const uint8_t *b = &bytes[4 * w];
        // The first byte goes into the top bits: 11 22 33 44 becomes 0x11223344. read_window()
        // undoes this with shifts of 24, 16, 8 and 0.
        csr(flash_window + 4 * w, uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
    }
}

std::array<uint8_t, flash_window_size> VirtualBelmar2::read_window()
{
    std::array<uint8_t, flash_window_size> out{};
    for (uint32_t w = 0; w < flash_window_size / 4; w++) {
        uint32_t v = csr(flash_window + 4 * w);
        for (unsigned k = 0; k < 4; k++)
            out[4 * w + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
    }
    return out;
}

void VirtualBelmar2::program(unsigned chip, uint32_t address,
                             const std::array<uint8_t, flash_window_size> &bytes)
{
    fill_window(bytes);
    flash_cmd(chip, spi::wren);
    // A command can go to all chips at once, but the address is then set through chip 0's
    // register.
    flash_address(chip == flash_all_chips ? 0 : chip, address);
    flash_cmd(chip, spi::k4qpp);
}

void VirtualBelmar2::erase(unsigned chip, uint32_t address)
{
    flash_cmd(chip, spi::wren);
    flash_address(chip, address);
    flash_cmd(chip, spi::k4se);
}

std::array<uint8_t, flash_window_size> VirtualBelmar2::read_flash(unsigned chip, uint32_t address)
{
    flash_address(chip == flash_all_chips ? 0 : chip, address);
    // Reading the command register starts the transfer, and the data is then taken from the
    // window. It is the same window that program() fills, so its earlier contents do not survive.
    flash_read(chip, spi::k4qior);
    return read_window();
}

void VirtualBelmar2::xo2_write(uint32_t base, uint8_t cmd, uint32_t operand, const std::vector<uint8_t> &data,
                               unsigned operand_bytes)
{
    // Writing 0x80 opens the command and the final 0 closes it; all bytes of one command must lie
    // between the two.
    csr(base + cfg_cr, 0x80);
    csr(base + cfg_tx_dr, cmd);
    // The operand goes out high byte first. With 0x010203, three bytes send 01 02 03 and two send
    // 02 03. More than four would shift by 32 bits or more, which is undefined.
    for (unsigned i = 0; i < operand_bytes; i++)
        csr(base + cfg_tx_dr, (operand >> (8 * (operand_bytes - 1 - i))) & 0xFF);
    for (uint8_t b : data)
        csr(base + cfg_tx_dr, b);
    csr(base + cfg_cr, 0);
}

std::vector<uint8_t> VirtualBelmar2::xo2_read(uint32_t base, uint8_t cmd, uint32_t operand, unsigned count)
{
    csr(base + cfg_cr, 0x80);
    csr(base + cfg_tx_dr, cmd);
    for (int shift = 16; shift >= 0; shift -= 8)
        csr(base + cfg_tx_dr, (operand >> shift) & 0xFF);
    std::vector<uint8_t> out;
    for (unsigned i = 0; i < count; i++)
        out.push_back(static_cast<uint8_t>(csr(base + cfg_rx_dr)));
    csr(base + cfg_cr, 0);
    return out;
}

uint32_t VirtualBelmar2::xo2_status(uint32_t base)
{
    std::vector<uint8_t> b = xo2_read(base, xo2::read_status, 0, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

int VirtualBelmar2::eeprom_wait()
{
    // Each poll costs 1100 ns of board time, so the limit of 1000 reads gives up after 1.1 ms. A
    // result of 0 means the first read was already idle.
    for (int i = 0; i < 1000; i++) {
        if ((plx(plx::eeprom_control) & plx::eeprom_busy) == 0)
            return i;
    }
    return -1;
}

int VirtualBelmar2::eeprom_write(uint32_t word, uint32_t value)
{
    plx(plx::eeprom_buffer, value);
    plx(plx::eeprom_control, plx::eeprom_write_enable);
    plx(plx::eeprom_control, plx::eeprom_write | word);
    return eeprom_wait();
}

int VirtualBelmar2::eeprom_read(uint32_t word, uint32_t &value)
{
    plx(plx::eeprom_control, plx::eeprom_read | word);
    int busy = eeprom_wait();
    // The buffer is read even after a timeout, so value means something only when the result is
    // not -1.
    value = plx(plx::eeprom_buffer);
    return busy;
}

} // namespace zorsim::belmar2::testing
