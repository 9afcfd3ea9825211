// Register map of the virtual Belmar2 and the command codes of its chips.
// Offsets are byte offsets in the board's register space (CSR) or in the
// PCIe switch's register space.
#pragma once

#include <cstdint>

namespace zorsim::belmar2 {

// Board register space: 16 MiB, 32-bit registers.
inline constexpr uint32_t kCsrSpaceSize = 0x1000000;

// Modules.
inline constexpr uint32_t kRalBase = 0x80000;
inline constexpr uint32_t kRalEnd = 0x90000;
inline constexpr uint32_t kRalIdent = 0x80000;
inline constexpr uint32_t kSdi3gBase = 0xC0000;
inline constexpr uint32_t kSdi3gEnd = 0xD0000;
inline constexpr uint32_t kSdi3gIdent = 0xC0000;
inline constexpr uint32_t kSdi3gDipSwitches = 0xC0038;
inline constexpr uint32_t kModuleIdentFitted = 0x12345678;
// The SDI3G module's programming enables: its CPLD port answers only while
// both hold 15.
inline constexpr uint32_t kSdi3gEnableA = 0xC0A084;
inline constexpr uint32_t kSdi3gEnableB = 0xD0A084;
inline constexpr uint32_t kSdi3gEnablesOn = 15;
// The first FPGA firmware that passes the SDI3G CPLD port on, as major,
// minor, patch, fix from the most significant byte down.
inline constexpr uint32_t kSdi3gPortFirstFpga = 0x02050007;

// MachXO2 configuration ports (embedded function block, one byte per access).
inline constexpr uint32_t kCpldPortMain = 0x150000;
inline constexpr uint32_t kCpldPortRal = 0x8F000;
inline constexpr uint32_t kCpldPortSdi3g = 0xCF000;
inline constexpr uint32_t kCfgCr = 0x1C0;
inline constexpr uint32_t kCfgTxDr = 0x1C4;
inline constexpr uint32_t kCfgRxDr = 0x1CC;
inline constexpr uint32_t kCpldPortSpan = 0x200;

// FPGA direct configuration port.
inline constexpr uint32_t kFpgaCfgControl = 0x100060;
inline constexpr uint32_t kFpgaCfgStatus = 0x100064;
inline constexpr uint32_t kFpgaCfgMode = 0x100070;
inline constexpr uint32_t kFpgaCfgEnable = 0x100074;
inline constexpr uint32_t kFpgaCfgData = 0x100078;
inline constexpr uint32_t kFpgaCfgReadback = 0x10007C;
inline constexpr uint32_t kFpgaCfgModeDirect = 6;

// SPI flash controller.  It takes flash commands only once it has had a
// write of 0 to its reset register since power-up.
inline constexpr uint32_t kFlashControllerReset = 0x1000C0;
inline constexpr uint32_t kFlashBase = 0x160000;
inline constexpr uint32_t kFlashChipStride = 0x1000;
inline constexpr uint32_t kFlashCommandStride = 0x10;
inline constexpr uint32_t kFlashAddressReg = 0x4; // + chip stride * chip
inline constexpr uint32_t kFlashAllChips = 8;
inline constexpr uint32_t kFlashWindow = 0x16C000;
inline constexpr uint32_t kFlashWindowSize = 0x1000;

inline constexpr uint32_t flash_command_register(uint32_t chip, uint32_t cmd) {
    return kFlashBase + kFlashChipStride * chip + kFlashCommandStride * cmd;
}
inline constexpr uint32_t flash_address_register(uint32_t chip) {
    return kFlashBase + kFlashChipStride * chip + kFlashAddressReg;
}

// Spansion S25FL-S command codes.
namespace spi {
inline constexpr uint8_t kReset = 0xF0;
inline constexpr uint8_t kRdid = 0x9F;
inline constexpr uint8_t kWren = 0x06;
inline constexpr uint8_t kRdsr1 = 0x05;
inline constexpr uint8_t kBrwr = 0x17;
inline constexpr uint8_t kRdcr = 0x35;
inline constexpr uint8_t kClsr = 0x30;
inline constexpr uint8_t kWrr = 0x01;
inline constexpr uint8_t k4se = 0xDC;
inline constexpr uint8_t k4qior = 0xEC;
inline constexpr uint8_t k4qpp = 0x34;

// Status register 1.
inline constexpr uint8_t kWip = 0x01;
inline constexpr uint8_t kWel = 0x02;
inline constexpr uint8_t kEErr = 0x20;
inline constexpr uint8_t kPErr = 0x40;
// Configuration register: bits 2-5 are one-time programmable.
inline constexpr uint8_t kCrOtpMask = 0x3C;
// QUAD: the quad commands (4QPP, 4QIOR) need it; without it the part ignores them.
inline constexpr uint8_t kCrQuad = 0x02;
// Bank register: EXTADD selects 4-byte addressing; BA24 the upper 16 MiB.
inline constexpr uint8_t kBarMask = 0x81;
} // namespace spi

// Lattice MachXO2 sysCONFIG command codes.
namespace xo2 {
inline constexpr uint8_t kIdcodePub = 0xE0;
inline constexpr uint8_t kReadStatus = 0x3C;
inline constexpr uint8_t kUsercode = 0xC0;
inline constexpr uint8_t kUidcodePub = 0x19;
inline constexpr uint8_t kProgFeature = 0xE4;
inline constexpr uint8_t kReadFeature = 0xE7;
inline constexpr uint8_t kCheckBusy = 0xF0;
inline constexpr uint8_t kReadIncrNv = 0x73;
inline constexpr uint8_t kEnableX = 0x74;
inline constexpr uint8_t kErase = 0x0E;
inline constexpr uint8_t kInitAddress = 0x46;
inline constexpr uint8_t kProgIncrNv = 0x70;
inline constexpr uint8_t kProgramDone = 0x5E;
inline constexpr uint8_t kDisable = 0x26;
inline constexpr uint8_t kRefresh = 0x79;
inline constexpr uint8_t kNoop = 0xFF;

// Status register bits.
inline constexpr uint32_t kStatusDone = 1u << 8;
inline constexpr uint32_t kStatusEnabled = 1u << 9;
inline constexpr uint32_t kStatusBusy = 1u << 12;
inline constexpr uint32_t kStatusFail = 1u << 13;
// Error code field (bits 23-25): illegal command.
inline constexpr uint32_t kStatusErrIllegal = 2u << 23;
inline constexpr uint32_t kStatusErrMask = 7u << 23;

// ISC_ERASE operand bits (first operand byte).
inline constexpr uint8_t kEraseFeature = 0x02;
inline constexpr uint8_t kEraseConfig = 0x04;

inline constexpr uint32_t kDefaultIdcode = 0x012BD043; // MachXO2-7000HC
// Configuration flash of the MachXO2-7000: 9,212 pages of 128 bits.
inline constexpr uint32_t kConfigRows = 9212; // the largest array: a MachXO2-7000's
inline constexpr uint32_t kRowBytes = 16;
} // namespace xo2

// PLX switch.
namespace plx {
inline constexpr uint32_t kRegisterSpace = 0x10000;
inline constexpr uint32_t kClassRevision = 0x008;
inline constexpr uint32_t kClassCodeBridge = 0x06040000;
inline constexpr uint32_t kVersionRegister = 0x0FC;
inline constexpr uint32_t kEepromControl = 0x260;
inline constexpr uint32_t kEepromBuffer = 0x264;
inline constexpr uint32_t kEepromAddressMask = 0x1FFF;
inline constexpr uint32_t kEepromCommandMask = 0xE000;
inline constexpr uint32_t kEepromWriteEnable = 0xC000;
inline constexpr uint32_t kEepromWrite = 0x4000;
inline constexpr uint32_t kEepromRead = 0x6000;
inline constexpr uint32_t kEepromBusy = 0x40000;
inline constexpr uint32_t kEepromSize = 0x8000;
inline constexpr uint8_t kEepromSignature = 0x5A;
inline constexpr uint8_t kDefaultRevision = 0xBA;
} // namespace plx

// Flash geometry (per chip).
inline constexpr uint32_t kFlashChips = 8;
inline constexpr uint64_t kFlashChipSize = 32ull << 20;
inline constexpr uint32_t kFlashSectorSize = 256u << 10;
inline constexpr uint32_t kFlashPageSize = 512;
inline constexpr uint32_t kFlashRdid = 0x00190201;

} // namespace zorsim::belmar2
