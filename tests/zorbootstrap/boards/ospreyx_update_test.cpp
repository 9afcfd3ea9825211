// ospreyx_update against a virtual board of the older family: what it
// writes into the flashes, what it prints, and the statuses it returns.
#include "ospreyx_fixture.h"

namespace zor::test {
namespace {

// Expected only when chip 0 is among the chips to update; the version in it is that of chip 0's
// image.
const std::string announce_0 =
    "Upgrading card s/n 4711 to firmware 2.6.22.1. This may take several minutes.\n"
    "Please make sure the computer is NOT powered down during the upgrade procedure.\n"
    "\n";

// The listing numbers the flashes, not the chips: chip 0 goes to flash 3, chip 1 to flash 4 and
// chip 2 to flash 5. The size shown is that of the catalogue image, before it is padded for the
// transfer.
TEST_F(OspreyxBoard, WritesAndVerifiesAllThreeChips)
{
    open_board();
    std::string out;
    ASSERT_EQ(update(BS_ALL_CHIPS, &out), KU_OK);

    EXPECT_EQ(out, "\n" + announce_0 +
                       "  3 2.6.22.1\t100000\t'OspreyX main FPGA'\n"
                       "  4 3.2.1.0\t4321\t'OspreyX audio FPGA'\n"
                       "  5 0.1.9.5\t777777\t'OspreyX video FPGA'\n");
    EXPECT_EQ(catalogue.asked, (std::vector<unsigned int>{0, 1, 2}));
    for (unsigned int chip = 0; chip < 3; ++chip) {
        SCOPED_TRACE(chip);
        zorsim::ospreyx::FlashIdentity id = flashes().identity(chip + 3);
        EXPECT_TRUE(id.written);
        EXPECT_EQ(id.version, catalogue.chips[chip].version);
        EXPECT_EQ(id.description, catalogue.chips[chip].description);
        // Compared as a plain boolean, because EXPECT_EQ would print the contents of both buffers
        // on a mismatch.
        EXPECT_TRUE(flashes().image(chip + 3) == padded(catalogue.chips[chip].image));
    }
    zorsim::NodeStats s = stats();
    // Each chip costs one write request and one flash info request, the latter for the verify
    // after the write.
    EXPECT_EQ(s.code(OXLINK_REQ_JTAG), 3u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_FLASH_INFO), 3u);
    EXPECT_EQ(s.refused, 0u);
}

TEST_F(OspreyxBoard, SendsTheWholeRecordAsTheDriverWantsIt)
{
    open_board();
    ASSERT_EQ(update(2), KU_OK);
    auto seen = last_jtag();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, KU_OK);
    EXPECT_EQ(seen->record.base.cmd_size, 64u);
    EXPECT_EQ(seen->record.command, 12u); // device type 23
    EXPECT_EQ(seen->record.chip, 5u);
    // The record gives the size of the whole transfer buffer, although the video image itself has
    // only 777777 bytes.
    EXPECT_EQ(seen->record.data_size, transfer_size);
    EXPECT_EQ(seen->record.version, 0x05000109u);
    EXPECT_EQ(seen->record.flashversion, 0u);
    // The OR is zero only if all three pad words are zero.
    EXPECT_EQ(seen->record.pad[0] | seen->record.pad[1] | seen->record.pad[2], 0u);
    EXPECT_EQ(seen->description, "OspreyX video FPGA");
}

// A chip to update alone, and whether the upgrade notice is expected ahead of its listing line.
struct SingleChip {
    unsigned int chipid;
    bool announced;
};

void PrintTo(const SingleChip &c, std::ostream *os) { *os << "chip " << c.chipid; }

class OspreyxSingleChip : public OspreyxBoard, public testing::WithParamInterface<SingleChip> {};

