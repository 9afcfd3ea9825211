// The FPGA's configuration stream walker and its direct configuration port.
#include "belmar2/config_stream.h"
#include "board_fixture.h"
#include "fwgen.h"

namespace zorsim::belmar2::testing {
namespace {

StreamResult walk(const std::vector<uint8_t> &s, uint64_t sync_limit = 1 << 20)
{
    return walk_stream([&s](uint64_t o) { return s[o]; }, s.size(), sync_limit);
}

TEST(ConfigStream, ReportsTheWordWrittenToAxss)
{
    StreamResult r = walk(make_stream(0x01020616, 1000));
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.version, 0x01020616u);
    EXPECT_EQ(r.sync_offset, 44u);
}

TEST(ConfigStream, FindsTheSyncWordOnAnyByte)
{
    for (size_t header : {0u, 1u, 2u, 3u, 154u}) {
        StreamResult r = walk(make_stream(0x00050607, 3, true, header));
        EXPECT_TRUE(r.loaded) << header;
        EXPECT_EQ(r.version, 0x00050607u) << header;
        EXPECT_EQ(r.sync_offset, 44 + header) << header;
    }
}

TEST(ConfigStream, RefusesWhatTheFpgaCannotLoad)
{
    std::vector<uint8_t> no_desync = make_stream(1, 10, false);
    no_desync.resize(no_desync.size() - 8); // ends without DESYNC
    std::vector<uint8_t> no_sync = make_stream(1, 10);
    no_sync[47] = 0x67;
    std::vector<uint8_t> bad_header = make_stream(1, 10);
    bad_header[48] = 0xE0; // type 7 where the NOOP was
    std::vector<uint8_t> short_data = make_stream(1, 10);
    short_data.resize(60); // the type-2 packet runs past the end
    std::vector<uint8_t> late_sync = make_stream(1, 10, true, 100);

    EXPECT_FALSE(walk(no_desync).loaded);
    EXPECT_FALSE(walk(no_sync).loaded);
    EXPECT_FALSE(walk(bad_header).loaded);
    EXPECT_FALSE(walk(short_data).loaded);
    EXPECT_FALSE(walk(late_sync, 100).loaded) << "sync beyond the search limit";
    EXPECT_EQ(walk(no_desync).version, 0u);
}

TEST(ConfigStream, MissingAxssGivesVersion0)
{
    std::vector<uint8_t> s = make_stream(7, 4);
    s[52] = 0x30;
    s[53] = 0x00;
    s[54] = 0x20;
    s[55] = 0x01; // write WBSTAR instead of AXSS
    StreamResult r = walk(s);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.version, 0u);
}

// A generated image with a change at one byte offset (counted from the end
// when negative), as a flash cut or a bad bit would leave it.
struct Damage {
    const char *what;
    long offset;  // byte of the image changed
    uint8_t flip; // bits flipped (0: the image is cut here instead)
    bool loads;
};
void PrintTo(const Damage &c, std::ostream *os) { *os << c.what; }

std::vector<uint8_t> generated(uint32_t version)
{
    zorfwgen::BitstreamDesc desc;
    desc.version = version;
    desc.size = 12002;
    return zorfwgen::make_bitstream(desc);
}

class GeneratedStream : public ::testing::TestWithParam<Damage> {};

TEST_P(GeneratedStream, LoadsOnlyWhenWholeAndItsCrcMatches)
{
    const Damage &d = GetParam();
    std::vector<uint8_t> image = generated(0x01020616);
    const size_t at =
        d.offset >= 0 ? static_cast<size_t>(d.offset) : image.size() - static_cast<size_t>(-d.offset);
    if (d.flip != 0)
        image[at] ^= d.flip;
    else
        image.resize(at);
    StreamResult r = walk(image);
    EXPECT_EQ(r.loaded, d.loads);
    EXPECT_EQ(r.version, d.loads ? 0x01020616u : 0u);
}

