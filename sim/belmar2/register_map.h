// Register map of the virtual Belmar2 and the command codes of its chips.
// Offsets are byte offsets in the board's register space (CSR) or in the
// PCIe switch's register space.
#pragma once

#include <cstdint>

namespace zorsim::belmar2 {

// Board register space: 16 MiB, 32-bit registers.
inline constexpr uint32_t csr_space_size = 0x1000000;

// Modules.
inline constexpr uint32_t ral_base = 0x80000;
inline constexpr uint32_t ral_end = 0x90000;
inline constexpr uint32_t ral_ident = 0x80000;
inline constexpr uint32_t sdi3g_base = 0xC0000;
inline constexpr uint32_t sdi3g_end = 0xD0000;
inline constexpr uint32_t sdi3g_ident = 0xC0000;
inline constexpr uint32_t sdi3g_dip_switches = 0xC0038;
inline constexpr uint32_t module_ident_fitted = 0x12345678;
// The SDI3G module's programming enables: its CPLD port answers only while
// both hold 15.
inline constexpr uint32_t sdi3g_enable_a = 0xC0A084;
inline constexpr uint32_t sdi3g_enable_b = 0xD0A084;
inline constexpr uint32_t sdi3g_enables_on = 15;
// The first FPGA firmware that passes the SDI3G CPLD port on, as major,
// minor, patch, fix from the most significant byte down.
inline constexpr uint32_t sdi3g_port_first_fpga = 0x02050007;

// MachXO2 configuration ports (embedded function block, one byte per access).
inline constexpr uint32_t cpld_port_main = 0x150000;
inline constexpr uint32_t cpld_port_ral = 0x8F000;
inline constexpr uint32_t cpld_port_sdi3g = 0xCF000;
inline constexpr uint32_t cfg_cr = 0x1C0;
inline constexpr uint32_t cfg_tx_dr = 0x1C4;
inline constexpr uint32_t cfg_rx_dr = 0x1CC;
inline constexpr uint32_t cpld_port_span = 0x200;

// FPGA direct configuration port.
inline constexpr uint32_t fpga_cfg_control = 0x100060;
inline constexpr uint32_t fpga_cfg_status = 0x100064;
inline constexpr uint32_t fpga_cfg_mode = 0x100070;
inline constexpr uint32_t fpga_cfg_enable = 0x100074;
inline constexpr uint32_t fpga_cfg_data = 0x100078;
inline constexpr uint32_t fpga_cfg_readback = 0x10007C;
inline constexpr uint32_t fpga_cfg_mode_direct = 6;

// SPI flash controller.  It takes flash commands only once it has had a
// write of 0 to its reset register since power-up.
inline constexpr uint32_t flash_controller_reset = 0x1000C0;
inline constexpr uint32_t flash_base = 0x160000;
inline constexpr uint32_t flash_chip_stride = 0x1000;
inline constexpr uint32_t flash_command_stride = 0x10;
inline constexpr uint32_t flash_address_reg = 0x4; // + chip stride * chip
inline constexpr uint32_t flash_all_chips = 8;
inline constexpr uint32_t flash_window = 0x16C000;
inline constexpr uint32_t flash_window_size = 0x1000;

inline constexpr uint32_t flash_command_register(uint32_t chip, uint32_t cmd)
{
    return flash_base + flash_chip_stride * chip + flash_command_stride * cmd;
}
inline constexpr uint32_t flash_address_register(uint32_t chip)
{
    return flash_base + flash_chip_stride * chip + flash_address_reg;
}

// Spansion S25FL-S command codes.
namespace spi {
inline constexpr uint8_t reset = 0xF0;
inline constexpr uint8_t rdid = 0x9F;
inline constexpr uint8_t wren = 0x06;
inline constexpr uint8_t rdsr1 = 0x05;
inline constexpr uint8_t brwr = 0x17;
inline constexpr uint8_t rdcr = 0x35;
inline constexpr uint8_t clsr = 0x30;
inline constexpr uint8_t wrr = 0x01;
inline constexpr uint8_t k4se = 0xDC;
inline constexpr uint8_t k4qior = 0xEC;
inline constexpr uint8_t k4qpp = 0x34;

// Status register 1.
inline constexpr uint8_t wip = 0x01;
inline constexpr uint8_t wel = 0x02;
inline constexpr uint8_t e_err = 0x20;
inline constexpr uint8_t p_err = 0x40;
// Configuration register: bits 2-5 are one-time programmable.
inline constexpr uint8_t cr_otp_mask = 0x3C;
// QUAD: the quad commands (4QPP, 4QIOR) need it; without it the part ignores them.
inline constexpr uint8_t cr_quad = 0x02;
// Bank register: EXTADD selects 4-byte addressing; BA24 the upper 16 MiB.
inline constexpr uint8_t bar_mask = 0x81;
} // namespace spi

// Lattice MachXO2 sysCONFIG command codes.
namespace xo2 {
inline constexpr uint8_t idcode_pub = 0xE0;
inline constexpr uint8_t read_status = 0x3C;
inline constexpr uint8_t usercode = 0xC0;
inline constexpr uint8_t uidcode_pub = 0x19;
inline constexpr uint8_t prog_feature = 0xE4;
inline constexpr uint8_t read_feature = 0xE7;
inline constexpr uint8_t check_busy = 0xF0;
inline constexpr uint8_t read_incr_nv = 0x73;
inline constexpr uint8_t enable_x = 0x74;
inline constexpr uint8_t isc_erase = 0x0E;
inline constexpr uint8_t init_address = 0x46;
inline constexpr uint8_t prog_incr_nv = 0x70;
inline constexpr uint8_t program_done = 0x5E;
inline constexpr uint8_t disable = 0x26;
inline constexpr uint8_t refresh = 0x79;
inline constexpr uint8_t noop = 0xFF;

// Status register bits.
inline constexpr uint32_t status_done = 1u << 8;
inline constexpr uint32_t status_enabled = 1u << 9;
inline constexpr uint32_t status_busy = 1u << 12;
inline constexpr uint32_t status_fail = 1u << 13;
// Error code field (bits 23-25): illegal command.
inline constexpr uint32_t status_err_illegal = 2u << 23;
inline constexpr uint32_t status_err_mask = 7u << 23;

// ISC_ERASE operand bits (first operand byte).
inline constexpr uint8_t erase_feature = 0x02;
inline constexpr uint8_t erase_config = 0x04;

inline constexpr uint32_t default_idcode = 0x012BD043; // MachXO2-7000HC
// Configuration flash of the MachXO2-7000: 9,212 pages of 128 bits.
inline constexpr uint32_t config_rows = 9212; // the largest array: a MachXO2-7000's
inline constexpr uint32_t row_bytes = 16;
} // namespace xo2

// PLX switch.
namespace plx {
inline constexpr uint32_t register_space = 0x10000;
inline constexpr uint32_t class_revision = 0x008;
inline constexpr uint32_t class_code_bridge = 0x06040000;
inline constexpr uint32_t version_register = 0x0FC;
inline constexpr uint32_t eeprom_control = 0x260;
inline constexpr uint32_t eeprom_buffer = 0x264;
inline constexpr uint32_t eeprom_address_mask = 0x1FFF;
inline constexpr uint32_t eeprom_command_mask = 0xE000;
inline constexpr uint32_t eeprom_write_enable = 0xC000;
inline constexpr uint32_t eeprom_write = 0x4000;
inline constexpr uint32_t eeprom_read = 0x6000;
inline constexpr uint32_t eeprom_busy = 0x40000;
inline constexpr uint32_t eeprom_size = 0x8000;
inline constexpr uint8_t eeprom_signature = 0x5A;
inline constexpr uint8_t default_revision = 0xBA;
} // namespace plx

// Flash geometry (per chip).
inline constexpr uint32_t flash_chips = 8;
inline constexpr uint64_t flash_chip_size = 32ull << 20;
inline constexpr uint32_t flash_sector_size = 256u << 10;
inline constexpr uint32_t flash_page_size = 512;
inline constexpr uint32_t flash_rdid = 0x00190201;

} // namespace zorsim::belmar2