TEST_P(OspreyxSingleChip, WritesThatChipAloneAndAnnouncesOnlyChipZero)
{
    const unsigned int chipid = GetParam().chipid;
    open_board();
    std::string out;
    ASSERT_EQ(update(chipid, &out), KU_OK);

    const CatalogueChip &chip = catalogue.chips[chipid];
    char line[128];
    // Builds the expected line from the catalogue entry, so it follows the fixture's data. The
    // version word is taken apart as major, minor, patch and then fix from the top byte:
    // 0x01020616 prints as 2.6.22.1.
    std::snprintf(line, sizeof line, "  %u %d.%d.%d.%d\t%zu\t'%s'\n", chipid + 3, (chip.version >> 16) & 0xFF,
                  (chip.version >> 8) & 0xFF, chip.version & 0xFF, chip.version >> 24, chip.image.size(),
                  chip.description.c_str());
    // The leading newline is expected for every chip, with or without the notice after it.
    EXPECT_EQ(out, "\n" + (GetParam().announced ? announce_0 : std::string()) + line);
    EXPECT_EQ(catalogue.asked, (std::vector<unsigned int>{chipid}));
    // Looks at all three flashes, so a write that lands in a neighbouring one is noticed too.
    for (unsigned int flash = 3; flash < 6; ++flash)
        EXPECT_EQ(flashes().identity(flash).written, flash == chipid + 3) << "flash " << flash;
    EXPECT_TRUE(flashes().image(chipid + 3) == padded(chip.image));
    EXPECT_EQ(stats().code(OXLINK_REQ_JTAG), 1u);
}

INSTANTIATE_TEST_SUITE_P(Chips, OspreyxSingleChip,
                         testing::Values(SingleChip{0, true}, SingleChip{1, false}, SingleChip{2, false}),
                         [](const auto &p) { return "chip" + std::to_string(p.param.chipid); });

// Chips are numbered 0 to 2, and the values tried from 3 upwards select all of them instead of
// being refused. 0x80000000 would be negative as a signed int, so it also covers the comparison
// being unsigned.
class OspreyxAllChipsValue : public OspreyxBoard, public testing::WithParamInterface<unsigned int> {};

TEST_P(OspreyxAllChipsValue, MeansEveryChip)
{
    open_board();
    ASSERT_EQ(update(GetParam()), KU_OK);
    EXPECT_EQ(catalogue.asked, (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(stats().code(OXLINK_REQ_JTAG), 3u);
}

INSTANTIATE_TEST_SUITE_P(Values, OspreyxAllChipsValue,
                         testing::Values(3u, 4u, 31u, 0x80000000u, BS_ALL_CHIPS));

struct DeviceCommand {
    int devtype;
    uint32_t command;
};

void PrintTo(const DeviceCommand &d, std::ostream *os) { *os << "device type " << d.devtype; }

class OspreyxDeviceType : public OspreyxBoard, public testing::WithParamInterface<DeviceCommand> {};

// Board and session are opened with the same device type here, so the simulated board accepts the
// command and the new version has to arrive in flash 3.
TEST_P(OspreyxDeviceType, SendsTheBoardsFlashCommand)
{
    open_board({}, GetParam().devtype);
    ASSERT_EQ(update(0), KU_OK);
    auto seen = last_jtag();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->record.command, GetParam().command);
    EXPECT_EQ(flashes().identity(3).version, 0x01020616u);
}

// The commands do not rise with the device type: 22, 23 and 24 map to 13, 12 and 11, but 25 to 27
// map to 14 to 16. A fixed offset could therefore not replace the mapping.
INSTANTIATE_TEST_SUITE_P(Family, OspreyxDeviceType,
                         testing::Values(DeviceCommand{22, 13}, DeviceCommand{23, 12}, DeviceCommand{24, 11},
                                         DeviceCommand{25, 14}, DeviceCommand{26, 15}, DeviceCommand{27, 16}),
                         [](const auto &p) { return "devtype" + std::to_string(p.param.devtype); });

class OspreyxForeignDeviceType : public OspreyxBoard, public testing::WithParamInterface<int> {};

// The session's device type outside the family: command 0, which the
// board refuses, and its status comes back unchanged.
TEST_P(OspreyxForeignDeviceType, SendsCommandZero)
{
    open_board();
    // Changed only after opening, so the board keeps its own type and just the command lookup sees
    // the foreign one.
    session->devtype = GetParam();
    ASSERT_EQ(update(1), KU_ERROR_WRONG_HARDWARE);
    auto seen = last_jtag();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->record.command, 0u);
    EXPECT_FALSE(flashes().identity(4).written);
    // A refused write ends the update before the verify, so no flash info is requested.
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_FLASH_INFO), 0u);
}

