// A virtual OspreyX-family board, an open session on it and a registry
// entry whose catalogue serves the test's own images.
#ifndef ZOR_TESTS_OSPREYX_FIXTURE_H
#define ZOR_TESTS_OSPREYX_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../../support/stream_capture.h"
#include "../session_fixture.h"
#include "ospreyx.h"
#include "ospreyx/flash_store.h"
#include "ospreyx/ospreyx_kind.h"
#include "session_internal.h"
#include "testing/sim_dir.h"

namespace zor::test {

using Image = std::vector<unsigned char>;

constexpr int ospreyx_serial = 4711;
constexpr unsigned int transfer_size = 0x800000;

// Bytes that differ from chip to chip and from position to position.
inline Image pattern_image(size_t size, unsigned seed)
{
    Image image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<unsigned char>((i * 31 + seed * 17 + (i >> 9)) & 0xFF);
    return image;
}

// What the test's catalogue hands out for one chip id.
struct CatalogueChip {
    int result = 0; // 0: the image below; anything else is returned as it is
    Image image;
    unsigned int version = 0;
    std::string description;
};

// The catalogue of the test's registry entry: chip ids 0 to 2.
struct TestCatalogue {
    std::array<CatalogueChip, 3> chips;
    std::vector<unsigned int> asked; // chip ids, in the order they were asked for

    static TestCatalogue *current;

    static int bitfile(bs_device_setup *, unsigned int chipid, unsigned int *ptype, unsigned int *pversion,
                       char *pdescription, unsigned char **pbuffer, unsigned int *pbuffersize)
    {
        TestCatalogue &self = *current;
        self.asked.push_back(chipid);
        if (chipid >= self.chips.size())
            return -1;
        CatalogueChip &chip = self.chips[chipid];
        if (chip.result != 0)
            return chip.result;
        if (ptype != nullptr)
            *ptype = 0;
        if (pversion != nullptr)
            *pversion = chip.version;
        if (pdescription != nullptr)
            std::strcpy(pdescription, chip.description.c_str());
        if (pbuffer != nullptr)
            *pbuffer = chip.image.data();
        if (pbuffersize != nullptr)
            *pbuffersize = static_cast<unsigned int>(chip.image.size());
        return 0;
    }
};
inline TestCatalogue *TestCatalogue::current = nullptr;

class OspreyxBoard : public EmptySession {
protected:
    void SetUp() override
    {
        TestCatalogue::current = &catalogue;
        catalogue.chips[0] = {0, pattern_image(100000, 0), 0x01020616, "OspreyX main FPGA"};
        catalogue.chips[1] = {0, pattern_image(4321, 1), 0x00030201, "OspreyX audio FPGA"};
        catalogue.chips[2] = {0, pattern_image(777777, 2), 0x05000109, "OspreyX video FPGA"};
        entry.name = "OspreyX";
        entry.devtype = 23;
        entry.bitfile = &TestCatalogue::bitfile;
        entry.update = &ospreyx_update;
        EmptySession::SetUp();
    }

    void TearDown() override
    {
        EmptySession::TearDown();
        TestCatalogue::current = nullptr;
    }

    // Adds /dev/belmar0 as a board of the family and opens it.
    void open_board(const zorsim::testing::KeyValues &more = {}, int devtype = 23)
    {
        zorsim::testing::KeyValues conf = {{"kind", "ospreyx"},
                                           {"devtype", std::to_string(devtype)},
                                           {"serial", std::to_string(ospreyx_serial)}};
        conf.insert(conf.end(), more.begin(), more.end());
        sim.add_node("belmar", 0, conf);
        StreamCapture quiet(stdout);
        ASSERT_EQ(bs_open(session.get(), 0, 0), KU_OK);
        ASSERT_EQ(session->devtype, devtype);
        sim.reset_stats("belmar", 0);
    }

    // ospreyx_update with stdout captured into `out`.
    int update(unsigned int singlechipid, std::string *out = nullptr)
    {
        StreamCapture capture(stdout);
        int result = ospreyx_update(session.get(), &entry, singlechipid);
        std::string text = capture.take();
        if (out != nullptr)
            *out = text;
        return result;
    }

    zorsim::ospreyx::FlashStore flashes() const
    {
        return zorsim::ospreyx::FlashStore(sim.node_dir("belmar", 0));
    }

    // The image as the driver must have received it: zero-filled to 8 MiB.
    static Image padded(const Image &image)
    {
        Image out(transfer_size, 0);
        std::copy(image.begin(), image.end(), out.begin());
        return out;
    }

    // The last JTAG request the board received.
    std::optional<zorsim::ospreyx::JtagSeen> last_jtag()
    {
        std::optional<zorsim::ospreyx::JtagSeen> seen;
        sim.with_board("belmar", 0, [&](zorsim::Board &board) {
            seen = dynamic_cast<zorsim::ospreyx::OspreyxKind &>(board).last_jtag();
        });
        return seen;
    }

    zorsim::NodeStats stats() const { return sim.stats("belmar", 0); }

    zorsim::testing::SimDir sim;
    TestCatalogue catalogue;
    bs_device_setup entry{};
};

} // namespace zor::test

#endif
