/*
 * Checks the session's registry of supported boards: the entry built in, the chip lookups over an
 * entry's image slots, and the parameter checks of the query functions. Built-in sessions come
 * from bs_init_data without data, while OwnRegistry fills an empty session by hand and puts its
 * own catalogue routine in place of the real one. A query by chip index first maps the index to a
 * chip id over the filled slots, then asks the entry's catalogue about that id. The catalogue logs
 * its calls, so tests can tell which queries reached it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrel.h"
#include "session_internal.h"

namespace {

bs_session builtin_session()
{
    bs_handle *pbs = nullptr;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function has to return one.
    EXPECT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
    return bs_session(pbs);
}

TEST(ChipCount, FollowsTheDeviceTypeTable)
{
    struct Case {
        int devtype;
        unsigned int chips;
    };
    // The types with chips are not contiguous: 27 and 29 lie between known types and still have
    // none. Negative and large types give 0 as well, and no session is needed.
    constexpr Case cases[] = {{24, 3},  {25, 3}, {26, 3}, {27, 0}, {28, 10}, {29, 0},   {30, 10},
                              {31, 10}, {0, 0},  {23, 0}, {32, 0}, {-1, 0},  {0xFFF, 0}};
    for (Case c : cases)
        EXPECT_EQ(bs_get_chipcount(nullptr, c.devtype), c.chips) << c.devtype;
}

TEST(BuiltinRegistry, HoldsOneBelmar2EntryWithoutFilledSlots)
{
    bs_session session = builtin_session();
    ASSERT_EQ(bs_get_supported_count(session.get()), 1u);
    const bs_device_setup &entry = session->cards[0];
    EXPECT_STREQ(entry.name, "Belmar2");
    EXPECT_EQ(entry.devtype, 28);
    EXPECT_EQ(entry.bitfile, belmar2_bitfile);
    EXPECT_EQ(entry.update, kestrel_update);
    EXPECT_EQ(session->data, nullptr);
    // Counts filled image slots, not the chips of the device type, so it is 0 here although type
    // 28 has ten chips.
    EXPECT_EQ(bs_get_supported_chip_count(session.get(), 0), 0u);
    unsigned int chipid = 0;
    // 0 means that no chip was found, not success.
    EXPECT_EQ(bs_chipindex2chipid(&session->cards[0], 0, &chipid), 0);
}

TEST(SessionCreation, RefusesANullOutParameter)
{
    EXPECT_EQ(bs_init_data(nullptr, nullptr, 0), KU_ERROR_PARAMETER);
    unsigned char data[4] = {};
    // The missing out parameter is reported the same way whether or not data is given.
    EXPECT_EQ(bs_init_data(nullptr, data, sizeof(data)), KU_ERROR_PARAMETER);
    bs_free(nullptr);
}

int observer(bs_handle *, size_t, size_t) { return 0; }

TEST(ProgressObserver, IsInstalledOnlyWithSessionAndCallback)
{
    bs_session session = builtin_session();
    EXPECT_EQ(bs_progress_callback(nullptr, observer), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_progress_callback(session.get(), nullptr), KU_ERROR_PARAMETER);
    // Neither refused call may have changed the observer.
    EXPECT_EQ(session->progress, nullptr);
    EXPECT_EQ(bs_progress_callback(session.get(), observer), KU_OK);
    EXPECT_EQ(session->progress, observer);
}

// A registry of the test's own: slots 1, 2, 8 and 31 filled; slot 3 has a
// buffer but no bytes, slot 4 bytes but no buffer.
class OwnRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_new_session(&pbs), KU_OK);
        session.reset(pbs);
        session->cardcount = 2;
        bs_device_setup &entry = session->cards[0];
        entry.name = "Test board";
        entry.devtype = 30;
        entry.bitfile = catalogue;
        // Each version is derived from its chip id, such as 0x11F for chip 31, so an answer shows
        // which slot it came from.
        for (unsigned int chipid : {1u, 2u, 8u, 31u})
            entry.data[chipid] = bs_image_slot{image, sizeof(image), 0x100 + chipid, 0};
        // A slot counts as filled only with both a buffer and a size; slots 3 and 4 each lack one.
        entry.data[3] = bs_image_slot{image, 0, 0, 0};
        entry.data[4] = bs_image_slot{nullptr, 5, 0, 0};
        session->cards[1].devtype = 0xFFF; // no name, no routines
        // The log is static and would otherwise carry over from the test before.
        asked.clear();
    }

    // Answers -1 for chip 2, 35 for chip 8, its slot's version otherwise.
    static int catalogue(bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                         unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                         unsigned int *pbuffersize)
    {
        // Logged before any answer is chosen, so calls that end in an error are counted too.
        asked.push_back({chipid, ptype != nullptr || pbuffer != nullptr || pbuffersize != nullptr});
        if (chipid == 2)
            return -1;
        if (chipid == 8)
            return KU_ERROR_PROGRAM;
        *pversion = psetup->data[chipid].version;
        // Both the version and the description are written without a null check, so a query that
        // gets this far has to supply them.
        std::strcpy(pdescription, "test chip");
        return 0;
    }

    struct Asked {
        unsigned int chipid;
        bool gave_buffer_outputs;
    };
    // Static because the catalogue is called through a plain function pointer and has no fixture
    // object to reach.
    static inline std::vector<Asked> asked;
    // The slots point into this array. Declared before session, it is destroyed after it.
    unsigned char image[16] = {};
    bs_session session;
};

TEST_F(OwnRegistry, MapsChipIndexesOverFilledSlotsOnly)
{
    struct Case {
        unsigned int chipindex;
        int found;
        unsigned int chipid;
    };
    // Indexes count filled slots in order of chip id, so index 2 skips the unfilled slots 3 to 7
    // and gives chip 8. Index 4 is one past the last, and ~0u must be refused rather than wrap
    // round.
    constexpr Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 8}, {3, 1, 31}, {4, 0, 0}, {~0u, 0, 0}};
    for (Case c : cases) {
        unsigned int chipid = 0;
        EXPECT_EQ(bs_chipindex2chipid(&session->cards[0], c.chipindex, &chipid), c.found) << c.chipindex;
        if (c.found) {
            EXPECT_EQ(chipid, c.chipid) << c.chipindex;
        }
    }
    EXPECT_EQ(bs_get_supported_chip_count(session.get(), 0), 4u);
    EXPECT_EQ(bs_get_supported_chip_count(session.get(), 1), 0u);
    // Entry 2 equals cardcount and is the first out of range. A bad entry or a null session gives
    // 0, just like an entry without filled slots.
    EXPECT_EQ(bs_get_supported_chip_count(session.get(), 2), 0u);
    EXPECT_EQ(bs_get_supported_chip_count(nullptr, 0), 0u);
}

TEST_F(OwnRegistry, ReportsEntriesInRangeOnly)
{
    char name[64] = "stale";
    int devtype = 0;
    EXPECT_EQ(bs_get_supported_info(session.get(), 0, name, &devtype), KU_OK);
    EXPECT_STREQ(name, "Test board");
    EXPECT_EQ(devtype, 30);
    EXPECT_EQ(bs_get_supported_info(session.get(), 1, name, &devtype), KU_OK);
    // The entry without a name gives an empty string, replacing the text left by the call before.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(devtype, 0xFFF);
    // Either output may be null when the caller does not want it.
    EXPECT_EQ(bs_get_supported_info(session.get(), 0, nullptr, nullptr), KU_OK);
    EXPECT_EQ(bs_get_supported_info(session.get(), 2, name, &devtype), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_get_supported_info(nullptr, 0, name, &devtype), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_get_supported_count(nullptr), 0u);
}

TEST_F(OwnRegistry, AsksTheCatalogueForTheChipIdOfTheIndexWithoutBufferOutputs)
{
    unsigned int version = 0;
    char description[256] = {};
    // Index 3 is the fourth filled slot, chip 31.
    EXPECT_EQ(bs_get_supported_chip_info(session.get(), 0, 3, &version, description), KU_OK);
    EXPECT_EQ(version, 0x100u + 31);
    EXPECT_STREQ(description, "test chip");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].chipid, 31u);
    EXPECT_FALSE(asked[0].gave_buffer_outputs);

    // The catalogue's -1 for chip 2 is turned into KU_ERROR_NODATA, while its KU_ERROR_PROGRAM for
    // chip 8 is passed on as it is.
    EXPECT_EQ(bs_get_supported_chip_info(session.get(), 0, 1, &version, description), KU_ERROR_NODATA);
    EXPECT_EQ(bs_get_supported_chip_info(session.get(), 0, 2, &version, description), KU_ERROR_PROGRAM);
    EXPECT_EQ(bs_get_supported_chip_info(session.get(), 0, 4, &version, description), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_get_supported_chip_info(session.get(), 2, 0, &version, description), KU_ERROR_PARAMETER);
    // Only the indexes that map to a chip got through. The bad chip index and the bad entry were
    // refused before the catalogue was called.
    EXPECT_EQ(asked.size(), 3u);
}

TEST(ChipVersion, TakesTheFirstRecordOfExactlyThatName)
{
    bs_session session = builtin_session();
    // "pcie" appears twice with different versions, so the lookup shows which record wins.
    const std::pair<const char *, int> records[] = {
        {"pcie", 0x01010403}, {"cpld", 0x00020808}, {"pcie", 0x01020200}, {"SDI3G", 7}};
    for (const auto &[name, version] : records) {
        bs_chipversion &record = session->chipversions[session->chipversioncount++];
        std::strcpy(record.name, name);
        record.version = version;
    }
    EXPECT_EQ(bs_get_chip_version(session.get(), "pcie"), 0x01010403u);
    EXPECT_EQ(bs_get_chip_version(session.get(), "cpld"), 0x00020808u);
    // An unknown name gives 0. Case matters here, and a mere prefix such as "pci" is no match
    // either.
    EXPECT_EQ(bs_get_chip_version(session.get(), "sdi3g"), 0u);
    EXPECT_EQ(bs_get_chip_version(session.get(), "pci"), 0u);
    // Records past the count are stale and never match.
    std::strcpy(session->chipversions[4].name, "ral");
    session->chipversions[4].version = 9;
    EXPECT_EQ(bs_get_chip_version(session.get(), "ral"), 0u);
}

} // namespace
