// Opening and closing boards on simulated nodes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sim_board.h"

namespace vizovi_test {
namespace {

// One simulated device node. A nonzero open_errno keeps the node present but makes opening it fail
// with that errno, which is different from a node that does not exist.
struct Node {
    const char *family;
    int number;
    int open_errno; // 0: the node opens
};

// One node search: the nodes that exist, the open string and the outcome. The device stays null in
// failing rows, where it is not compared. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct SearchCase {
    const char *name;
    std::vector<Node> nodes;
    const char *setup;
    int status;
    const char *device; // the node opened, when the open succeeds
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }

// The card number counts existing nodes across the families in a fixed order, whatever order they
// were added in: hazel is added before cedar, yet card 1 is hazel0. A node that cannot be opened
// still takes up an index, so with belmar0 busy card 1 is still belmar1. Its errno matters only
// when it is the node asked for. A maple node is found when it stands alone, but is not counted
// after a birch node.
const SearchCase search_cases[] = {
    {"SecondNodeOfAFamily", {{"belmar", 0, 0}, {"belmar", 1, 0}}, "PCI,card:1", KU_OK, "/dev/belmar1"},
    {"MissingCard", {{"belmar", 0, 0}}, "PCI,card:1", KU_ERROR_DEVICENOTFOUND, nullptr},
    {"NoNodeAtAll", {}, "PCI,card:0", KU_ERROR_DEVICENOTFOUND, nullptr},
    {"BusyNodeIsCounted", {{"belmar", 0, EBUSY}, {"belmar", 1, 0}}, "PCI,card:1", KU_OK, "/dev/belmar1"},
    {"BusyWantedNode", {{"belmar", 0, EBUSY}, {"belmar", 1, 0}}, "PCI,card:0", KU_ERROR_DEVICEINUSE, nullptr},
    {"DeniedWantedNode", {{"belmar", 0, EACCES}}, "PCI,card:0", KU_ERROR_USERNOTALLOWED, nullptr},
    {"NotPermittedWantedNode", {{"belmar", 0, EPERM}}, "PCI,card:0", KU_ERROR_USERNOTALLOWED, nullptr},
    {"DeniedNodeIsCounted", {{"belmar", 0, EACCES}, {"belmar", 1, 0}}, "PCI,card:1", KU_OK, "/dev/belmar1"},
    {"OtherErrnoIsInUse", {{"belmar", 0, EIO}}, "PCI,card:0", KU_ERROR_DEVICEINUSE, nullptr},
    {"FirstFamilyFirst", {{"belmar", 0, 0}, {"kstl", 0, 0}}, "PCI,card:0", KU_OK, "/dev/belmar0"},
    {"IndexesRunAcrossFamilies", {{"belmar", 0, 0}, {"kstl", 0, 0}}, "PCI,card:1", KU_OK, "/dev/kstl0"},
    {"BusyNodeCountsAcrossFamilies",
     {{"belmar", 0, 0}, {"belmar", 1, EBUSY}, {"alder", 0, 0}},
     "PCI,card:2",
     KU_OK,
     "/dev/alder0"},
    {"FamiliesInTheirOrder", {{"hazel", 0, 0}, {"cedar", 0, 0}}, "PCI,card:1", KU_OK, "/dev/hazel0"},
    {"MapleWhenNothingElse", {{"maple", 0, 0}}, "PCI,card:0", KU_OK, "/dev/maple0"},
    {"MapleNotAfterOtherNodes",
     {{"birch", 0, 0}, {"maple", 0, 0}},
     "PCI,card:1",
     KU_ERROR_DEVICENOTFOUND,
     nullptr},
    {"RowanThenRowanx", {{"rowan", 0, 0}, {"rowanx", 0, 0}}, "RED,card:1", KU_OK, "/dev/rowanx0"},
    {"RedIgnoresPciNodes", {{"belmar", 0, 0}}, "RED", KU_ERROR_DEVICENOTFOUND, nullptr},
    {"RawNode", {{"ospreyraw", 0, 0}}, "RAW", KU_OK, "/dev/ospreyraw0"},
    {"NoCardMinusOne", {{"belmar", 0, 0}}, "PCI,card:-1", KU_ERROR_DEVICENOTFOUND, nullptr},
    {"BlankEndsTheString", {{"belmar", 0, 0}, {"belmar", 1, 0}}, "PCI card:1", KU_OK, "/dev/belmar0"},
    {"QuotedValueWithComma",
     {{"belmar", 0, 0}, {"belmar", 1, 0}, {"belmar", 2, 0}},
     "PCI,desc=\"a,b\",card:2",
     KU_OK,
     "/dev/belmar2"},
};

// SimBoards is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class NodeSearch : public SimBoards, public testing::WithParamInterface<SearchCase> {};

TEST_P(NodeSearch, OpensTheCardAtItsIndexAcrossFamilies)
{
    const SearchCase &c = GetParam();
    // The busy switch decides whether the errno is used at all; a node that opens gets EBUSY
    // merely to have a valid number in the setting.
    for (const Node &n : c.nodes)
        sim_.add_node(n.family, n.number,
                      {{"busy", n.open_errno != 0 ? "1" : "0"},
                       {"busy.errno", std::to_string(n.open_errno != 0 ? n.open_errno : EBUSY)}});
    // The handle starts as a non-null dummy, so a failed open has to write null itself to pass.
    ku_handle *ku = reinterpret_cast<ku_handle *>(1);
    ASSERT_EQ(ku_openex(&ku, c.setup, updater_program, 0, 0, 0), c.status);
    if (c.status != KU_OK) {
        EXPECT_EQ(ku, nullptr);
        return;
    }
    ASSERT_NE(ku, nullptr);
    // The device name lives in the handle, so it is compared before the close.
    EXPECT_STREQ(ku_internal(ku)->vizovi.devicename, c.device);
    EXPECT_EQ(ku_close(ku), KU_OK);
}

// The case name replaces the default index in the test name, which keeps a test's name stable when
// rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Cases, NodeSearch, testing::ValuesIn(search_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// Two failures that come after the node itself has opened: node 0 answers the open request with an
// error, and node 1 reports a driver version that program 1 does not accept. Both paths must close
// the node and drop its mappings.
TEST_F(SimBoards, FailedOpensLeaveNoNodeOpen)
{
    sim_.add_node("belmar", 0, {{"openstatus", "79"}});
    sim_.add_node("belmar", 1, {{"driverversion", "0x00050100"}});
    for (const char *setup : {"PCI,card:0", "PCI,card:1"}) {
        ku_handle *ku = reinterpret_cast<ku_handle *>(1);
        EXPECT_NE(ku_openex(&ku, setup, 1, 0, 0, 0), KU_OK);
        EXPECT_EQ(ku, nullptr);
    }
    for (int n : {0, 1}) {
        const zorsim::NodeStats s = sim_.stats("belmar", n);
        // Without this check the balance below would also hold for a node that was never opened,
        // as 0 equals 0.
        EXPECT_GT(s.opens, 0u);
        EXPECT_EQ(s.opens, s.closes) << "node " << n;
        EXPECT_EQ(s.mappings, 0u) << "node " << n;
    }
}

TEST_F(SimBoards, OpenRequestErrorIsTheDriversStatus)
{
    sim_.add_node("belmar", 0, {{"openstatus", "79"}});
    ku_handle *ku = nullptr;
    EXPECT_EQ(ku_openex(&ku, "PCI", updater_program, 0, 0, 0), KU_ERROR_DRIVER_RESOURCES);
}

// Status 3 to the open request is not an error for the caller, unlike status 79 in the test above.
// The handle then carries the idle magic, and the query shows that ordinary requests still work
// with it.
TEST_F(SimBoards, OpensWithADriverThatHasNoOpenRequest)
{
    sim_.add_node("belmar", 0, {{"openstatus", "3"}});
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI", updater_program, 0, 0, 0), KU_OK);
    EXPECT_EQ(ku_internal(ku)->vizovi.drivermagic, OXLINK_IDLE_MAGIC);
    oxlink_query rec = query_record(KU_QUERY_DRIVERVERSION);
    EXPECT_EQ(ox_driver_call(ku, OXLINK_REQ_QUERY, &rec), KU_OK);
    EXPECT_EQ(ku_close(ku), KU_OK);
}

TEST_F(SimBoards, KeepsTheOpenReplyInTheHandle)
{
    // These values differ from what an unfilled handle would hold, so each comparison below shows
    // that the reply was really copied.
    sim_.add_node("belmar", 0, {{"serial", "4711"}, {"cardtype", "28"}, {"trace", "5"}, {"openstatus", "0"}});
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI,channel:2", updater_program, 0, 0, 0), KU_OK);
    const ku_handle_state *h = ku_internal(ku);
    EXPECT_EQ(h->vizovi.serialnumber, 4711);
    EXPECT_EQ(h->vizovi.cardtype, 28);
    EXPECT_EQ(h->trace, 5);
    EXPECT_EQ(h->vizovi.driverversion, 0x00050000);
    EXPECT_NE(h->vizovi.drivermagic, 0);
    EXPECT_EQ(h->vizovi.channelid, 3) << "channel 2 is sent as 3";
    EXPECT_EQ(h->vizovi.cardindex, 0);
    EXPECT_EQ(h->id, 0);
    EXPECT_EQ(ku->magic, KU_HANDLE_MAGIC);
    // The remaining public words of the handle stay zero after an open; only the magic is filled
    // in.
    for (int32_t w : {ku->size, ku->version, ku->vgui, ku->larkvideo, ku->debug})
        EXPECT_EQ(w, 0);
    EXPECT_EQ(ku_close(ku), KU_OK);
}

TEST_F(SimBoards, SendsChannelAndOpenTypeOfTheString)
{
    sim_.add_node("belmar", 0);
    struct Sent {
        const char *setup;
        int opentype;
        uint32_t channelid;
        uint32_t opentype_sent;
    };
    // A channel is sent as its number plus one, which leaves 0 to mean that the string names none:
    // channel:0 goes out as 1 and plain PCI as 0. A type in the string replaces the caller's open
    // type, so 3 with type:capture sends 0x10000 and not a mix of both. Without a type the
    // caller's 0x20000 passes through as it is.
    const Sent cases[] = {
        {"PCI,channel:0", 0, 1, 0},          {"PCI", 0, 0, 0},
        {"PCI,type:capture", 3, 0, 0x10000}, {"PCI,type:noio", 0, 0, 0xA0000000},
        {"PCI", 0x20000, 0, 0x20000},
    };
    for (const Sent &c : cases) {
        ku_handle *ku = nullptr;
        ASSERT_EQ(ku_openex(&ku, c.setup, updater_program, c.opentype, 0, 0), KU_OK) << c.setup;
        // The open record is kept in the handle, so what was sent can be read back for as long as
        // the handle is open.
        const auto *open = reinterpret_cast<const oxlink_open *>(ku_internal(ku)->vizovi.openirp);
        EXPECT_EQ(open->channelid, c.channelid) << c.setup;
        EXPECT_EQ(open->opentype, c.opentype_sent) << c.setup;
        EXPECT_EQ(open->openprogram, static_cast<uint32_t>(updater_program));
        EXPECT_EQ(open->base.cmd_size, sizeof(oxlink_open));
        EXPECT_EQ(static_cast<uint32_t>(ku_internal(ku)->vizovi.channelid), c.channelid)
            << "as the driver answered";
        EXPECT_EQ(ku_close(ku), KU_OK);
    }
    // Each open sends exactly one open request; the count adds up over the loop because the node
    // stays the same.
    EXPECT_EQ(sim_.stats("belmar", 0).code(OXLINK_REQ_OPEN), std::size(cases));
}

// A program number, the driver version it meets and the status of the open. The setup decides
// whether a PCI or a RED node is used, which matters because some programs skip the version check
// on RED only.
struct ProgramCase {
    const char *setup;
    int program;
    const char *driverversion;
    int status;
};

TEST_F(SimBoards, AcceptsProgramNumbersAndChecksTheDriverVersion)
{
    // The accepted version is 0x00050000. A difference in the top byte is ignored, while
    // 0x00050100 and 0x00060000 are refused. Programs 13, 14 and 15 open despite a differing
    // version on PCI, and 8 and 11 do so on RED, where 12 is still checked. Program numbers 0, 5
    // and 16 are refused, but a number with bit 24 set is not held to that list, so 99 from the
    // string and -1 from the caller both open.
    const ProgramCase cases[] = {
        {"PCI", 1, "0x00050000", KU_OK},
        {"PCI", 1, "0x07050000", KU_OK}, // fix and patch do not count
        {"PCI", 1, "0x00050100", KU_ERROR_DRIVER_MISMATCH},
        {"PCI", 1, "0x00060000", KU_ERROR_DRIVER_MISMATCH},
        {"PCI", 14, "0x00050100", KU_OK},
        {"PCI", 13, "0x00040000", KU_OK},
        {"PCI", 15, "0x00040000", KU_OK},
        {"PCI", 8, "0x00050100", KU_ERROR_DRIVER_MISMATCH},
        {"RED", 8, "0x00050100", KU_OK},
        {"RED", 11, "0x00050100", KU_OK},
        {"RED", 12, "0x00050100", KU_ERROR_DRIVER_MISMATCH},
        // A number from the string carries bit 24 and is always checked.
        {"PCI,openprogram:14", 1, "0x00050100", KU_ERROR_DRIVER_MISMATCH},
        {"PCI,openprogram:99", 1, "0x00050000", KU_OK},
        {"PCI", 0, "0x00050000", KU_ERROR_PARAMETER},
        {"PCI", 5, "0x00050000", KU_ERROR_PARAMETER},
        {"PCI", 16, "0x00050000", KU_ERROR_PARAMETER},
        {"PCI", -1, "0x00050000", KU_OK}, // bit 24 set
    };
    sim_.add_node("belmar", 0);
    sim_.add_node("rowan", 0);
    for (const ProgramCase &c : cases) {
        const char *family = c.setup[0] == 'R' ? "rowan" : "belmar";
        // The version is changed while the node is closed, so the next open reads the new one.
        sim_.set(family, 0, "driverversion", c.driverversion);
        ku_handle *ku = reinterpret_cast<ku_handle *>(1);
        EXPECT_EQ(ku_openex(&ku, c.setup, c.program, 0, 0, 0), c.status)
            << c.setup << " program " << c.program << " driver " << c.driverversion;
        if (c.status == KU_OK) {
            EXPECT_EQ(ku_close(ku), KU_OK);
        } else {
            EXPECT_EQ(ku, nullptr);
        }
    }
    // The refused versions above must not leave a node open in either family.
    for (const char *family : {"belmar", "rowan"}) {
        const zorsim::NodeStats s = sim_.stats(family, 0);
        EXPECT_EQ(s.opens, s.closes) << family;
    }
}

// The arguments and the string are judged before any node is touched, so the open count at the end
// is still zero. USB is a valid device name that fails later than the grammar, with a status of
// its own.
TEST_F(SimBoards, RefusesBadArgumentsAndStrings)
{
    sim_.add_node("belmar", 0);
    EXPECT_EQ(ku_openex(nullptr, "PCI", 1, 0, 0, 0), KU_ERROR_PARAMETER);
    const std::pair<const char *, int> cases[] = {
        {"USB", KU_ERROR_NOTIMPLEMENTED},
        {"PCI,type:bogus", KU_ERROR_KUOPENSTRING},
        {"PCI,foo=1", KU_ERROR_KUOPENSTRING},
        {"XYZ", KU_ERROR_KUOPENSTRING},
        {"PCI,desc=0123456789012345678901234567890123456789012345678901234567890123", KU_ERROR_KUOPENSTRING},
    };
    for (const auto &[setup, status] : cases) {
        ku_handle *ku = reinterpret_cast<ku_handle *>(1);
        EXPECT_EQ(ku_openex(&ku, setup, 1, 0, 0, 0), status) << setup;
        EXPECT_EQ(ku, nullptr) << setup;
    }
    EXPECT_EQ(sim_.stats("belmar", 0).opens, 0u);
}

// The short form has no status to return, so a version mismatch and a missing card look the same
// to the caller: both give null.
TEST_F(SimBoards, OpenGivesAHandleOrNull)
{
    sim_.add_node("belmar", 0);
    sim_.add_node("belmar", 1, {{"driverversion", "0x00050100"}});
    ku_handle *ku = ku_open("PCI,card:0");
    ASSERT_NE(ku, nullptr);
    EXPECT_EQ(ku_close(ku), KU_OK);
    EXPECT_EQ(ku_open("PCI,card:1"), nullptr) << "program 1 checks the driver version";
    EXPECT_EQ(ku_open("PCI,card:2"), nullptr);
    const zorsim::NodeStats s = sim_.stats("belmar", 1);
    EXPECT_EQ(s.opens, s.closes);
}

TEST(Close, RefusesNullHandle)
{
    EXPECT_EQ(ku_close(nullptr), KU_ERROR_KUNULL);
    // A zeroed handle is not null but lacks the magic, so it gets a different error from the null
    // pointer above.
    ku_handle dead{};
    EXPECT_EQ(ku_close(&dead), KU_ERROR_KUMAGIC);
    // No result is compared here; the check is that the call with a null handle returns.
    zorlib_setup(nullptr, 28);
}

TEST_F(SimBoards, CloseReleasesNodeAndMappings)
{
    sim_.add_node("belmar", 0);
    ku_handle *ku = nullptr;
    ASSERT_EQ(ku_openex(&ku, "PCI", updater_program, 0x10, 0, 0), KU_OK);
    // There must be mappings while the handle is open, or the zero after the close would prove
    // nothing.
    EXPECT_GT(sim_.stats("belmar", 0).mappings, 0u);
    EXPECT_EQ(ku_close(ku), KU_OK);
    const zorsim::NodeStats s = sim_.stats("belmar", 0);
    EXPECT_EQ(s.mappings, 0u);
    EXPECT_EQ(s.opens, s.closes);
}

// Saves and restores the variables an open consults.
class OpenStringFromEnvironment : public SimBoards {
protected:
    // The position in this list is also the index into saved_, so the two must have the same
    // length.
    static constexpr const char *names[] = {"KXOPEN", "OXLINK", "KUMO_CMD"};
    void SetUp() override
    {
        for (size_t i = 0; i < std::size(names); ++i) {
            const char *v = std::getenv(names[i]);
            // The value is copied because the pointer from getenv may not outlive the unsetenv
            // that follows. The optional keeps an unset variable apart from an empty one, a
            // difference the open itself makes too.
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(names[i]);
        }
        sim_.add_node("belmar", 0);
        sim_.add_node("belmar", 1);
        sim_.add_node("ospreyraw", 0);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(names); ++i) {
            // A variable that was missing is removed again rather than set to an empty string,
            // which would count as a value.
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }
    // The node an open with this setup reaches, or its status.
    std::string opened(const char *setup)
    {
        ku_handle *ku = nullptr;
        int st = ku_openex(&ku, setup, updater_program, 0, 0, 0);
        if (st != KU_OK)
            return "status " + std::to_string(st);
        // The name is copied into a string because the handle that holds it is closed on the next
        // line.
        std::string name = ku_internal(ku)->vizovi.devicename;
        ku_close(ku);
        return name;
    }
    std::optional<std::string> saved_[3];
};

TEST_F(OpenStringFromEnvironment, OpensCardZeroOfPciWithoutAnyString)
{
    EXPECT_EQ(opened(nullptr), "/dev/belmar0");
    EXPECT_EQ(opened(""), "/dev/belmar0");
}

TEST_F(OpenStringFromEnvironment, TakesKxopenForAnEmptySetup)
{
    setenv("KXOPEN", "RAW", 1);
    EXPECT_EQ(opened(""), "/dev/ospreyraw0");
    EXPECT_EQ(opened("PCI,card:1"), "/dev/belmar1");
    // An empty KXOPEN is still taken as the string, and an empty string does not parse. An empty
    // setup argument, in contrast, just moves the search on to the variables.
    setenv("KXOPEN", "", 1);
    EXPECT_EQ(opened(""), "status " + std::to_string(KU_ERROR_KUOPENSTRING));
}

TEST_F(OpenStringFromEnvironment, TakesOxlinkWhenKxopenIsMissing)
{
    setenv("OXLINK", "PCI,card:1", 1);
    EXPECT_EQ(opened(nullptr), "/dev/belmar1");
}

TEST_F(OpenStringFromEnvironment, TakesKumoCmdOnlyForThisTransport)
{
    // A value for another transport is passed over, so the open falls back to card 0 of PCI as if
    // no variable were set.
    setenv("KUMO_CMD", "SCSI:0", 1);
    EXPECT_EQ(opened(""), "/dev/belmar0");
    setenv("KUMO_CMD", "PCI,card:1", 1);
    EXPECT_EQ(opened(""), "/dev/belmar1");
}

} // namespace
} // namespace vizovi_test
