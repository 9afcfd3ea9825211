// The OspreyX updater's parts one by one: the version check over the
// driver's listing, the flash-information request, and the JTAG request's
// limits.
#include "ospreyx_fixture.h"

namespace zor::test {
namespace {

using zorsim::testing::KeyValues;

// A plain board whose listing the test writes: the verify reads nothing
// but the listing.
class ListingBoard : public zor::test::EmptySession {
protected:
    void open(const KeyValues &listing)
    {
        KeyValues conf = {{"devtype", "23"}, {"serial", "12"}, {"hwversion", "1.0.0.0"}};
        conf.insert(conf.end(), listing.begin(), listing.end());
        sim.add_node("belmar", 0, conf);
        StreamCapture quiet(stdout);
        ASSERT_EQ(bs_open(session.get(), 0, 0), KU_OK);
    }

    int verify(const char *description, unsigned int version)
    {
        std::string text = description;
        return ospreyx_verify(session.get(), text.data(), version);
    }

    zorsim::testing::SimDir sim;
};

// Two devices; device 1's third module is the flash.
const KeyValues two_devices = {{"devices", "2"},
                               {"modules", "3"},
                               {"module.1.name", "fpga"},
                               {"module.1.version", "9.9.9.9"},
                               {"module.1.comment", "OspreyX main"},
                               {"device.1.module.2.name", "flash"},
                               {"device.1.module.2.version", "2.6.22.1"},
                               {"device.1.module.2.comment", "image: OspreyX main FPGA"}};

struct VersionCase {
    const char *name;
    unsigned int version;
    int expected;
};

void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.name; }

// The listing's flash holds 2.6.22.1: each field on its own must match.
const VersionCase version_cases[] = {
    {"Same", 0x01020616, KU_OK},
    {"OtherMajor", 0x01030616, KU_ERROR_FLASH_VERIFY},
    {"OtherMinor", 0x01020716, KU_ERROR_FLASH_VERIFY},
    {"OtherPatch", 0x01020615, KU_ERROR_FLASH_VERIFY},
    {"OtherFix", 0x02020616, KU_ERROR_FLASH_VERIFY},
    {"MinorAndFixExchanged", 0x06020116, KU_ERROR_FLASH_VERIFY},
};

class VerifyVersion : public ListingBoard, public testing::WithParamInterface<VersionCase> {};

TEST_P(VerifyVersion, ComparesTheFlashOfEveryDeviceFieldByField)
{
    open(two_devices);
    sim.reset_stats("belmar", 0);
    EXPECT_EQ(verify("OspreyX main FPGA", GetParam().version), GetParam().expected);
    // Every module of both devices was read (a mismatch ends the walk
    // at the last module anyway).
    EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_VERSIONS), 8u);
}

