/*
 * Turns a parsed image into GoogleTest expectations, with one check for each of the three image
 * kinds. A reader first takes the bytes apart; if it reports an error the check stops, because the
 * parsed fields mean nothing then. The rest compares those fields with each other and with the
 * caller's expected version, counts or date. A fatal failure leaves only the check, and the
 * calling test goes on.
 */
#include "image_checks.h"

#include <gtest/gtest.h>

#include <set>

void expect_bitstream(Bytes image, const BitExpect &want)
{
    BitHeader h = read_bit_header(image);
    ASSERT_EQ(h.error, "");
    EXPECT_EQ(h.part, "7vx690tffg1926");
    EXPECT_EQ(h.data_offset + h.data_length, image.size()) << "the 'e' length covers the rest";
    EXPECT_EQ(scan_date(image), want.date);
    EXPECT_EQ(find_sync(image), 154u);
    // 154 % 4 is 2, so an image of 4098 bytes leaves 4096, which is 1024 words.
    EXPECT_EQ((image.size() - 154 % 4) % 4, 0u) << "dropping 2 bytes leaves whole words";

    PacketWalk w = walk_packets(image);
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.axss_writes, 1u);
    EXPECT_EQ(w.axss, want.version);
    EXPECT_EQ(w.idcode, 0x03687093u);
    EXPECT_GT(w.frame_words, 0u);
    EXPECT_EQ(w.frame_words % 101, 0u) << "whole frames";
    // Together with the next line this refuses frame data that is all zeros or all ones.
    EXPECT_LT(w.frame_zero_words, w.frame_words);
    EXPECT_LT(w.frame_ones_words, w.frame_words);
}

void expect_jedec(Bytes image, const JedExpect &want)
{
    Jedec j = read_jedec(image);
    ASSERT_EQ(j.error, "");
    EXPECT_TRUE(j.crlf_only);
    EXPECT_EQ(j.declared_transmission, j.computed_transmission);
    EXPECT_EQ(j.declared_c, j.computed_c);
    EXPECT_EQ(j.qp, want.package);
    // QF counts fuses, and a row of either field holds 128 of them.
    EXPECT_EQ(j.qf, 128 * (j.fuse_rows.size() + j.ufm_rows.size()));
    EXPECT_EQ(j.fuse_rows.size(), want.rows);
    EXPECT_EQ(j.ufm_address, 128 * want.rows) << "the user flash follows the configuration fuses";
    EXPECT_FALSE(j.ufm_rows.empty());

    const std::string package = want.package == 332 ? "LCMXO2-7000HC-4BG332C" : "LCMXO2-7000HC-4FTG256C";
    bool named = false;
    for (const std::string &note : j.notes)
        named = named || note.find(package) != std::string::npos;
    EXPECT_TRUE(named) << "a NOTE names " << package;

    std::vector<uint8_t> fuses = packed_fuses(j);
    // This has to hold before the first four bytes are read as the version.
    ASSERT_EQ(fuses.size(), 16 * want.rows);
    // The version sits in the first 32 fuses, highest bit first.
    uint32_t version =
        uint32_t{fuses[0]} << 24 | uint32_t{fuses[1]} << 16 | uint32_t{fuses[2]} << 8 | fuses[3];
    EXPECT_EQ(version, want.version);
    size_t ones = 0;
    for (uint8_t b : fuses)
        ones += size_t(__builtin_popcount(b));
    EXPECT_GT(ones, fuses.size()) << "mixed fuses: more than one in eight set";
    EXPECT_LT(ones, 4 * fuses.size()) << "mixed fuses: fewer than half set";
}

void expect_plx(Bytes image, const PlxExpect &want)
{
    PlxImage x = read_plx(image);
    ASSERT_EQ(x.error, "");
    EXPECT_EQ(x.format, 0x00);
    EXPECT_EQ(x.entries.size(), want.entries);
    std::set<uint16_t> addresses;
    unsigned version_entries = 0;
    for (const PlxEntry &e : x.entries) {
        // Inserting an address already in the set reports false, which exposes a repeated
        // register.
        EXPECT_TRUE(addresses.insert(e.address).second) << "register " << e.address << " written twice";
        EXPECT_EQ(e.address % 4, 0u);
        // Register 0x0FC carries the version; the count after the loop makes sure that it occurs
        // exactly once.
        if (e.address == 0x0FC) {
            ++version_entries;
            EXPECT_EQ(e.value, want.version);
        }
    }
    EXPECT_EQ(version_entries, 1u);
}
