// A fresh virtual Belmar2 in a temporary directory, with the register
// sequences a datasheet gives for its chips.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "belmar2/belmar2_board.h"
#include "belmar2/register_map.h"
#include "vizovi.h"

namespace zorsim::belmar2::testing {

// A temporary directory removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// A 7-series configuration stream: dummy words, sync word, AXSS write of
// `version`, `data_words` words to FDRI in a type-2 packet, DESYNC.
std::vector<uint8_t> make_stream(uint32_t version, uint32_t data_words, bool desync = true,
                                 size_t header_bytes = 0);

class VirtualBelmar2 : public ::testing::Test {
protected:
    // Busy periods shrink to a millionth of their datasheet durations, so
    // that they end within one access and the tests count status reads;
    // the timing tests set their own factor.  The flashes are set up for
    // quad transfers, as the updater leaves them, and the flash controller
    // has had its reset write, as the updater sends it first.
    void SetUp() override
    {
        configure({"timing_factor=0.000001"});
        reopen();
        for (uint8_t &cr : board_->context().nv->flash_cr)
            cr = spi::cr_quad;
        reset_flash_controller();
    }

    void reset_flash_controller() { csr(flash_controller_reset, 0); }
    // Makes the SDI3G CPLD port answer as the updater finds it: FPGA
    // firmware 2.6.22.1 loaded at power-up, both programming enables set.
    void open_sdi3g_port();
    // Cuts the power and powers the board up again, then writes what the
    // updater writes before it talks to the chips: the flash controller's
    // reset, and the SDI3G enables once open_sdi3g_port() was used.
    void power_cycle();

    // Opens the board again from its directory, as a new process would.
    void reopen();
    // Writes settings before the board is opened again.
    void configure(const std::vector<std::string> &lines);

    Belmar2Board &board() { return *board_; }

    // Every access costs the board 1.1 us of virtual time, as a driver
    // request does; pass() lets more time go by.
    void pass(uint64_t ns) { board_->context().vs->clock_ns += ns; }
    uint32_t csr(uint32_t offset);
    void csr(uint32_t offset, uint32_t value);
    uint32_t plx(uint32_t offset);
    void plx(uint32_t offset, uint32_t value);

    // SPI flash controller.
    uint32_t flash_read(unsigned chip, uint8_t cmd) { return csr(flash_command_register(chip, cmd)); }
    void flash_cmd(unsigned chip, uint8_t cmd, uint32_t value = 0)
    {
        csr(flash_command_register(chip, cmd), value);
    }
    void flash_address(unsigned chip, uint32_t address) { csr(flash_address_register(chip), address); }
    void fill_window(const std::array<uint8_t, flash_window_size> &bytes);
    std::array<uint8_t, flash_window_size> read_window();
    // WREN, address, 4QPP on chip (8: all chips).
    void program(unsigned chip, uint32_t address, const std::array<uint8_t, flash_window_size> &bytes);
    void erase(unsigned chip, uint32_t address);
    std::array<uint8_t, flash_window_size> read_flash(unsigned chip, uint32_t address);

    // MachXO2 configuration port at `base`.
    void xo2_write(uint32_t base, uint8_t cmd, uint32_t operand, const std::vector<uint8_t> &data = {},
                   unsigned operand_bytes = 3);
    std::vector<uint8_t> xo2_read(uint32_t base, uint8_t cmd, uint32_t operand, unsigned count);
    uint32_t xo2_status(uint32_t base);

    // PLX EEPROM controller; returns the number of busy reads seen, or -1
    // when the busy bit did not clear within 1000 reads.
    int eeprom_wait();
    int eeprom_write(uint32_t word, uint32_t value);
    int eeprom_read(uint32_t word, uint32_t &value);

    TempDir dir_;
    std::unique_ptr<Belmar2Board> board_;
    bool sdi3g_enables_ = false;
};

} // namespace zorsim::belmar2::testing