INSTANTIATE_TEST_SUITE_P(Fields, VerifyVersion, testing::ValuesIn(version_cases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(ListingBoard, LooksOnlyAtModulesNamedExactlyFlash)
{
    open({{"modules", "4"},
          {"module.1.name", "Flash"},
          {"module.2.name", "flash0"},
          {"module.3.name", "flas"},
          {"module.1.comment", "main"},
          {"module.2.comment", "main"},
          {"module.3.comment", "main"}});
    EXPECT_EQ(verify("main", 0x01020616), KU_OK);
}

TEST_F(ListingBoard, PassesAFlashWhoseCommentDoesNotNameTheDescription)
{
    open({{"modules", "2"},
          {"module.1.name", "flash"},
          {"module.1.version", "1.0.0.0"},
          {"module.1.comment", "OspreyX audio FPGA"}});
    EXPECT_EQ(verify("OspreyX main FPGA", 0x01020616), KU_OK);
    // The description must occur in the comment, not the other way round.
    EXPECT_EQ(verify("OspreyX audio FPGA rev 2", 0x01020616), KU_OK);
    EXPECT_EQ(verify("audio", 0x01020616), KU_ERROR_FLASH_VERIFY);
}

TEST_F(ListingBoard, FindsTheDescriptionAtTheEndOfAFullComment)
{
    // 63 characters, the most the comment field holds; a flash name of 31
    // characters that begins with "flash" is another module.
    open({{"modules", "3"},
          {"module.1.name", "flash"},
          {"module.1.version", "1.0.0.0"},
          {"module.1.comment", std::string(53, '-') + "OspreyX v2"},
          {"module.2.name", "flash" + std::string(26, 'x')},
          {"module.2.version", "3.0.0.0"},
          {"module.2.comment", "OspreyX v2"}});
    EXPECT_EQ(verify("OspreyX v2", 0x00030000), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(verify("OspreyX v2", 0x00010000), KU_OK);
}

// Each device lists the library's entry and the driver's one module: 512
// devices are 1024 entries, the longest listing the verify believes.
TEST_F(ListingBoard, RefusesAListingLongerThanAnyDriverSends)
{
    open({{"devices", "512"}});
    sim.reset_stats("belmar", 0);
    EXPECT_EQ(verify("main", 0x01020616), KU_OK);
    EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_VERSIONS), 1024u);

    // A count no driver sends ends the walk instead of walking for hours:
    // the entry past the limit is read and refused.
    sim.set("belmar", 0, "devices", "2000000000");
    bs_close(session.get());
    StreamCapture quiet(stdout);
    ASSERT_EQ(bs_open(session.get(), 0, 0), KU_OK);
    sim.reset_stats("belmar", 0);
    EXPECT_EQ(verify("main", 0x01020616), KU_ERROR_FLASH_VERIFY);
    EXPECT_EQ(sim.stats("belmar", 0).code(OXLINK_REQ_VERSIONS), 1025u);
}

TEST_F(ListingBoard, FlashInfoSendsOperation73AndReturnsItsStatus)
{
    open({});
    sim.reset_stats("belmar", 0);
    // The plain board knows no flash information.
    EXPECT_EQ(ospreyx_flash_info(session.get()), KU_ERROR_NOTSUPPORTED);
    zorsim::NodeStats s = sim.stats("belmar", 0);
    EXPECT_EQ(s.code(OXLINK_REQ_DEBUG), 1u);
    EXPECT_EQ(s.debug_op(OXLINK_DEBUG_FLASH_INFO), 1u);
    EXPECT_EQ(s.refused, 0u);
}

TEST_F(OspreyxBoard, FlashInfoIsAnsweredByTheBoard)
{
    open_board();
    EXPECT_EQ(ospreyx_flash_info(session.get()), KU_OK);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_FLASH_INFO), 1u);
}

TEST_F(OspreyxBoard, ProgramPrintsItsLineAndCutsTheDescription)
{
    open_board();
    std::string description(300, 'd');
    Image image = pattern_image(12, 3);
    StreamCapture capture(stdout);
    ASSERT_EQ(ospreyx_program(session.get(), 4, 0x01020616, description.data(), image.data(), 12), KU_OK);
    EXPECT_EQ(capture.take(), "  4 2.6.22.1\t12\t'" + std::string(255, 'd') + "'\n");
    auto seen = last_jtag();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->description, std::string(255, 'd'));
    EXPECT_TRUE(flashes().image(4) == padded(image));
}

TEST_F(OspreyxBoard, ProgramRefusesWhatDoesNotFitBeforeAnyRequest)
{
    open_board();
    Image image = pattern_image(transfer_size + 4096, 3);
    char description[] = "big";
    StreamCapture capture(stdout);
    EXPECT_EQ(ospreyx_program(session.get(), 3, 1, description, image.data(), transfer_size + 1),
              KU_ERROR_BUFFER_TOLARGE);
    EXPECT_EQ(ospreyx_program(session.get(), 3, 1, description, image.data(), 0xFFFFFFFFu),
              KU_ERROR_BUFFER_TOLARGE);
    EXPECT_EQ(ospreyx_program(session.get(), 3, 1, description, nullptr, 10), KU_ERROR_BUFFER_NULL);
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(OspreyxBoard, ProgramOfAnEmptyImageSendsZeros)
{
    open_board();
    char description[] = "empty";
    StreamCapture capture(stdout);
    ASSERT_EQ(ospreyx_program(session.get(), 5, 7, description, nullptr, 0), KU_OK);
    EXPECT_EQ(capture.take(), "  5 0.0.7.0\t0\t'empty'\n");
    EXPECT_TRUE(flashes().image(5) == Image(transfer_size, 0));
}

} // namespace
} // namespace zor::test
