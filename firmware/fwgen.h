// Deterministic firmware images for the Belmar2: the FPGA bitstream, the
// MachXO2 JEDEC fuse maps and the PLX EEPROM images. The build embeds the five
// built-in images made here; virtual boards use the same functions to load
// other versions. Equal descriptions give byte-identical images on every
// machine: no clock, no random device, no locale.
#ifndef ZOR_FIRMWARE_FWGEN_H
#define ZOR_FIRMWARE_FWGEN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorfwgen {

// Version word: major bits 16-23, minor 8-15, patch 0-7, fix 24-31.
constexpr uint32_t version_word(unsigned major, unsigned minor, unsigned patch, unsigned fix)
{
    return ((fix & 0xFFu) << 24) | ((major & 0xFFu) << 16) | ((minor & 0xFFu) << 8) | (patch & 0xFFu);
}

// "A.B.C.D", each 0-255, into a version word; false for anything else.
bool parse_version(std::string_view text, uint32_t &word);

// A CPLD version string holds one digit per field (major, minor, patch, fix);
// "288" is 0x00020808. Gives 0 unless the string is 1 to 4 digits.
uint32_t jedec_version_word(std::string_view digits);

// Virtex-7 .bit file: header with design name, part, date and time, then a
// configuration stream whose sync word sits at byte 154. The design's version
// word is written to the AXSS register. Defaults describe the built-in image.
struct BitstreamDesc {
    uint32_t version = 0x01020616;
    size_t size = 28734918;          // whole file; must be 2 more than a multiple of 4
    std::string date = "2016/09/05"; // YYYY/MM/DD
    std::string time = "14:05:31";   // HH:MM:SS
};

// MachXO2-7000HC JEDEC fuse file. The version word sits in bytes 0 to 3 of
// fuse row 0, most significant byte first. Defaults: the main CPLD design
// with its natural size.
struct JedecDesc {
    std::string version = "288"; // one digit per version field
    unsigned package = 332;      // ball count: 332 or 256
    unsigned rows = 6929;        // configuration rows of 128 fuses
    size_t size = 0;             // 0: natural size, else padded to exactly this many bytes
    std::string design = "ironwood";
};

// PLX EEPROM image: 0x5A, 0x00, the little-endian count of the bytes after
// this 4-byte header, then 6-byte register entries {u16 address, u32 value},
// little-endian. The entry for register 0x0FC carries the version word.
struct PlxDesc {
    uint32_t version = 0x01010403;
    unsigned count = 1284; // a multiple of 6, 6 to 32,760
};

// Register of the switch that reports the EEPROM image's version word.
constexpr uint16_t plx_version_register = 0x0FC;
// Configuration register that carries the bitstream's version word.
constexpr unsigned bitstream_axss_register = 13;
constexpr uint32_t bitstream_idcode = 0x03687093;
constexpr size_t bitstream_sync_offset = 154;

// Why the description cannot be built, or an empty view when it can.
std::string_view invalid_reason(const BitstreamDesc &desc);
std::string_view invalid_reason(const JedecDesc &desc);
std::string_view invalid_reason(const PlxDesc &desc);

// The image, or an empty vector when invalid_reason() is not empty.
std::vector<uint8_t> make_bitstream(const BitstreamDesc &desc);

// A made image with another version word, its CRC words made to match (an
// image that differs from the original only there and in its CRC words).
// False, and nothing changed, when the image has no sync word at byte 154.
bool restamp_bitstream(std::vector<uint8_t> &image, uint32_t version);
std::vector<uint8_t> make_jedec(const JedecDesc &desc);
std::vector<uint8_t> make_plx(const PlxDesc &desc);

struct BuiltinImage {
    std::string_view file; // e.g. "ic1_top_2_6_22_1.bit"
    std::vector<uint8_t> bytes;
};

// The five images built into the updater, in the order bit, main CPLD,
// SDI3G CPLD, PLX 1.4.3.1, PLX 2.2.0.1.
std::vector<std::string_view> builtin_image_files();
// One built-in image by file name; empty for an unknown name.
std::vector<uint8_t> make_builtin(std::string_view file);
std::vector<BuiltinImage> builtin_images();

} // namespace zorfwgen

#endif
