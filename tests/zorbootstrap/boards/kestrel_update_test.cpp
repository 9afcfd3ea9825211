// The Belmar2 update sequence over the board variants that decide what it
// writes: switch revision, FPGA version, fitted modules, DIP switches,
// image types, current versions and single-chip mode.
#include <sstream>

#include "kestrel_fixture.h"

namespace kestrel_test {
namespace {

using zorsim::belmar2::cpld_main;
using zorsim::belmar2::cpld_ral;
using zorsim::belmar2::cpld_sdi3g;

// Chips whose content a case checks, as bits by chip id.
constexpr unsigned main_cpld = 1u << 0;
constexpr unsigned eeprom_ba = 1u << 2;
constexpr unsigned ral_cpld = 1u << 7;
constexpr unsigned eeprom_ca = 1u << 8;
constexpr unsigned sdi3g_cpld = 1u << 9;

std::vector<uint8_t> plx_image(uint32_t version)
{
    zorfwgen::PlxDesc desc;
    desc.version = version;
    desc.count = 6; // 10 bytes: the last word holds two
    return zorfwgen::make_plx(desc);
}

uint32_t fpga_version(unsigned major, unsigned minor, unsigned patch, unsigned fix)
{
    return zorfwgen::version_word(major, minor, patch, fix);
}

// A container's registry entry for the Belmar2 holding small images of
// every chip but the FPGA.
struct Container {
    std::vector<uint8_t> main = cpld_image("345", 8);
    std::vector<uint8_t> ral = cpld_image("456", 8);
    std::vector<uint8_t> sdi3g = cpld_image("567", 8);
    std::vector<uint8_t> plx_ba = plx_image(0x01050607);
    std::vector<uint8_t> plx_ca = plx_image(0x02060708);
    bs_device_setup setup{};

    Container()
    {
        setup.name = "Belmar2";
        setup.devtype = 28;
        setup.bitfile = kestrel_bitfile_data;
        setup.update = kestrel_update;
        put(0, main, 0x00030405);
        put(2, plx_ba, 0x01050607);
        put(7, ral, 0x00040506);
        put(8, plx_ca, 0x02060708);
        put(9, sdi3g, 0x00050607);
    }
    void put(unsigned chipid, std::vector<uint8_t> &image, unsigned version)
    {
        setup.data[chipid] = {image.data(), static_cast<unsigned>(image.size()), version, 0};
    }
};

const std::string header_main = "  machxo2 3.4.5.0\t128\t'machxo2'";
const std::string header_ral = "  ral     4.5.6.0\t128\t'ral'";
const std::string header_sdi3g = "  sdi3g     5.6.7.0\t128\t'sdi3g'";
const std::string header_plx_ba = "  plx     5.6.7.1\t10\t'plx eeprom'";
const std::string header_plx_ca = "  plx     6.7.8.2\t10\t'plx eeprom'";

class KestrelUpdate : public Belmar2 {
protected:
    // Boards come with the FPGA firmware that lets the SDI3G CPLD be written.
    void open_with(const KeyValues &settings, uint32_t fpga = fpga_version(2, 6, 22, 1))
    {
        open_board(settings);
        if (fpga != 0) {
            zorfwgen::BitstreamDesc desc;
            desc.version = fpga;
            desc.size = 4098;
            ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), zorfwgen::make_bitstream(desc)), "");
        }
        power_cycle();
    }
    int update(unsigned chipid = BS_ALL_CHIPS)
    {
        capture();
        int res = kestrel_update(pbs, &container.setup, chipid);
        lines = message_lines(console());
        return res;
    }
    // What the update printed besides the progress bars and empty lines.
    static std::vector<std::string> message_lines(const std::string &text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t bar_start = line.find("\r  [");
            if (bar_start != std::string::npos)
                line.erase(bar_start);
            if (!line.empty())
                result.push_back(line);
        }
        return result;
    }
    unsigned written()
    {
        unsigned chips = 0;
        chips |= zorsim::belmar2::cpld_holds(board(), cpld_main, container.main) ? main_cpld : 0u;
        chips |= zorsim::belmar2::cpld_holds(board(), cpld_ral, container.ral) ? ral_cpld : 0u;
        chips |= zorsim::belmar2::cpld_holds(board(), cpld_sdi3g, container.sdi3g) ? sdi3g_cpld : 0u;
        chips |= zorsim::belmar2::eeprom_holds(board(), container.plx_ba) ? eeprom_ba : 0u;
        chips |= zorsim::belmar2::eeprom_holds(board(), container.plx_ca) ? eeprom_ca : 0u;
        return chips;
    }

    Container container;
    std::vector<std::string> lines;
};

struct Variant {
    const char *what;
    KeyValues settings;
    uint32_t fpga;
    unsigned chipid;
    int result;
    unsigned chips_written;
    std::vector<std::string> lines;
    int brerun;
};

void PrintTo(const Variant &c, std::ostream *os) { *os << c.what; }

class KestrelUpdateVariant : public KestrelUpdate, public ::testing::WithParamInterface<Variant> {};