// The stream: sync word at 154, register setup, the frame data from about
// byte 300 to 11,000, then the CRC, start-up, a second CRC, DESYNC and
// NOOPs (the last 32 words at least).
INSTANTIATE_TEST_SUITE_P(Crc, GeneratedStream,
                         ::testing::Values(Damage{"Whole", 12002, 0x00, true},
                                           Damage{"HeaderText", 20, 0x01, true},
                                           Damage{"FrameDataBit", 6000, 0x10, false},
                                           Damage{"CutAfterTheFirstBlocks", 8194, 0x00, false},
                                           Damage{"TrailingNoop", -4, 0x01, true}),
                         [](const auto &p) { return std::string(p.param.what); });

TEST(ConfigStream, AStreamOfAnotherVersionAfterTheFirstBlockFailsItsCrc)
{
    // The first 4 KiB of the new image over the old one: the version word
    // is new, the frame data and CRC old.
    std::vector<uint8_t> image = generated(0x01020617);
    const std::vector<uint8_t> fresh = generated(0x01020616);
    std::copy(fresh.begin(), fresh.begin() + 4096, image.begin());
    EXPECT_FALSE(walk(image).loaded);
    EXPECT_EQ(walk(image).version, 0u);
}

class FpgaDirectPort : public VirtualBelmar2 {
protected:
    static uint8_t reverse(uint8_t b)
    {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++)
            r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
        return r;
    }
    // The load sequence of a direct configuration.
    uint32_t load(std::vector<uint8_t> image)
    {
        csr(fpga_cfg_control, 1);
        csr(fpga_cfg_control, 0);
        csr(fpga_cfg_mode, 6);
        csr(fpga_cfg_enable, 1);
        image.resize((image.size() + 3) & ~size_t{3}, 0);
        for (size_t i = 0; i < image.size(); i += 4)
            csr(fpga_cfg_data, uint32_t{reverse(image[i])} << 24 | uint32_t{reverse(image[i + 1])} << 16 |
                                   uint32_t{reverse(image[i + 2])} << 8 | reverse(image[i + 3]));
        for (int i = 0; i < 64; i++)
            csr(fpga_cfg_data, 0xFFFFFFFF);
        csr(fpga_cfg_readback);
        uint32_t status = csr(fpga_cfg_status);
        csr(fpga_cfg_enable, 0);
        return status;
    }
};

TEST_F(FpgaDirectPort, LoadsAStreamWithSyncWord)
{
    EXPECT_NE(load(make_stream(0x01020616, 500)), 0u);
    EXPECT_EQ(board().versions().fpga, 0u) << "reports stay those of the power-up";
}

TEST_F(FpgaDirectPort, ChecksTheCrcOfAGeneratedImage)
{
    std::vector<uint8_t> image = generated(0x01020616);
    EXPECT_NE(load(image), 0u);
    image[6000] ^= 0x04;
    EXPECT_EQ(load(image), 0u);
}

TEST_F(FpgaDirectPort, RefusesAStreamWithoutSyncWord)
{
    std::vector<uint8_t> s = make_stream(1, 20);
    s[44] = 0;
    EXPECT_EQ(load(s), 0u);
}

TEST_F(FpgaDirectPort, StartsOverWhenTheControlIsPulsed)
{
    ASSERT_NE(load(make_stream(1, 20)), 0u);
    csr(fpga_cfg_control, 1);
    EXPECT_EQ(csr(fpga_cfg_status), 0u);
}

TEST_F(FpgaDirectPort, IgnoresDataOutsideTheDirectMode)
{
    std::vector<uint8_t> s = make_stream(1, 20);
    csr(fpga_cfg_control, 1);
    csr(fpga_cfg_control, 0);
    csr(fpga_cfg_mode, 5);
    csr(fpga_cfg_enable, 1);
    for (size_t i = 0; i + 3 < s.size(); i += 4)
        csr(fpga_cfg_data, uint32_t{reverse(s[i])} << 24 | uint32_t{reverse(s[i + 1])} << 16 |
                               uint32_t{reverse(s[i + 2])} << 8 | reverse(s[i + 3]));
    EXPECT_EQ(csr(fpga_cfg_status), 0u);
}

} // namespace
} // namespace zorsim::belmar2::testing
