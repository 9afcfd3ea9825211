#include "video/monitor.h"

#include <string_view>

namespace zorsim::video {

namespace {

// Each 128-byte block ends in the byte that makes its sum 0 modulo 256.
constexpr void seal(MonitorBlock &block, int start)
{
    uint8_t sum = 0;
    for (int i = start; i < start + 127; ++i)
        sum = static_cast<uint8_t>(sum + block[static_cast<size_t>(i)]);
    block[static_cast<size_t>(start) + 127] = static_cast<uint8_t>(256 - sum);
}

constexpr void put_text(MonitorBlock &block, int at, std::string_view text)
{
    // A display descriptor's text: 13 bytes, ended by a line feed, padded with blanks.
    for (int i = 0; i < 13; ++i)
        block[static_cast<size_t>(at) + static_cast<size_t>(i)] =
            i < static_cast<int>(text.size())    ? static_cast<uint8_t>(text[static_cast<size_t>(i)])
            : i == static_cast<int>(text.size()) ? '\n'
                                                 : ' ';
}

// A 1920x1080 monitor: header, maker "ZOR", product and serial, made in
// week 10 of 2024, EDID 1.3, the 1080p60 detailed timing (148.5 MHz), the
// monitor's name and its range limits; the extension block holds the
// 1080i and 720p video formats.
constexpr MonitorBlock make_monitor(uint16_t product, uint32_t serial, std::string_view name)
{
    MonitorBlock b{};
    constexpr uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (size_t i = 0; i < 8; ++i)
        b[i] = header[i];
    // Maker: three letters of 5 bits each ('A' is 1).
    uint16_t maker = static_cast<uint16_t>(('Z' - '@') << 10 | ('O' - '@') << 5 | ('R' - '@'));
    b[8] = static_cast<uint8_t>(maker >> 8);
    b[9] = static_cast<uint8_t>(maker);
    b[10] = static_cast<uint8_t>(product);
    b[11] = static_cast<uint8_t>(product >> 8);
    for (size_t i = 0; i < 4; ++i)
        b[12 + i] = static_cast<uint8_t>(serial >> (8 * i));
    b[16] = 10;          // week
    b[17] = 2024 - 1990; // year
    b[18] = 1;           // version 1.3
    b[19] = 3;
    b[20] = 0x80; // digital input
    b[21] = 53;   // 53 x 30 cm
    b[22] = 30;
    b[23] = 120;  // gamma 2.2
    b[24] = 0x0A; // RGB colour, preferred timing first
    // Detailed timing: 148.5 MHz, 1920 + 280 by 1080 + 45.
    constexpr uint8_t timing[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                    0x2C, 0x45, 0x00, 0x13, 0x2B, 0x21, 0x00, 0x00, 0x1E};
    for (size_t i = 0; i < 18; ++i)
        b[54 + i] = timing[i];
    // Monitor name.
    b[72 + 3] = 0xFC;
    put_text(b, 72 + 5, name);
    // Range limits: 24-75 Hz vertical, 15-80 kHz horizontal, 150 MHz.
    constexpr uint8_t limits[13] = {0x18, 0x4B, 0x0F, 0x50, 0x0F, 0x00, 0x0A,
                                    0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    b[90 + 3] = 0xFD;
    for (size_t i = 0; i < 13; ++i)
        b[90 + 5 + i] = limits[i];
    // Dummy descriptor.
    b[108 + 3] = 0x10;
    b[126] = 1; // one extension block
    seal(b, 0);
    // Extension: CEA-861 block 3 with video formats 5 (1080i60), 20
    // (1080i50), 4 (720p60), 19 (720p50), 16 (1080p60).
    b[128] = 0x02;
    b[129] = 0x03;
    b[130] = 4 + 6; // detailed timings would start after the data block
    b[131] = 0x00;
    constexpr uint8_t formats[6] = {0x45, 0x85, 0x14, 0x04, 0x13, 0x10};
    for (size_t i = 0; i < 6; ++i)
        b[132 + i] = formats[i];
    seal(b, 128);
    return b;
}

constexpr MonitorBlock monitors[2] = {
    make_monitor(0x0101, 100001, "ZORSIM MON A"),
    make_monitor(0x0102, 100002, "ZORSIM MON B"),
};

static_assert(monitors[0][0] == 0x00 && monitors[0][1] == 0xFF && monitors[1][126] == 1);

} // namespace

const MonitorBlock *monitor_block(uint32_t map) { return map < 2 ? &monitors[map] : nullptr; }

} // namespace zorsim::video