TEST_P(KestrelUpdateVariant, WritesTheChipsTheBoardAllows)
{
    const Variant &v = GetParam();
    open_with(v.settings, v.fpga);
    EXPECT_EQ(update(v.chipid), v.result);
    EXPECT_EQ(lines, v.lines);
    EXPECT_EQ(written(), v.chips_written);
    EXPECT_EQ(pbs->brerun, v.brerun);
}

const uint32_t fpga_2506 = fpga_version(2, 5, 0, 6);
const uint32_t fpga_2507 = fpga_version(2, 5, 0, 7);
const uint32_t fpga_current = fpga_version(2, 6, 22, 1);
const std::string sdi3g_skipped = "  'sdi3g' skipped.";
const std::string dip_message =
    "  'sdi3g' skipped. All switches of SDI3G module card's DIP switch must be in position OFF!";

INSTANTIATE_TEST_SUITE_P(
    Board, KestrelUpdateVariant,
    ::testing::Values(Variant{.what = "SwitchRevisionBA",
                              .settings = {{"plx_revision", "0xba"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | ral_cpld | sdi3g_cpld,
                              .lines = {header_main, header_plx_ba, header_ral, header_sdi3g},
                              .brerun = 0},
                      Variant{.what = "SwitchRevisionCA",
                              .settings = {{"plx_revision", "0xca"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | ral_cpld | eeprom_ca | sdi3g_cpld,
                              .lines = {header_main, header_ral, header_plx_ca, header_sdi3g},
                              .brerun = 0},
                      Variant{.what = "UnknownSwitchRevisionStopsAtTheSwitch",
                              .settings = {{"plx_revision", "0xab"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_ERROR_UNKNOWNFLASH,
                              .chips_written = main_cpld,
                              .lines = {header_main, "kestrel_update() - Unknown plx_revision:0xab"},
                              .brerun = 0},
                      Variant{.what = "Fpga2506LeavesTheSdi3gForASecondRun",
                              .settings = {},
                              .fpga = fpga_2506,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | ral_cpld,
                              .lines = {header_main, header_plx_ba, header_ral, sdi3g_skipped},
                              .brerun = 1},
                      Variant{.what = "Fpga2507WritesTheSdi3g",
                              .settings = {},
                              .fpga = fpga_2507,
                              .chipid = 9,
                              .result = KU_OK,
                              .chips_written = sdi3g_cpld,
                              .lines = {header_sdi3g},
                              .brerun = 0},
                      Variant{.what = "UnloadedFpgaLeavesTheSdi3gForASecondRun",
                              .settings = {},
                              .fpga = 0,
                              .chipid = 9,
                              .result = KU_OK,
                              .chips_written = 0,
                              .lines = {sdi3g_skipped},
                              .brerun = 1},
                      Variant{.what = "RalModuleNotFitted",
                              .settings = {{"ral_fitted", "0"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | sdi3g_cpld,
                              .lines = {header_main, header_plx_ba, header_sdi3g},
                              .brerun = 0},
                      Variant{.what = "Sdi3gModuleNotFitted",
                              .settings = {{"sdi3g_fitted", "0"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | ral_cpld,
                              .lines = {header_main, header_plx_ba, header_ral},
                              .brerun = 0},
                      Variant{.what = "DipSwitchesNotAllOff",
                              .settings = {{"dip_switches", "0x7"}},
                              .fpga = fpga_current,
                              .chipid = BS_ALL_CHIPS,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | ral_cpld,
                              .lines = {header_main, header_plx_ba, header_ral, dip_message},
                              .brerun = 1},
                      Variant{.what = "SingleChipForTheOtherSwitchRevision",
                              .settings = {{"plx_revision", "0xba"}},
                              .fpga = fpga_current,
                              .chipid = 8,
                              .result = KU_OK,
                              .chips_written = 0,
                              .lines = {},
                              .brerun = 0},
                      Variant{.what = "SingleChipWritesThatChipAlone",
                              .settings = {{"plx_revision", "0xca"}},
                              .fpga = fpga_current,
                              .chipid = 8,
                              .result = KU_OK,
                              .chips_written = eeprom_ca,
                              .lines = {header_plx_ca},
                              .brerun = 0},
                      Variant{.what = "ChipIdAboveNineMeansAllChips",
                              .settings = {},
                              .fpga = fpga_current,
                              .chipid = 10,
                              .result = KU_OK,
                              .chips_written = main_cpld | eeprom_ba | ral_cpld | sdi3g_cpld,
                              .lines = {header_main, header_plx_ba, header_ral, header_sdi3g},
                              .brerun = 0}),
    zor::test_names::NamedByWhat{});

TEST_F(KestrelUpdate, HoldsTheSdi3gModuleInProgrammingModeOnlyWhileItsCpldIsWritten)
{
    open_with({});
    reset_stats();
    ASSERT_EQ(update(9), KU_OK);
    std::vector<std::pair<uint32_t, uint32_t>> module_writes;
    bool cpld_between = false;
    for (const zorsim::JournalEntry &e : stats().recent) {
        if (e.op != OXLINK_DEBUG_CSR_WRITE)
            continue;
        if (e.offset == 0xC0A084 || e.offset == 0xD0A084)
            module_writes.emplace_back(e.offset, e.value);
        else if (module_writes.size() == 2 && e.offset == 0xCF000 + 0x1C0)
            cpld_between = true;
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xC0A084, 15}, {0xD0A084, 15}, {0xC0A084, 0}, {0xD0A084, 0}};
    EXPECT_EQ(module_writes, expected);
    EXPECT_TRUE(cpld_between);
}

TEST_F(KestrelUpdate, ProgrammerFailureStopsTheSequenceAndKeepsWhatWasWritten)
{
    open_with({{"cpld_ral.fail_erase", "1"}});
    EXPECT_EQ(update(), KU_ERROR_FLASH_ERASEVERIFY);
    EXPECT_EQ(lines, (std::vector<std::string>{header_main, header_plx_ba, header_ral}));
    EXPECT_EQ(written(), main_cpld | eeprom_ba);
}

TEST_F(KestrelUpdate, SvfImageForTheMainCpldIsNotImplementedAndWritesNothing)
{
    open_with({});
    container.setup.data[0].type = 1;
    reset_stats();
    EXPECT_EQ(update(), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(written(), 0u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), 0u);
}

TEST_F(KestrelUpdate, ImageOfAnUnknownTypeIsRefused)
{
    open_with({});
    container.setup.data[9].type = 7;
    EXPECT_EQ(update(9), KU_ERROR_PROGRAM);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(written(), 0u);
}

class KestrelUpdateCurrent : public KestrelUpdate {
protected:
    // The board holds the container's images and reports their versions.
    void SetUp() override
    {
        open_board();
        zorfwgen::BitstreamDesc desc;
        desc.size = 4098;
        ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), zorfwgen::make_bitstream(desc)), "");
        ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_main, container.main), "");
        ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_ral, container.ral), "");
        ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_sdi3g, container.sdi3g), "");
        ASSERT_EQ(zorsim::belmar2::preload_eeprom(board(), container.plx_ba), "");
        power_cycle();
        ASSERT_EQ(bs_get_chip_version(pbs, "ral"), 0x00040506u);
    }
};