INSTANTIATE_TEST_SUITE_P(Others, OspreyxForeignDeviceType, testing::Values(28, 21, 0, -1, 29, 0x7FFFFFFF),
                         [](const auto &p) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // -1 becomes "devtypeminus1". The smallest int must not be added to
                             // the values, as negating it overflows.
                             return "devtype" + std::string(p.param < 0 ? "minus" : "") +
                                    std::to_string(p.param < 0 ? -p.param : p.param);
                         });

// The verify picks the flashes to compare by looking for the chip's description inside theirs, not
// by flash number. A single picked flash with another version is enough to fail the update.
TEST_F(OspreyxBoard, ComparesOnlyFlashModulesThatNameTheDescription)
{
    open_board();
    // Flash 4 holds an image of another description and an old version:
    // not compared, so updating chip 0 succeeds.
    ASSERT_EQ(flashes().program(4, pattern_image(10, 9), 0x00000001, "Some other image"), "");
    EXPECT_EQ(update(0), KU_OK);

    // Flash 5's description contains chip 0's: it is compared, and its
    // version differs.
    ASSERT_EQ(flashes().program(5, pattern_image(10, 9), 0x00000001, "old OspreyX main FPGA build"), "");
    // Flash 3 has just received 0x01020616, but flash 5 still reports 0x00000001, and its
    // description contains "OspreyX main FPGA".
    EXPECT_EQ(update(0), KU_ERROR_FLASH_VERIFY);
}

// How each chip's steps fail, and how far all-chips mode gets.
struct Failure {
    // Used as the test name, so it has to be unique and made of letters, digits and underscores.
    const char *name;
    zorsim::testing::KeyValues board; // faults in board.conf
    int catalogue_result;             // for chip 1; 0 serves the image
    int expected;
    // The last chip that the catalogue is asked for; the expected list of questions runs from 0 up
    // to it.
    unsigned int failing_chip;
    // Both request counts cover the whole run, including those for chip 0 when chip 1 is the one
    // that fails.
    uint64_t jtag_requests;
    uint64_t flash_info_requests;
};

void PrintTo(const Failure &f, std::ostream *os) { *os << f.name; }

// The counts show how far the failing chip got. A catalogue error on chip 1 leaves one write and
// one flash info, both from chip 0. A failed write adds a second write, and a failed verify adds a
// second flash info as well. The setting jtag_chip 4 limits the fault to chip 1's flash, so chip 0
// still passes.
const Failure failures[] = {
    {"CatalogueError", {}, KU_ERROR_NODATA, KU_ERROR_NODATA, 1, 1, 1},
    {"CatalogueHasNoImage", {}, -1, -1, 1, 1, 1},
    {"JtagRequestFails", {{"jtag_status", "163"}, {"jtag_chip", "4"}}, 0, KU_ERROR_FLASH_WRITE, 1, 2, 1},
    {"JtagRequestTimesOut", {{"jtag_status", "88"}, {"jtag_chip", "4"}}, 0, KU_ERROR_TIMEOUT, 1, 2, 1},
    {"FlashKeepsItsOldVersion", {{"flash4.no_stick", "1"}}, 0, KU_ERROR_FLASH_VERIFY, 1, 2, 2},
    {"FlashInfoFails", {{"flash_info_status", "90"}}, 0, KU_ERROR_UNKNOWNFLASH, 0, 1, 1},
    {"ListingFails", {{"versions_status", "79"}}, 0, KU_ERROR_DRIVER_RESOURCES, 0, 1, 1},
};

