// The chip description checks itself: every reader (the update sequence,
// the catalogues, the container code, zorfw) indexes it by chip id and
// trusts its columns to agree.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "belmar2_chips.h"
#include "container_entry.h"
#include "container_format.h"

namespace {

using belmar2::chip;
using belmar2::chip_kind;
using belmar2::chips;
using belmar2::image_check;

TEST(Belmar2Chips, IdsAreTheirIndexesAndFitAContainerEntry)
{
    static_assert(belmar2::chip_count <= BS_MAX_CHIPS);
    for (unsigned i = 0; i < chips.size(); ++i)
        EXPECT_EQ(chips[i].id, i) << "row " << i;
}

TEST(Belmar2Chips, DeviceTypeFitsTheEntryMagicAndIsNoWildcard)
{
    EXPECT_EQ(bs_entry_devtype(bs_entry_magic(belmar2::device_type)), belmar2::device_type);
    EXPECT_NE(belmar2::device_type, BS_ANY_BOARD);
    EXPECT_GT(belmar2::device_type, 0);
}

TEST(Belmar2Chips, EveryChipHasAModuleNameAndALabel)
{
    for (const chip &c : chips) {
        ASSERT_NE(c.module, nullptr) << "chip " << c.id;
        ASSERT_NE(c.label, nullptr) << "chip " << c.id;
        EXPECT_GT(std::strlen(c.module), 0u) << "chip " << c.id;
        EXPECT_GT(std::strlen(c.label), 0u) << "chip " << c.id;
    }
}

// A chip the updater writes has an image check, and only such a chip.
TEST(Belmar2Chips, WrittenChipsAndImageChecksGoTogether)
{
    for (const chip &c : chips)
        EXPECT_EQ(c.kind == chip_kind::none, c.check == image_check::none) << "chip " << c.id;
}

// The CPLD programmer needs a port, and ports never collide.
TEST(Belmar2Chips, EveryCpldAndOnlyACpldHasItsOwnPort)
{
    std::set<uint32_t> ports;
    for (const chip &c : chips) {
        EXPECT_EQ(c.kind == chip_kind::machxo2, c.cpld_port != 0) << "chip " << c.id;
        if (c.cpld_port != 0) {
            EXPECT_TRUE(ports.insert(c.cpld_port).second) << "chip " << c.id;
        }
    }
}

// The update sequence reads the switch revision for exactly these chips.
TEST(Belmar2Chips, EverySwitchEepromAndOnlyOneNamesASwitchRevision)
{
    for (const chip &c : chips)
        EXPECT_EQ(c.kind == chip_kind::plx, c.switch_revision != 0) << "chip " << c.id;
}

// Two chips may share a module name and label only when they are images
// for different switch revisions; otherwise the board's version report and
// the listings could not tell them apart.
TEST(Belmar2Chips, ModuleNamesAndLabelsAreUniquePerSwitchRevision)
{
    std::set<std::pair<std::string, unsigned>> modules;
    std::set<std::pair<std::string, unsigned>> labels;
    for (const chip &c : chips) {
        EXPECT_TRUE(modules.emplace(c.module, c.switch_revision).second) << "chip " << c.id;
        EXPECT_TRUE(labels.emplace(c.label, c.switch_revision).second) << "chip " << c.id;
    }
}

TEST(Belmar2Chips, LookupByModuleFindsTheFirstChipReportedUnderIt)
{
    for (const chip &c : chips) {
        unsigned found = belmar2::chip_id(c.module);
        ASSERT_LT(found, belmar2::chip_count) << c.module;
        EXPECT_STREQ(chips[found].module, c.module);
        EXPECT_LE(found, c.id);
    }
    EXPECT_EQ(belmar2::chip_id("no such module"), belmar2::chip_count);
}

// The container listing's names: the label, and for the FPGA the build
// date its bitstream header carries.
TEST(Belmar2Chips, ContainerDescriptionAddsTheBitstreamDateForTheFpgaOnly)
{
    const unsigned char header[] = "\x00\x09xxxx7vx690t;UserID=0xFFFFFFFF\x00"
                                   "2016/09/05\x00";
    const size_t size = sizeof header - 1;
    char text[64];
    for (const chip &c : chips) {
        belmar2::container_description(c, header, size, text, sizeof text);
        std::string expected = c.label;
        if (c.kind == chip_kind::virtex7)
            expected += " 20160905";
        EXPECT_EQ(text, expected) << "chip " << c.id;
    }
    const chip &fpga = chips[belmar2::chip_id("pciversion")];
    belmar2::container_description(fpga, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "virtex7 0");
    belmar2::container_description(fpga, header, size, text, 5);
    EXPECT_STREQ(text, "virt");
}

} // namespace