TEST_F(KestrelUpdateCurrent, SkipsEveryChipThatIsUpToDate)
{
    reset_stats();
    EXPECT_EQ(update(), KU_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"  'machxo2' skipped. Already up-to-date.",
                                               "  'plx eeprom' skipped. Already up-to-date.",
                                               "  'ral' skipped. Already up-to-date.",
                                               "  'sdi3g' skipped. Already up-to-date."}));
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), 0u);
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_PLX_WRITE), 0u);
}

TEST_F(KestrelUpdateCurrent, ForceRewritesThemAll)
{
    pbs->bforce = 1;
    // Blank chips that still report the versions they had at power-up.
    zorsim::belmar2::blank_eeprom(board());
    for (unsigned cpld : {cpld_main, cpld_ral, cpld_sdi3g})
        zorsim::belmar2::blank_cpld(board(), cpld);
    EXPECT_EQ(update(), KU_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{header_main, header_plx_ba, header_ral, header_sdi3g}));
    EXPECT_EQ(written(), main_cpld | eeprom_ba | ral_cpld | sdi3g_cpld);
}

TEST_F(Belmar2, BuiltInImagesAlreadyOnTheBoardAreAllSkipped)
{
    open_board();
    ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), builtin("ic1_top_2_6_22_1.bit")), "");
    ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_main, jedec_rows(builtin("ironwood_288.jed"))), "");
    ASSERT_EQ(zorsim::belmar2::preload_cpld(board(), cpld_sdi3g, jedec_rows(builtin("sdi3g_129.jed"))), "");
    ASSERT_EQ(zorsim::belmar2::preload_eeprom(board(), builtin("plx_1_4_3_1.bin")), "");
    power_cycle();
    reset_stats();
    capture();
    EXPECT_EQ(kestrel_update(pbs, &pbs->cards[0], BS_ALL_CHIPS), KU_OK);
    EXPECT_EQ(console(), "\n"
                         "  'machxo2 288' skipped. Already up-to-date.\n"
                         "  'virtex7 20160905 2.6.22.1' skipped. Already up-to-date.\n"
                         "  'plx eeprom' skipped. Already up-to-date.\n"
                         "  'SDI3G 129' skipped. Already up-to-date.\n");
    EXPECT_EQ(stats().debug_op(OXLINK_DEBUG_CSR_WRITE), 0u);
    EXPECT_EQ(pbs->brerun, 0);
}

TEST(KestrelProgramSvf, IsNotImplemented)
{
    unsigned char byte = 0;
    char description[] = "svf";
    EXPECT_EQ(kestrel_program_svf(nullptr, 0, description, &byte, 1), KU_ERROR_NOTIMPLEMENTED);
}

} // namespace
} // namespace kestrel_test
