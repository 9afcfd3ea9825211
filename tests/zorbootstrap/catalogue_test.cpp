/*
 * Tests two functions that hand out firmware images by chip number: belmar2_bitfile, which serves
 * built-in images, and kestrel_bitfile_data, which serves the slots of a card entry. Outputs
 * starts with marker values, so each test can tell a cleared output from one left alone. Fuse map
 * images are converted on the first request and kept in the card entry, so the tests also cover
 * reuse, release and a failed allocation. The two functions differ on purpose-built edge cases,
 * such as which outputs are set when there is no image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "bootstrap.h"
#include "builtin_images.h"

namespace {

// Neither 0 nor a value expected from a catalogue, so an output that still holds it was not
// written.
constexpr unsigned int untouched = 0xA5A5A5A5u;

struct BuiltinCase {
    unsigned int chipid;
    unsigned int version;
    const char *description;
    unsigned int size;
    const unsigned char *image; // null for converted CPLD images
};

// For chips 0 and 9 the version comes from the short text in the description: "288" gives
// 0x00020808 and "129" gives 0x00010209. Their null image means that the address is not known
// beforehand and is not compared.
const BuiltinCase builtin_cases[] = {
    {0, 0x00020808, "machxo2 288", 110864, nullptr},
    {1, 0x01020616, "virtex7 20160905 2.6.22.1", 28734918, fw_ic1_top_2_6_22_1_bit_start},
    {2, 0x01010403, "plx eeprom", 1288, fw_plx_1_4_3_1_bin_start},
    {8, 0x01020200, "plx eeprom", 70, fw_plx_2_2_0_1_bin_start},
    {9, 0x00010209, "SDI3G 129", 109904, nullptr},
};

struct Outputs {
    unsigned int type = untouched;
    unsigned int version = untouched;
    char description[256] = {};
    // Points into the struct itself, as a marker that is not null: a cleared buffer and an
    // untouched one stay distinguishable. A copy of the struct would still point into the
    // original, so it is passed by reference.
    unsigned char *buffer = reinterpret_cast<unsigned char *>(&type);
    unsigned int size = untouched;
};

class BuiltinCatalogue : public testing::Test {
protected:
    // Conversions made during the test belong to the entry, so they are released with it.
    void TearDown() override { bs_release_converted(&setup); }

    int ask(unsigned int chipid, Outputs &out)
    {
        return belmar2_bitfile(&setup, chipid, &out.type, &out.version, out.description, &out.buffer,
                               &out.size);
    }

    // A copy of the table entry, so converted images are kept here and do not leak into the global
    // table or other tests.
    bs_device_setup setup = gcards[0];
};

TEST_F(BuiltinCatalogue, HandsOutEveryBuiltInImageWithItsVersionAndDescription)
{
    for (const BuiltinCase &c : builtin_cases) {
        SCOPED_TRACE(c.chipid);
        Outputs out;
        ASSERT_EQ(ask(c.chipid, out), 0);
        EXPECT_EQ(out.type, 0u);
        EXPECT_EQ(out.version, c.version);
        EXPECT_STREQ(out.description, c.description);
        EXPECT_EQ(out.size, c.size);
        if (c.image) {
            EXPECT_EQ(out.buffer, c.image);
        }
    }
}

TEST_F(BuiltinCatalogue, ConvertsTheCpldFuseMapsIntoImagesOwnedByTheEntry)
{
    struct Jedec {
        unsigned int chipid;
        const unsigned char *start;
        const unsigned char *end;
    };
    for (Jedec j : {Jedec{0, fw_ironwood_288_jed_start, fw_ironwood_288_jed_end},
                    Jedec{9, fw_sdi3g_129_jed_start, fw_sdi3g_129_jed_end}}) {
        SCOPED_TRACE(j.chipid);
        size_t text = fw_image_size(j.start, j.end);
        // The converted image is expected to fit in as many bytes as its text has, so the text
        // size serves as the capacity.
        std::vector<unsigned char> expected(text);
        unsigned int filled = 0;
        bs_jed_to_bit(j.start, text, expected.data(), text, &filled);

        Outputs first;
        ASSERT_EQ(ask(j.chipid, first), 0);
        // Has to stop the test on a mismatch, because the memcmp that follows would otherwise read
        // past the shorter buffer.
        ASSERT_EQ(first.size, filled);
        EXPECT_EQ(std::memcmp(first.buffer, expected.data(), filled), 0);
        EXPECT_EQ(setup.converted[j.chipid].buffer, first.buffer);

        // Asked again, the entry hands out the image it already holds.
        Outputs second;
        ASSERT_EQ(ask(j.chipid, second), 0);
        // The same address, not just equal bytes: a second conversion would replace or lose the
        // buffer handed out first.
        EXPECT_EQ(second.buffer, first.buffer);
        EXPECT_EQ(second.size, first.size);
    }
}

TEST_F(BuiltinCatalogue, SetsTheTypeEvenForChipsWithoutImageOrOutOfRange)
{
    // Known chips without an image give -1, whereas numbers from 10 upwards give
    // KU_ERROR_UNKNOWNFLASH. In both cases only the type is written.
    for (unsigned int chipid : {3u, 4u, 5u, 6u, 7u}) {
        Outputs out;
        EXPECT_EQ(ask(chipid, out), -1) << chipid;
        EXPECT_EQ(out.type, 0u);
        EXPECT_EQ(out.version, untouched);
        EXPECT_EQ(out.size, untouched);
        EXPECT_STREQ(out.description, "");
    }
    for (unsigned int chipid : {10u, 31u, 0xFFFFFFFFu}) {
        Outputs out;
        EXPECT_EQ(ask(chipid, out), KU_ERROR_UNKNOWNFLASH) << chipid;
        EXPECT_EQ(out.type, 0u);
        EXPECT_EQ(out.size, untouched);
    }
}

// Address-space limits and the sanitizers' shadow memory do not mix.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
size_t address_space_in_use()
{
    std::ifstream status("/proc/self/status");
    // The line reads "VmSize:" followed by blanks, a number and "kB". Seven characters are
    // skipped, stoul passes over the blanks and stops at the unit, and 1024 turns the result into
    // bytes.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// In a process whose address space cannot grow by the 1.4 MB of fuse
// text, the conversion buffer cannot be allocated: 0 when that is reported
// as KU_ERROR_MALLOC and nothing is kept.
int convert_without_memory()
{
    size_t in_use = address_space_in_use();
    // 262144 bytes leave room for small allocations but not for the conversion buffer.
    constexpr rlim_t headroom = 256 * 1024;
    rlimit limit{in_use + headroom, in_use + headroom};
    // 100 marks a limit that could not be set up, as opposed to 1 for a wrong result from the
    // catalogue. A size of 0 means that no VmSize line was found.
    if (in_use == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        return 100;
    bs_device_setup setup = gcards[0];
    Outputs out;
    int result = belmar2_bitfile(&setup, 0, &out.type, &out.version, out.description, &out.buffer, &out.size);
    return result == KU_ERROR_MALLOC && setup.converted[0].buffer == nullptr ? 0 : 1;
}

TEST(BuiltinCatalogueDeathTest, ReportsAConversionBufferThatCannotBeHadAsMalloc)
{
    // EXPECT_EXIT runs the statement in a child process, so the lowered limit does not reach the
    // other tests. _Exit leaves without running destructors or exit handlers.
    EXPECT_EXIT(std::_Exit(convert_without_memory()), testing::ExitedWithCode(0), "");
}
#endif

TEST(BuiltinSession, ReleasesConvertedImagesWithTheSession)
{
    // Under the leak checker a conversion that outlives bs_free fails here.
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
    Outputs out;
    // A reference, unlike the copy in the fixture: bs_free can release only what is stored in the
    // session's own entry.
    bs_device_setup &entry = pbs->cards[0];
    ASSERT_EQ(entry.bitfile(&entry, 0, &out.type, &out.version, out.description, &out.buffer, &out.size), 0);
    ASSERT_EQ(entry.bitfile(&entry, 9, &out.type, &out.version, out.description, &out.buffer, &out.size), 0);
    EXPECT_NE(entry.converted[0].buffer, nullptr);
    EXPECT_NE(entry.converted[9].buffer, nullptr);
    bs_free(pbs);
}

class ContainerCatalogue : public testing::Test {
protected:
    int ask(unsigned int chipid, Outputs &out)
    {
        return kestrel_bitfile_data(&setup, chipid, &out.type, &out.version, out.description, &out.buffer,
                                    &out.size);
    }

    // All slots are empty until a test fills one.
    bs_device_setup setup{};
};

TEST_F(ContainerCatalogue, NamesEveryChipWhetherOrNotItsSlotHoldsAnImage)
{
    // Chip 1 is named with the date found in its image; an empty slot has none, hence "virtex7 0".
    const char *names[] = {"machxo2", "virtex7 0", "plx eeprom", "pgood",      "hotplug",
                           "jtag",    "powerup",   "ral",        "plx eeprom", "sdi3g"};
    for (unsigned int chipid = 0; chipid < 10; ++chipid) {
        Outputs out;
        EXPECT_EQ(ask(chipid, out), -1);
        EXPECT_STREQ(out.description, names[chipid]);
    }
}

TEST_F(ContainerCatalogue, ClearsEveryOutputForAnEmptySlot)
{
    Outputs out;
    ASSERT_EQ(ask(7, out), -1);
    EXPECT_EQ(out.type, 0u);
    EXPECT_EQ(out.version, 0u);
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.size, 0u);
}

// Differs from the built-in catalogue, which sets the type to 0 even for an unknown chip.
TEST_F(ContainerCatalogue, LeavesEveryOutputAloneForAChipAboveNine)
{
    Outputs out;
    unsigned char *before = out.buffer;
    EXPECT_EQ(ask(10, out), KU_ERROR_UNKNOWNFLASH);
    EXPECT_EQ(out.type, untouched);
    EXPECT_EQ(out.version, untouched);
    EXPECT_EQ(out.size, untouched);
    EXPECT_EQ(out.buffer, before);
    EXPECT_STREQ(out.description, "");
}

TEST_F(ContainerCatalogue, CopiesTheSlotIntoWhicheverOutputsAreGiven)
{
    unsigned char image[32] = {1, 2, 3};
    setup.data[2] = bs_image_slot{image, sizeof(image), 0x01010403, 1};
    Outputs out;
    ASSERT_EQ(ask(2, out), 0);
    // The slot's own pointer is handed out, not a copy, so the array has to outlive the use of the
    // output.
    EXPECT_EQ(out.buffer, image);
    EXPECT_EQ(out.size, sizeof(image));
    EXPECT_EQ(out.version, 0x01010403u);
    EXPECT_EQ(out.type, 1u);

    unsigned int version = 0;
    // Null pointers stand for outputs that the caller does not want; the version must still be
    // delivered.
    EXPECT_EQ(kestrel_bitfile_data(&setup, 2, nullptr, &version, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(version, 0x01010403u);
}

TEST_F(ContainerCatalogue, DatesTheBitstreamFromItsSlotWithoutReadingPastIt)
{
    setup.data[1] =
        bs_image_slot{const_cast<unsigned char *>(fw_ic1_top_2_6_22_1_bit_start), 28734918, 0x01020616, 0};
    Outputs out;
    ASSERT_EQ(ask(1, out), 0);
    EXPECT_STREQ(out.description, "virtex7 20160905");

    // A date cut off by the end of a short image is no date; the leak and
    // bounds checkers see any read past the exact-size allocation.
    const char text[] = "xx2016/09/0";
    // Without the terminating NUL the buffer has 11 bytes. The date starts at offset 2 and would
    // need 12, so its last digit lies just past the end.
    auto shortimage = std::make_unique<unsigned char[]>(sizeof(text) - 1);
    std::memcpy(shortimage.get(), text, sizeof(text) - 1);
    setup.data[1] = bs_image_slot{shortimage.get(), sizeof(text) - 1, 0, 0};
    Outputs cut;
    ASSERT_EQ(ask(1, cut), 0);
    EXPECT_STREQ(cut.description, "virtex7 0");
}

} // namespace
