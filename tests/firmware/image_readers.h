// Readers of the three image formats, written from the consumer's side
// (as the updater and the virtual chips see the bytes), independent of the
// generator's code.
#ifndef ZOR_TESTS_FIRMWARE_IMAGE_READERS_H
#define ZOR_TESTS_FIRMWARE_IMAGE_READERS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using Bytes = std::span<const uint8_t>;

struct BitHeader {
    std::string error; // empty when the header parsed
    std::string design, part, date, time;
    size_t data_offset = 0;
    uint32_t data_length = 0;
};
BitHeader read_bit_header(Bytes image);

// The first position of AA 99 55 66, or SIZE_MAX.
size_t find_sync(Bytes image);

// The header date rule of the updater: the first i in 0..255 with '/' at
// i+4 and i+7 gives YYYYMMDD; 0 when there is none.
unsigned scan_date(Bytes image);

struct PacketWalk {
    std::string error; // empty when the walk reached the end cleanly
    unsigned axss_writes = 0;
    uint32_t axss = 0;
    uint32_t idcode = 0;
    size_t frame_words = 0;
    size_t frame_zero_words = 0;
    size_t frame_ones_words = 0;
    bool desync = false;
};
// Walks type-1 and type-2 packets from the sync word to the end of the image.
PacketWalk walk_packets(Bytes image);

struct Jedec {
    std::string error; // empty when the file parsed
    bool crlf_only = false;
    std::vector<std::string> notes;     // text of the NOTE lines
    std::vector<std::string> fuse_rows; // lines of the field at L0000000
    size_t ufm_address = 0;             // L address of the second field
    std::vector<std::string> ufm_rows;
    unsigned qf = 0, qp = 0;
    unsigned declared_c = 0, computed_c = 0;
    unsigned declared_transmission = 0, computed_transmission = 0;
};
Jedec read_jedec(Bytes image);

// The first fuse field packed most significant bit first, 16 bytes a row.
std::vector<uint8_t> packed_fuses(const Jedec &jedec);

struct PlxEntry {
    uint16_t address;
    uint32_t value;
};
struct PlxImage {
    std::string error;
    uint8_t format = 0;
    unsigned count = 0;
    std::vector<PlxEntry> entries;
};
PlxImage read_plx(Bytes image);

#endif
