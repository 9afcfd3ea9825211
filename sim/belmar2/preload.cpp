/*
 * Writes firmware images straight into the storage behind the chips, and compares them with it,
 * without going through the command ports. Flash and EEPROM bytes are kept inverted, so zeroing
 * the storage erases them to 0xFF; CPLD rows are kept as they are and erase to zeros. Writing and
 * comparing an FPGA image both go through align_fpga_image(), so they work on the same bytes.
 */
#include "preload.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "config_stream.h"

namespace zorsim::belmar2 {

namespace {

constexpr uint8_t sync[4] = {0xAA, 0x99, 0x55, 0x66};

void erase_fpga_range(Belmar2Board &board, uint64_t chip_bytes)
{
    // Rounded up to whole sectors: 262,145 bytes take two, so old data after the image in its last
    // sector goes as well.
    uint64_t sectors = (chip_bytes + flash_sector_size - 1) / flash_sector_size;
    for (unsigned c = 0; c < flash_chips; c++)
        board.flash_file().zero(c * flash_chip_size, sectors * flash_sector_size);
}

} // namespace

std::span<const uint8_t> align_fpga_image(std::span<const uint8_t> bitfile)
{
    if (bitfile.size() <= 4)
        return bitfile;
    auto it = std::search(bitfile.begin(), bitfile.end(), std::begin(sync), std::end(sync));
    if (it == bitfile.end())
        return bitfile;
    // A sync word at byte 133 gives 133 % 4 = 1, so one byte is dropped and the word starts at
    // 132, a multiple of 4.
    size_t drop = static_cast<size_t>(it - bitfile.begin()) % 4;
    return bitfile.subspan(drop);
}

bool jedec_rows(std::span<const uint8_t> jedec, std::vector<uint8_t> &rows)
{
    rows.clear();
    size_t pos = 0;
    bool found = false;
    while (pos < jedec.size() && !found) {
        size_t end = pos;
        while (end < jedec.size() && jedec[end] != '\n' && jedec[end] != '\r')
            end++;
        std::string_view line(reinterpret_cast<const char *>(jedec.data()) + pos, end - pos);
        found = line == "L0000000" || line == "L000000";
        pos = end + 1;
    }
    if (!found)
        return false;
    uint8_t byte = 0;
    unsigned bits = 0;
    for (; pos < jedec.size(); pos++) {
        uint8_t ch = jedec[pos];
        if (ch == '0' || ch == '1') {
            // The first bit ends up on top: 10000001 gives 0x81.
            byte = static_cast<uint8_t>(byte << 1 | (ch - '0'));
            if (++bits == 8) {
                rows.push_back(byte);
                bits = 0;
            }
        } else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
            // The first other character, normally the "*", ends the field. Bits short of a byte
            // were not stored, and a row begun is cut: 40 bytes leave 32.
            rows.resize(rows.size() - rows.size() % xo2::row_bytes);
            return true;
        }
    }
    // The file ended inside the field, so the rows read so far are not handed out.
    rows.clear();
    return false;
}

std::string preload_fpga(Belmar2Board &board, std::span<const uint8_t> bitfile)
{
    std::span<const uint8_t> image = align_fpga_image(bitfile);
    if (image.size() > flash_file_size)
        return "the FPGA image does not fit the flashes";
    erase_fpga_range(board, (image.size() + flash_chips - 1) / flash_chips);
    uint8_t *flash = board.context().flash;
    // Byte 10 goes to chip 2 (10 & 7) at address 1 (10 >> 3).
    for (size_t o = 0; o < image.size(); o++)
        flash[(o & 7) * flash_chip_size + (o >> 3)] = static_cast<uint8_t>(~image[o]);
    // The one-time programmable bits stay as they are; the others are cleared, except QUAD, which
    // is set.
    for (uint8_t &cr : board.context().nv->flash_cr)
        cr = static_cast<uint8_t>((cr & spi::cr_otp_mask) | 0x02);
    return {};
}

std::string preload_cpld(Belmar2Board &board, unsigned cpld, std::span<const uint8_t> rows)
{
    if (rows.empty() || rows.size() % xo2::row_bytes != 0 || rows.size() > cpld_file_size)
        return "a CPLD image must be whole rows of 16 bytes, at most " + std::to_string(xo2::config_rows);
    // Blanking first clears the rows past a short image and holds DONE off until the copy is in.
    blank_cpld(board, cpld);
    std::memcpy(board.context().cpld[cpld], rows.data(), rows.size());
    board.context().nv->cpld[cpld].done = 1;
    return {};
}

std::string preload_eeprom(Belmar2Board &board, std::span<const uint8_t> image)
{
    if (image.size() > plx::eeprom_size)
        return "the EEPROM image is larger than 32 KiB";
    // Bytes past the image keep their old contents.
    for (size_t i = 0; i < image.size(); i++)
        board.context().eeprom[i] = static_cast<uint8_t>(~image[i]);
    return {};
}

void blank_fpga(Belmar2Board &board) { board.flash_file().zero(0, flash_file_size); }

void blank_cpld(Belmar2Board &board, unsigned cpld)
{
    board.cpld_file(cpld).zero(0, cpld_file_size);
    board.context().nv->cpld[cpld].done = 0;
}

void blank_eeprom(Belmar2Board &board) { std::memset(board.context().eeprom, 0, plx::eeprom_size); }

bool fpga_holds(const Belmar2Board &board, std::span<const uint8_t> bitfile)
{
    std::span<const uint8_t> image = align_fpga_image(bitfile);
    if (image.size() > flash_file_size)
        return false;
    // Only the image's own length is compared; what lies after it does not matter.
    for (size_t o = 0; o < image.size(); o++) {
        if (board.image_byte(o) != image[o])
            return false;
    }
    return true;
}

bool cpld_holds(Belmar2Board &board, unsigned cpld, std::span<const uint8_t> rows)
{
    return !rows.empty() && rows.size() <= cpld_file_size && board.context().nv->cpld[cpld].done != 0 &&
           std::memcmp(board.context().cpld[cpld], rows.data(), rows.size()) == 0;
}

bool eeprom_holds(Belmar2Board &board, std::span<const uint8_t> image)
{
    if (image.size() > plx::eeprom_size)
        return false;
    for (size_t i = 0; i < image.size(); i++) {
        if (static_cast<uint8_t>(~board.context().eeprom[i]) != image[i])
            return false;
    }
    return true;
}

} // namespace zorsim::belmar2