class OspreyxFailure : public OspreyxBoard, public testing::WithParamInterface<Failure> {};

TEST_P(OspreyxFailure, PassesTheStatusOnAndEndsAllChipsMode)
{
    const Failure &f = GetParam();
    catalogue.chips[1].result = f.catalogue_result;
    open_board(f.board);
    // The flash holds an older image of the same description, as a board
    // in the field does, so a flash that keeps it fails the verify.
    ASSERT_EQ(flashes().program(4, pattern_image(10, 9), 0x00000201, "OspreyX audio FPGA"), "");
    std::string out;
    EXPECT_EQ(update(BS_ALL_CHIPS, &out), f.expected);

    // Chip 0 was programmed; nothing was asked or sent after the failing chip.
    std::vector<unsigned int> asked;
    for (unsigned int chip = 0; chip <= f.failing_chip; ++chip)
        asked.push_back(chip);
    EXPECT_EQ(catalogue.asked, asked);
    // Holds even in the cases where chip 0 itself fails, because those faults strike after its
    // write.
    EXPECT_EQ(flashes().identity(3).version, 0x01020616u);
    EXPECT_FALSE(flashes().identity(5).written);
    zorsim::NodeStats s = stats();
    EXPECT_EQ(s.code(OXLINK_REQ_JTAG), f.jtag_requests);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_FLASH_INFO), f.flash_info_requests);
    // No message of its own: the caller prints the error text.
    EXPECT_EQ(out.find("fail"), std::string::npos) << out;
    // Leaves out the first letter so that "Error" and "error" are both caught.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Steps, OspreyxFailure, testing::ValuesIn(failures),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(OspreyxBoard, ReturnsAChipsFailureInSingleChipMode)
{
    // No jtag_chip is given, so the fault also hits chip 2, which is written to flash 5.
    open_board({{"jtag_status", "69"}});
    EXPECT_EQ(update(2), KU_ERROR_FLASH_ERASETIMEOUT);
    catalogue.chips[1].result = -1;
    EXPECT_EQ(update(1), -1);
    EXPECT_EQ(catalogue.asked, (std::vector<unsigned int>{2, 1}));
    // Only chip 2 got as far as a write; chip 1 ended at the catalogue's answer, which was
    // returned as it stood.
    EXPECT_EQ(stats().code(OXLINK_REQ_JTAG), 1u);
}

TEST_F(OspreyxBoard, RefusesAnOversizedImageBeforeAnyRequest)
{
    // One byte more than the transfer buffer holds, the smallest size that has to be refused.
    catalogue.chips[0].image = pattern_image(transfer_size + 1, 0);
    open_board();
    std::string out;
    EXPECT_EQ(update(BS_ALL_CHIPS, &out), KU_ERROR_BUFFER_TOLARGE);
    // The notice is already out when the size is checked, but the listing line is not, and chips 1
    // and 2 are never asked for.
    EXPECT_EQ(out, "\n" + announce_0);
    EXPECT_EQ(catalogue.asked, (std::vector<unsigned int>{0}));
    zorsim::NodeStats s = stats();
    EXPECT_EQ(s.requests, 0u);
    EXPECT_EQ(s.code(OXLINK_REQ_JTAG), 0u);
    EXPECT_FALSE(flashes().identity(3).written);
}

TEST_F(OspreyxBoard, TakesAnImageThatFillsTheWholeBuffer)
{
    catalogue.chips[1].image = pattern_image(transfer_size, 5);
    open_board();
    ASSERT_EQ(update(1), KU_OK);
    // The image fills the buffer to the last byte, so it is compared without padding.
    EXPECT_TRUE(flashes().image(4) == catalogue.chips[1].image);
}

} // namespace
} // namespace zor::test
