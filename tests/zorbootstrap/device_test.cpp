/*
 * Tests opening a simulated board, reading its identity and module versions, and updating through
 * a device handle that the caller already owns. Each test describes its boards to the simulator as
 * key and value settings, then calls the session functions and checks the session's fields, the
 * printed messages and the simulator's request counts. Nodes must be added before the open that is
 * meant to find them. The update test puts a recording function into the board entries, so no chip
 * is really written.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/stream_capture.h"
#include "session_fixture.h"
#include "session_internal.h"
#include "testing/sim_dir.h"

using zor::test::StreamCapture;
using zorsim::testing::KeyValues;
using zorsim::testing::SimDir;

namespace {

// The least a board needs here for a successful open: the answer under query.81 ends up as the
// session's version, and without it the open fails.
const KeyValues belmar2 = {{"devtype", "28"}, {"serial", "1234"}, {"query.81", "0x01020616"}};

// Works on its own copy, so the shared base settings stay unchanged. New pairs are added at the
// end and do not remove an earlier pair with the same key.
KeyValues with(KeyValues settings, const KeyValues &more)
{
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

class OpenedSession : public zor::test::EmptySession {
protected:
    // Captures stdout just around bs_open and hands the text back next to the result, so a test
    // can also demand silence. The default card type 0 selects the open string with PCI and the
    // card number.
    int open(unsigned int cardindex, std::string *out, unsigned int cardtype = 0)
    {
        StreamCapture capture(stdout);
        int result = bs_open(session.get(), cardindex, cardtype);
        *out = capture.take();
        return result;
    }

    SimDir sim;
};

// Two boards are present, and only the second has these settings, so opening index 1 must not fall
// back to the first.
TEST_F(OpenedSession, ReadsTheBoardsIdentityAndModuleVersions)
{
    sim.add_node("belmar", 0);
    sim.add_node("belmar", 1,
                 with(belmar2, {{"modules", "3"},
                                {"module.1.name", "cpld"},
                                {"module.1.version", "0x00020808"},
                                {"module.2.name", "pciversion"},
                                {"module.2.version", "0x01020616"}}));
    std::string out;
    ASSERT_EQ(open(1, &out), KU_OK);
    EXPECT_EQ(out, "");
    EXPECT_NE(session->ku, nullptr);
    EXPECT_EQ(session->cardindex, 1);
    EXPECT_EQ(session->devtype, 28);
    EXPECT_EQ(session->serial, 1234);
    EXPECT_EQ(session->version, 0x01020616);
    // Module 0 is the library's own entry, the driver's modules follow.
    ASSERT_EQ(session->chipversioncount, 4);
    EXPECT_STREQ(session->chipversions[1].name, "zorsim");
    EXPECT_EQ(session->chipversions[1].version, 0x07050000);
    EXPECT_EQ(bs_get_chip_version(session.get(), "cpld"), 0x00020808u);
    EXPECT_EQ(bs_get_chip_version(session.get(), "pciversion"), 0x01020616u);

    // Closing clears the handle, type, serial and version but keeps the card index and the module
    // list.
    bs_close(session.get());
    EXPECT_EQ(session->ku, nullptr);
    EXPECT_EQ(session->devtype, 0);
    EXPECT_EQ(session->serial, 0);
    EXPECT_EQ(session->version, 0);
    EXPECT_EQ(session->cardindex, 1);
    EXPECT_EQ(session->chipversioncount, 4);
    zorsim::NodeStats stats = sim.stats("belmar", 1);
    // Equal counts show that each open of the node was matched by a close.
    EXPECT_EQ(stats.opens, stats.closes);
}

// Each of the two devices adds the library's own entry and its two driver modules, 2 * (1 + 2) = 6
// in total, with all of device 0 before device 1.
TEST_F(OpenedSession, WalksDevicesAndTheirModulesInOrder)
{
    sim.add_node("belmar", 0,
                 with(belmar2, {{"devices", "2"},
                                {"modules", "2"},
                                {"module.1.name", "a"},
                                {"device.1.module.0.name", "dev1"},
                                {"device.1.module.1.name", "b"}}));
    std::string out;
    ASSERT_EQ(open(0, &out), KU_OK);
    ASSERT_EQ(session->chipversioncount, 6);
    const std::string library = session->chipversions[0].name;
    const std::string names[] = {library, "zorsim", "a", library, "dev1", "b"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(session->chipversions[i].name, names[i]) << i;
}

// Three devices with 20 modules and one library entry each would give 63 entries. The list stops
// at 32, and the request count shows that the walk ends there as well instead of reading on and
// dropping the rest.
TEST_F(OpenedSession, StoresAtMostThirtyTwoModulesAndReadsNoMore)
{
    sim.add_node("belmar", 0, with(belmar2, {{"devices", "3"}, {"modules", "20"}}));
    std::string out;
    ASSERT_EQ(open(0, &out), KU_OK);
    EXPECT_EQ(session->chipversioncount, 32);
    EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_VERSIONS), 32u);
}

// The board lacks the version setting, so that query fails. The board type is read before it and
// keeps its value, and the message names the failing query along with the library's error text.
TEST_F(OpenedSession, NamesTheQueryThatFailed)
{
    sim.add_node("belmar", 0, {{"devtype", "28"}});
    std::string out;
    int result = open(0, &out);
    EXPECT_EQ(result, KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(out, std::string("ku_query(KU_QUERY_HW_EPLDVERSION) failed: ") +
                       ku_geterrortext(KU_ERROR_NOTSUPPORTED) + "\n");
    EXPECT_EQ(session->devtype, 28);
    // The device stays open for the caller to close.
    EXPECT_NE(session->ku, nullptr);
}

// Finding no board is an expected outcome and prints nothing. A busy board is a real failure and
// prints the open string that was tried.
TEST_F(OpenedSession, IsSilentOnlyWhenThereIsNoBoard)
{
    std::string out;
    EXPECT_EQ(open(0, &out), KU_ERROR_DEVICENOTFOUND);
    EXPECT_EQ(out, "");
    EXPECT_EQ(session->ku, nullptr);

    sim.add_node("belmar", 0, with(belmar2, {{"busy", "1"}}));
    int result = open(0, &out);
    EXPECT_NE(result, KU_OK);
    EXPECT_EQ(out, std::string("ku_openex(PCI,card:0) failed: ") + ku_geterrortext(result) + "\n");
    EXPECT_EQ(session->ku, nullptr);

    // Any other card type opens with an empty open string.
    result = open(0, &out, 1);
    EXPECT_NE(result, KU_OK);
    EXPECT_EQ(out, std::string("ku_openex() failed: ") + ku_geterrortext(result) + "\n");
}

// Records each update call. The members are static because the board entry holds a plain function
// pointer, and the lists are never cleared, so another test using them would upset the exact
// comparisons below.
struct Seen {
    static int update(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid)
    {
        chips.push_back(chipid);
        serials.push_back(pbs->serial);
        // An error for type 28 lets the test see that the update's own result reaches the caller.
        return psetup->devtype == 28 ? KU_ERROR_FLASH_VERIFY : KU_OK;
    }
    static inline std::vector<unsigned int> chips;
    static inline std::vector<int> serials;
};

TEST(SilentDeviceUpdate, ReadsTheIdentityAndUsesOnlyExactEntries)
{
    SimDir sim;
    sim.add_node("belmar", 0, belmar2);
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);

    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    unsigned char image[4] = {};
    session->cardcount = 2;
    // The any-board entry comes first and has the same update function, so a search that accepted
    // it would be visible in the recorded calls.
    session->cards[0] = bs_device_setup{nullptr, BS_ANY_BOARD, nullptr, Seen::update, {}, {}};
    session->cards[1] = bs_device_setup{"Belmar2", 28, nullptr, Seen::update, {}, {}};
    session->cards[1].data[4] = bs_image_slot{image, sizeof(image), 0, 0};
    session->cards[1].data[7] = bs_image_slot{image, sizeof(image), 0, 0};

    // Updating the whole device passes BS_ALL_CHIPS. The single-chip call takes a position among
    // the filled slots, not a chip id: with images for chips 4 and 7, position 1 means chip 7, and
    // position 2 is out of range.
    EXPECT_EQ(bs_update_device(session.get(), ku), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(bs_update_device_chip(session.get(), ku, 1), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(bs_update_device_chip(session.get(), ku, 2), KU_ERROR_PARAMETER);
    EXPECT_EQ(Seen::chips, (std::vector<unsigned int>{BS_ALL_CHIPS, 7}));
    EXPECT_EQ(Seen::serials, (std::vector<int>{1234, 1234}));
    // The caller's handle stays with the session and open.
    EXPECT_EQ(session->ku, ku);

    // Now no entry matches the type 28 board exactly. Both calls report success without updating
    // anything, so the recorded calls stay at two.
    session->cards[1].devtype = 24;
    EXPECT_EQ(bs_update_device(session.get(), ku), KU_OK);
    EXPECT_EQ(bs_update_device_chip(session.get(), ku, 0), KU_OK);
    EXPECT_EQ(Seen::chips.size(), 2u);
    EXPECT_EQ(ku_close(ku), KU_OK);
}

} // namespace
