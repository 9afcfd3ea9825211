// One virtual Belmar2, kept in its own directory:
//   flash.img              the eight SPI flashes (256 MiB, sparse, inverted:
//                          a hole reads as erased 0xFF)
//   cpld-main.img, cpld-ral.img, cpld-sdi3g.img
//                          the CPLDs' configuration rows
//   eeprom.img             the switch's EEPROM (32 KiB, inverted)
//   nv.img                 non-volatile chip registers (flash configuration
//                          registers, CPLD DONE bits and feature rows)
//   state.img              what a power cycle clears: chip and controller
//                          registers, the versions found at power-up, the
//                          plain board registers
//   board.conf             settings and faults (settings.h), beside the
//                          driver core's keys
// Every file is mapped shared, so each write is in the file when it is made.
// Register accesses are answered from the mappings without allocating or
// calling the system.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chip_context.h"
#include "fpga_port.h"
#include "machxo2.h"
#include "mapped_file.h"
#include "plx_switch.h"
#include "spi_flash.h"

namespace zorsim::belmar2 {

// The driver's modules after its own, in the order of its version listing.
inline constexpr std::array<std::string_view, 9> module_names = {
    "cpld", "pciversion", "pcie", "pgood", "hotplug", "jtag", "powerup", "ral", "sdi3g"};

// The FPGA looks for its sync word in the first MiB of its flash.
inline constexpr uint64_t sync_search_limit = 1u << 20;

class Belmar2Board {
public:
    enum class Mode {
        use,     // create missing files; power up a board without power
        inspect, // files must exist; nothing is changed
    };

    // Opens the board kept in `dir`.  Returns null with a reason in `error`.
    static std::unique_ptr<Belmar2Board> open(const std::string &dir, const Settings &settings,
                                              std::string *error, Mode mode = Mode::use);
    // The same with the settings read from the directory's board.conf.
    static std::unique_ptr<Belmar2Board> open(const std::string &dir, std::string *error,
                                              Mode mode = Mode::use);

    // Whether the board has power (an inspected board may have none).
    bool powered() const;

    // Takes settings read again from board.conf.
    void reconfigure(const Settings &settings) { apply(settings); }

    // Register access.  Returns 0 or KU_ERROR_PARAMETER for an offset outside
    // the register space or not on a 32-bit boundary.
    int csr_read(uint32_t offset, uint32_t &value);
    int csr_write(uint32_t offset, uint32_t value);
    int plx_read(uint32_t offset, uint32_t &value);
    int plx_write(uint32_t offset, uint32_t value);

    // Cuts the power for good of this process: the process ends at once
    // (SIGKILL), the chips keep what was written, and the board powers up
    // at its next use.  Clears the power_loss_after key, which is one shot.
    [[noreturn]] void lose_power();

    // Cuts the power and powers the board up again: volatile state cleared,
    // the FPGA, the CPLDs and the switch load from their chips.
    void power_cycle();

    // What the board reports: found at the last power-up.
    const PowerUpVersions &versions() const { return ctx_.vs->versions; }
    uint32_t module_version(size_t module) const;

    const Settings &settings() const { return ctx_.settings; }
    // Changes a setting and writes it to board.conf.  Setting `seed`
    // restarts the fault generator.  Returns an empty string or the reason.
    std::string set(std::string_view key, std::string_view value);

    const std::string &dir() const { return dir_; }
    ChipContext &context() { return ctx_; }
    SpiFlashBank &flash() { return flash_; }
    PlxSwitch &plx() { return plx_; }
    MachXO2 &cpld(unsigned index) { return cplds_[index]; }
    MappedFile &flash_file() { return files_.flash; }
    MappedFile &cpld_file(unsigned index) { return files_.cpld[index]; }

    // Byte o of the FPGA image as the flashes hold it (chip o % 8, address o / 8).
    uint8_t image_byte(uint64_t o) const
    {
        return static_cast<uint8_t>(~ctx_.flash[(o & 7) * flash_chip_size + (o >> 3)]);
    }
    bool module_fitted(unsigned cpld) const;
    // Whether accesses to a CPLD's configuration port reach the CPLD.
    bool cpld_port_open(unsigned cpld) const;

    ~Belmar2Board() = default;
    Belmar2Board(const Belmar2Board &) = delete;
    Belmar2Board &operator=(const Belmar2Board &) = delete;

private:
    struct Files {
        MappedFile state, nv, flash, eeprom;
        MappedFile cpld[cpld_count];
    };

    explicit Belmar2Board(std::string dir);
    std::string open_files(bool create);
    void power_up();
    void apply(const Settings &s);

    std::string dir_;
    Files files_;
    ChipContext ctx_;
    SpiFlashBank flash_{ctx_};
    PlxSwitch plx_{ctx_};
    FpgaPort fpga_{ctx_};
    MachXO2 cplds_[cpld_count] = {{ctx_, cpld_main}, {ctx_, cpld_ral}, {ctx_, cpld_sdi3g}};
};

} // namespace zorsim::belmar2
