// The virtual OspreyX-family board behind the simulated driver: JTAG
// requests as a program sends them, the version listing, the flash
// information and the board's faults.
#include <sys/mman.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "../../support/stream_capture.h"
#include "../sim_test_support.h"
#include "ospreyx/flash_store.h"
#include "ospreyx/ospreyx_kind.h"

namespace zorsim::ospreyx::testing {
namespace {

// Checks the ospreyx board end to end: JTAG records go in through the simulated driver, and the
// outcome is read both from replies and from the flash store in the node's directory. The fixture
// opens such a node and builds a record that the board accepts; tests then alter one thing in it
// or in the settings. Because a record carries addresses rather than data, Mapping supplies memory
// with unreadable pages to provoke failed reads. Settings also switch on simulated faults, which
// start with the next reopen().
constexpr size_t page_size = 4096;

// Pages mapped for the test; with `readable_pages` fewer than `pages`, the
// last ones cannot be read.
class Mapping {
public:
    // Keeps the first readable_pages pages usable and locks the rest; with equal counts nothing is
    // locked. Locking starts at a multiple of page_size, as mprotect requires an address on a
    // system page boundary.
    Mapping(size_t pages, size_t readable_pages) : size_(pages * page_size)
    {
        void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        data_ = static_cast<uint8_t *>(p);
        if (readable_pages < pages && mprotect(data_ + readable_pages * page_size,
                                               (pages - readable_pages) * page_size, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
    }
    ~Mapping() { munmap(data_, size_); }
    // The object owns its mapping, and a copy would unmap the same range a second time.
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    uint8_t *data() const { return data_; }
    // Gives the address as the number that a record carries. Nothing is read, so the offset may
    // point into a locked page.
    uint64_t address(size_t offset = 0) const { return reinterpret_cast<uintptr_t>(data_ + offset); }

private:
    size_t size_;
    uint8_t *data_;
};

class OpenedOspreyx : public zorsim::test::OpenedNode {
protected:
    // Replaces the base set-up rather than extending it: the node must be added with its kind
    // before the first open, which reopen() performs here.
    void SetUp() override
    {
        sim.add_node("belmar", 0, {{"kind", "ospreyx"}, {"devtype", "24"}, {"serial", "4711"}});
        reopen();
        // The low byte of i * 7 repeats every 256 bytes, so on its own each page would look alike.
        // Adding the page number separates neighbours: byte 0 is 0 and byte 4096 is 1, so a
        // misplaced page shows.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    }

    // A record the board accepts: flash 4, command 11 of device type 24.
    oxlink_jtag valid(uint32_t flash = 4)
    {
        auto r = request<oxlink_jtag>(OXLINK_REQ_JTAG);
        // Image and description are passed by address, so both members must stay in place until
        // the call returns.
        r.data_addr = reinterpret_cast<uintptr_t>(image.data());
        r.description = reinterpret_cast<uintptr_t>(description);
        r.data_size = flash_size;
        r.command = 11;
        r.chip = flash;
        r.version = 0x01020616;
        return r;
    }

    int32_t listing(uint32_t device, uint32_t module, oxlink_versions &v)
    {
        // Starts from a new record, so fields left over from an earlier listing cannot satisfy a
        // later check.
        v = request<oxlink_versions>(OXLINK_REQ_VERSIONS);
        v.deviceid = device;
        v.moduleid = module;
        return call(v);
    }

    int32_t query(uint32_t code, uint32_t &result)
    {
        auto q = request<oxlink_query>(OXLINK_REQ_QUERY);
        q.query = code;
        int32_t reply = call(q);
        // Copied whatever the status is, so the result means something only when the reply is
        // KU_OK.
        result = q.result;
        return reply;
    }

    OspreyxKind &board()
    {
        OspreyxKind *kind = nullptr;
        // The reference cast throws if the node has a board of another kind. A pointer still null
        // afterwards means that the callback was not run.
        sim.with_board("belmar", 0, [&](Board &b) { kind = &dynamic_cast<OspreyxKind &>(b); });
        if (kind == nullptr)
            throw std::runtime_error("node never opened");
        return *kind;
    }

    // Builds a new store on the node's directory at each call, so tests see what was stored rather
    // than what the board remembers.
    FlashStore flashes() const { return FlashStore(sim.node_dir("belmar", 0)); }

    // Looks at identity and image of each flash, so a write that got halfway, leaving one without
    // the other, also counts as not blank.
    bool all_blank() const
    {
        for (uint32_t flash = first_flash; flash < first_flash + flash_count; ++flash)
            if (flashes().identity(flash).written || !flashes().image(flash).empty())
                return false;
        return true;
    }

    std::vector<uint8_t> image = std::vector<uint8_t>(flash_size);
    char description[description_size] = "OspreyRAW main FPGA";
};

TEST_F(OpenedOspreyx, StoresTheImageAndListsItsVersionAtOnce)
{
    oxlink_jtag r = valid(4);
    ASSERT_EQ(call(r), KU_OK);
    EXPECT_TRUE(flashes().image(4) == image);
    // The flashes on both sides must stay unwritten, which would reveal an image stored one
    // position off.
    EXPECT_FALSE(flashes().identity(3).written);
    EXPECT_FALSE(flashes().identity(5).written);

    oxlink_versions v;
    ASSERT_EQ(listing(0, 0, v), KU_OK);
    EXPECT_STREQ(v.module, "zorsim");
    EXPECT_EQ(v.devicecount, 1u);
    // Module 0 is the driver and modules 1 to 3 are flashes 3 to 5, so module 2 stands for flash 4
    // and module 4 is the first past the end.
    EXPECT_EQ(v.modulecount, 4u);
    ASSERT_EQ(listing(0, 2, v), KU_OK); // flash 4
    EXPECT_STREQ(v.module, "flash");
    EXPECT_EQ(v.version, 0x01020616u);
    EXPECT_STREQ(v.comment, "OspreyRAW main FPGA");
    ASSERT_EQ(listing(0, 1, v), KU_OK); // flash 3, blank
    EXPECT_STREQ(v.module, "flash");
    // A blank flash is still listed under its name, with version 0 and no comment, instead of
    // being refused.
    EXPECT_EQ(v.version, 0u);
    EXPECT_STREQ(v.comment, "");
    EXPECT_EQ(listing(0, 4, v), KU_ERROR_PARAMETER);
    EXPECT_EQ(listing(1, 0, v), KU_ERROR_PARAMETER);
}

TEST_F(OpenedOspreyx, AnswersItsDeviceTypeAndTheFirstFlashsVersion)
{
    uint32_t result = 0;
    ASSERT_EQ(query(KU_QUERY_DEVTYPE, result), KU_OK);
    EXPECT_EQ(result, 24u);
    ASSERT_EQ(query(KU_QUERY_HW_EPLDVERSION, result), KU_OK);
    // Flash 3 is still blank, so the query succeeds with 0. Once that flash is programmed, the
    // same query gives its version without a reopen.
    EXPECT_EQ(result, 0u);
    oxlink_jtag r = valid(3);
    ASSERT_EQ(call(r), KU_OK);
    ASSERT_EQ(query(KU_QUERY_HW_EPLDVERSION, result), KU_OK);
    EXPECT_EQ(result, 0x01020616u);
    ASSERT_EQ(query(KU_QUERY_SERIALNUMBER, result), KU_OK);
    EXPECT_EQ(result, 4711u);
}

TEST_F(OpenedOspreyx, KeepsTheWholeDescriptionAndListsItCutToTheComment)
{
    std::string long_text(255, 'q');
    // The longest text that fits: 255 characters and the NUL take 256 bytes.
    std::memcpy(description, long_text.c_str(), 256);
    oxlink_jtag r = valid(5);
    ASSERT_EQ(call(r), KU_OK);
    EXPECT_EQ(flashes().identity(5).description, long_text);
    oxlink_versions v;
    ASSERT_EQ(listing(0, 3, v), KU_OK);
    // The listing keeps 63 characters and a NUL, while the store above holds all 255.
    EXPECT_EQ(std::string(v.comment), std::string(63, 'q'));
}

// One way to spoil a valid record, and the status the board answers.
struct Refusal {
    // Also becomes the test's name, so it must be unique and consist of characters that googletest
    // accepts there.
    const char *name;
    std::function<void(oxlink_jtag &)> spoil;
    int32_t status;
};

// Found by argument-dependent lookup, so it has to share the namespace of Refusal; failures then
// show the name instead of raw bytes.
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

// Memory for the cases that point into it: one page that cannot be read,
// 8 MiB whose last page cannot be read, and a description that runs into
// an unreadable page without its NUL.
struct Arena {
    Mapping unreadable{1, 0};
    // As many pages as a whole image needs with the last one locked, so the read fails only near
    // its end, after most of the data was available.
    Mapping short_image{flash_size / page_size, flash_size / page_size - 1};
    Mapping unterminated{2, 1};
    Arena() { std::memset(unterminated.data(), 'x', page_size); }
};
Arena &arena()
{
    // Built on first use and kept until the program ends, so addresses put into records stay
    // valid. The case lambdas call arena() when they run, not when the list is made.
    static Arena a;
    return a;
}

std::vector<Refusal> refusals()
{
    // Each case spoils one field of a valid record, so the status points to one check. Flashes 3
    // to 5 exist, hence 2 and 6 as the nearest wrong chips. An address 16 below the 64-bit maximum
    // overflows once the image size is added. The two unterminated descriptions differ in cause:
    // one has 100 readable bytes before a locked page and is a memory error, the other has a full
    // readable page without a NUL and is a parameter error.
    return {
        {"CommandOfAnotherType", [](oxlink_jtag &r) { r.command = 12; }, KU_ERROR_WRONG_HARDWARE},
        {"CommandZero", [](oxlink_jtag &r) { r.command = 0; }, KU_ERROR_WRONG_HARDWARE},
        {"ChipZero", [](oxlink_jtag &r) { r.chip = 0; }, KU_ERROR_PARAMETER},
        {"ChipTwo", [](oxlink_jtag &r) { r.chip = 2; }, KU_ERROR_PARAMETER},
        {"ChipSix", [](oxlink_jtag &r) { r.chip = 6; }, KU_ERROR_PARAMETER},
        {"ChipAllOnes", [](oxlink_jtag &r) { r.chip = 0xFFFFFFFF; }, KU_ERROR_PARAMETER},
        {"DataSizeZero", [](oxlink_jtag &r) { r.data_size = 0; }, KU_ERROR_BUFFERSIZE},
        {"DataSizeOneShort", [](oxlink_jtag &r) { r.data_size = flash_size - 1; }, KU_ERROR_BUFFERSIZE},
        {"DataSizeOneOver", [](oxlink_jtag &r) { r.data_size = flash_size + 1; }, KU_ERROR_BUFFERSIZE},
        {"NullData", [](oxlink_jtag &r) { r.data_addr = 0; }, KU_ERROR_BUFFER_NULL},
        {"NullDescription", [](oxlink_jtag &r) { r.description = 0; }, KU_ERROR_BUFFER_NULL},
        {"UnreadableData", [](oxlink_jtag &r) { r.data_addr = arena().unreadable.address(); },
         KU_ERROR_DRIVER_MEMORY},
        {"DataEndingInAnUnreadablePage", [](oxlink_jtag &r) { r.data_addr = arena().short_image.address(); },
         KU_ERROR_DRIVER_MEMORY},
        {"DataAddressThatWraps", [](oxlink_jtag &r) { r.data_addr = ~uint64_t{0} - 16; },
         KU_ERROR_DRIVER_MEMORY},
        {"UnreadableDescription", [](oxlink_jtag &r) { r.description = arena().unreadable.address(); },
         KU_ERROR_DRIVER_MEMORY},
        {"DescriptionRunningIntoAnUnreadablePage",
         [](oxlink_jtag &r) { r.description = arena().unterminated.address(page_size - 100); },
         KU_ERROR_DRIVER_MEMORY},
        {"DescriptionWithoutNulInItsBuffer",
         [](oxlink_jtag &r) { r.description = arena().unterminated.address(); }, KU_ERROR_PARAMETER},
    };
}

class OspreyxRefusal : public OpenedOspreyx, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OspreyxRefusal, WritesNothing)
{
    oxlink_jtag r = valid(4);
    GetParam().spoil(r);
    EXPECT_EQ(call(r), GetParam().status);
    EXPECT_TRUE(all_blank());
    // Stops the test before the next line uses a record of the last request that does not exist.
    ASSERT_TRUE(board().last_jtag());
    EXPECT_EQ(board().last_jtag()->status, GetParam().status);
    // Shows that the board itself turned the record down; one stopped before reaching the board
    // would be counted here.
    EXPECT_EQ(stats().refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Records, OspreyxRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(OpenedOspreyx, ARecordOfAnotherSizeNeverReachesTheBoard)
{
    // The extra member places real memory behind the record, so the larger size announced below
    // still describes bytes inside this object.
    struct {
        oxlink_jtag r;
        uint32_t extra;
    } longer{valid(4), 0};
    longer.r.base.cmd_size = sizeof longer;
    EXPECT_EQ(call(longer.r), KU_ERROR_BUFFERSIZE);
    EXPECT_EQ(stats().refused, 1u);
    // Counterpart to the refusal cases: the size error is found before the board is asked, so its
    // own counter stays at 0.
    EXPECT_EQ(board().jtag_requests(), 0u);
    EXPECT_TRUE(all_blank());
}

TEST_F(OpenedOspreyx, TakesADescriptionThatEndsJustBeforeAnUnreadablePage)
{
    Mapping page(2, 1);
    // "short" with its NUL takes 6 bytes and ends on the last readable one. Reading must stop at
    // the NUL, as fetching a fixed length would run into the locked page.
    std::memcpy(page.data() + page_size - 6, "short", 6);
    oxlink_jtag r = valid(3);
    r.description = page.address(page_size - 6);
    ASSERT_EQ(call(r), KU_OK);
    EXPECT_EQ(flashes().identity(3).description, "short");
}

TEST_F(OpenedOspreyx, EachDeviceTypeTakesOnlyItsOwnCommand)
{
    constexpr uint32_t commands[][2] = {{22, 13}, {23, 12}, {24, 11}, {25, 14}, {26, 15}, {27, 16}};
    // Tries all six commands against each of the six device types, so 36 requests with one match
    // per type.
    for (const auto &[devtype, own] : commands) {
        sim.set("belmar", 0, "devtype", std::to_string(devtype));
        reopen();
        for (const auto &[other_type, command] : commands) {
            oxlink_jtag r = valid(3);
            r.command = command;
            // Packs both types into the version, so the stored value tells which request was
            // accepted.
            r.version = devtype << 16 | other_type;
            EXPECT_EQ(call(r), command == own ? KU_OK : KU_ERROR_WRONG_HARDWARE)
                << "device type " << devtype << ", command " << command;
        }
        // Equal halves mean that the matching command was the last to write: for type 24 that is
        // 0x00180018. A refused command that wrote anyway would leave a different lower half.
        EXPECT_EQ(flashes().identity(3).version, devtype << 16 | devtype);
    }
}

TEST_F(OpenedOspreyx, AnswersTheFlashInformationFromWhatTheFlashesHold)
{
    oxlink_jtag r = valid(4);
    ASSERT_EQ(call(r), KU_OK);
    oxlink_debug d = debug(OXLINK_DEBUG_FLASH_INFO, 0);
    ASSERT_EQ(call(d), KU_OK);
    // The result counts the flashes described, blank ones included.
    EXPECT_EQ(d.result, 3u);
    std::string text = "flash3 blank\nflash4 2.6.22.1 'OspreyRAW main FPGA'\nflash5 blank\n";
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.data)), text);
    // The count leaves out the terminating NUL, although the comparison above relies on one
    // following the text.
    EXPECT_EQ(d.datacount, text.size());
}

TEST_F(OpenedOspreyx, FailsTheJtagRequestsOfTheChosenFlash)
{
    sim.set("belmar", 0, "jtag_status", "163");
    // Limits the fault to flash 4, so the same kind of request for flash 3 succeeds first.
    sim.set("belmar", 0, "jtag_chip", "4");
    reopen();
    oxlink_jtag r = valid(3);
    EXPECT_EQ(call(r), KU_OK);
    r = valid(4);
    EXPECT_EQ(call(r), KU_ERROR_FLASH_WRITE);
    // A failed request must leave neither identity nor image behind.
    EXPECT_FALSE(flashes().identity(4).written);
    EXPECT_TRUE(flashes().image(4).empty());

    sim.set("belmar", 0, "jtag_chip", "0"); // every flash
    reopen();
    r = valid(5);
    EXPECT_EQ(call(r), KU_ERROR_FLASH_WRITE);
    EXPECT_FALSE(flashes().identity(5).written);
}

TEST_F(OpenedOspreyx, AFlashThatDoesNotStickKeepsItsOldImageAndVersion)
{
    std::vector<uint8_t> old(100, 0x5A);
    // Programs the store directly, before the fault is switched on; an empty string means success.
    ASSERT_EQ(flashes().program(5, old, 0x00000102, "old"), "");
    sim.set("belmar", 0, "flash5.no_stick", "1");
    reopen();
    oxlink_jtag r = valid(5);
    // The request reports success although nothing changes, so the fault can be noticed only by
    // reading the flash back.
    EXPECT_EQ(call(r), KU_OK);
    FlashIdentity id = flashes().identity(5);
    EXPECT_EQ(id.version, 0x00000102u);
    EXPECT_EQ(id.description, "old");
    // Only 100 bytes were programmed, but the image comes back at full flash size with zeros after
    // them.
    old.resize(flash_size, 0);
    EXPECT_TRUE(flashes().image(5) == old);
    oxlink_versions v;
    ASSERT_EQ(listing(0, 3, v), KU_OK);
    EXPECT_EQ(v.version, 0x00000102u);
    // The other flashes take their images.
    r = valid(4);
    EXPECT_EQ(call(r), KU_OK);
    EXPECT_EQ(flashes().identity(4).version, 0x01020616u);
}

TEST_F(OpenedOspreyx, FailsTheListingOnceAJtagRequestCameUntilTheNextOpen)
{
    sim.set("belmar", 0, "versions_status", "79");
    reopen();
    oxlink_versions v;
    // The fault is configured but not yet active: it waits for the first JTAG request after an
    // open.
    EXPECT_EQ(listing(0, 0, v), KU_OK);
    oxlink_jtag r = valid(4);
    ASSERT_EQ(call(r), KU_OK);
    EXPECT_EQ(listing(0, 0, v), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(listing(0, 2, v), KU_ERROR_DRIVER_RESOURCES);
    reopen();
    // The setting is still there, but a new open starts without a JTAG request, so the listing
    // works again and shows that the image was stored before.
    EXPECT_EQ(listing(0, 2, v), KU_OK);
    EXPECT_EQ(v.version, 0x01020616u);
}

TEST_F(OpenedOspreyx, FailsTheFlashInformationWithTheChosenStatus)
{
    sim.set("belmar", 0, "flash_info_status", "90");
    reopen();
    oxlink_debug d = debug(OXLINK_DEBUG_FLASH_INFO, 0);
    // Status 90 from the setting comes back as the reply itself.
    EXPECT_EQ(call(d), KU_ERROR_UNKNOWNFLASH);
    // Other debug operations are the base board's.
    oxlink_debug clear = debug(OXLINK_DEBUG_OPTION_CLEAR, 0);
    EXPECT_EQ(call(clear), KU_OK);
}

struct BadSetting {
    const char *key;
    const char *value;
};

void PrintTo(const BadSetting &b, std::ostream *os) { *os << b.key << "=" << b.value; }

class OspreyxBadSetting : public OpenedOspreyx, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(OspreyxBadSetting, AnswersEveryRequestWithAHardwareCheckUntilFixed)
{
    sim.set("belmar", 0, GetParam().key, GetParam().value);
    // Capturing has to begin before reopen(), because the message is written while the node opens.
    zor::test::StreamCapture err(stderr);
    reopen();
    // The message must name the node's directory, which tells the user whose settings are wrong.
    EXPECT_NE(err.take().find(std::string("zorsim: ") + sim.node_dir("belmar", 0)), std::string::npos);
    uint32_t result = 0;
    // The open itself went through; the bad setting shows up as a hardware check status on each
    // kind of request tried here.
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, result), KU_ERROR_DRIVER_HWCHECK);
    oxlink_versions v;
    EXPECT_EQ(listing(0, 0, v), KU_ERROR_DRIVER_HWCHECK);
    oxlink_jtag r = valid(4);
    EXPECT_EQ(call(r), KU_ERROR_DRIVER_HWCHECK);
    oxlink_debug d = debug(OXLINK_DEBUG_FLASH_INFO, 0);
    EXPECT_EQ(call(d), KU_ERROR_DRIVER_HWCHECK);
    EXPECT_TRUE(all_blank());

    sim.unset("belmar", 0, GetParam().key);
    // Needed for the two devtype cases, where the unset above also removed the fixture's value.
    // For the other keys it writes the same value again.
    sim.set("belmar", 0, "devtype", "24");
    reopen();
    EXPECT_EQ(query(KU_QUERY_DEVTYPE, result), KU_OK);
    EXPECT_EQ(result, 24u);
}

// Types 21 and 28 lie just outside the range 22 to 27 that the command test uses, and flash 6 is
// one past the last flash. Cases are named by index because the keys contain dots, which test
// names do not allow.
INSTANTIATE_TEST_SUITE_P(Keys, OspreyxBadSetting,
                         ::testing::Values(BadSetting{"devtype", "28"}, BadSetting{"devtype", "21"},
                                           BadSetting{"jtag_status", "x"}, BadSetting{"jtag_chip", "2"},
                                           BadSetting{"flash3.no_stick", "2"},
                                           BadSetting{"flash6.no_stick", "1"},
                                           BadSetting{"versions_status", "0x10000"}),
                         [](const auto &p) { return "case" + std::to_string(p.index); });

} // namespace
} // namespace zorsim::ospreyx::testing
