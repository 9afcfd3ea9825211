// Properties every image of a kind must have, checked with GoogleTest
// expectations; shared by the built-in and the generated-on-request images.
#ifndef ZOR_TESTS_FIRMWARE_IMAGE_CHECKS_H
#define ZOR_TESTS_FIRMWARE_IMAGE_CHECKS_H

#include "image_readers.h"

struct BitExpect {
    uint32_t version;
    unsigned date; // YYYYMMDD
};
void expect_bitstream(Bytes image, const BitExpect &want);

struct JedExpect {
    uint32_t version;
    unsigned package; // 332 or 256
    size_t rows;
};
void expect_jedec(Bytes image, const JedExpect &want);

struct PlxExpect {
    uint32_t version;
    size_t entries;
};
void expect_plx(Bytes image, const PlxExpect &want);

#endif
