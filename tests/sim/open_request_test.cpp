// Opening simulated nodes and the open request.
#include <cerrno>
#include <set>

#include "sim_test_support.h"

namespace zorsim::test {
namespace {

using zorsim::testing::SimDir;

// Follows a simulated node from opening its device path to the open request and the requests after
// it. A normal open request stays pending and hands out a driver magic, which later requests on
// that descriptor must carry. The fixture supplies one such opened descriptor; tests open a second
// one on the same node when a changed openstatus must not disturb the first. The remaining cases
// work on the node paths themselves: lookup, errno values, descriptor numbers and open and close
// counts.
TEST_F(OpenedNode, OpenRequestStaysPendingWithItsIdAndFillsTheReply)
{
    EXPECT_NE(open_record.base.cmd_magic, 0u);
    EXPECT_NE(open_record.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    EXPECT_NE(magic, 0u);
    EXPECT_NE(magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    EXPECT_EQ(open_record.driverversion, 0x00050000u);
    EXPECT_EQ(open_record.serialnumber, 4711u);
    EXPECT_EQ(open_record.cardtype, 9u);
    EXPECT_EQ(open_record.cardindex, 0u);
    // The open request never completes while the node is open.
    EXPECT_EQ(wait_for(fd.get(), open_record.base.cmd_magic, 0), -1);
    // EAGAIN tells "not finished yet" apart from a wait that failed for another reason.
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(OpenedNode, GivesEveryOpenItsOwnMagic)
{
    // Starts with the magic from the fixture's own open, so eight reopens must bring the set to
    // nine different values.
    std::set<uint32_t> magics{magic};
    for (int i = 0; i < 8; ++i) {
        reopen();
        magics.insert(magic);
    }
    EXPECT_EQ(magics.size(), 9u);
}

TEST_F(OpenedNode, RequestsCarryingTheDriverMagicAreAnswered)
{
    // A record from request<>() is accepted as it stands, whereas one from make_record() has to be
    // given the magic by hand.
    auto query = request<oxlink_query>(OXLINK_REQ_QUERY);
    query.query = KU_QUERY_SERIALNUMBER;
    EXPECT_EQ(call(query), KU_OK);
    EXPECT_EQ(query.result, 4711u);
}

TEST_F(OpenedNode, RefusesASecondOpenRequestOnTheSameDescriptor)
{
    auto again = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    EXPECT_EQ(call(again), KU_ERROR_ALREADY_OPENED);
    // The refused request must not hand out a second magic; the field stays 0.
    EXPECT_EQ(again.drivermagic, 0u);
}

TEST_F(OpenedNode, EchoesTheCardIndexAndChannelAsked)
{
    // The fixture's descriptor is still open, so this also shows that a node can be open twice at
    // once.
    Fd second(open_node("/dev/belmar0"));
    auto record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    // The node is number 0, yet 3 is accepted: the index is echoed, not compared with the node.
    record.cardindex = 3;
    record.channelid = 2;
    ASSERT_EQ(send(second.get(), &record), 0);
    // KU_ACTIVE marks the request as pending. The reply field is unsigned, and the cast brings it
    // back to the signed status type.
    EXPECT_EQ(static_cast<int32_t>(record.base.cmd_reply), KU_ACTIVE);
    EXPECT_EQ(record.cardindex, 3u);
    EXPECT_EQ(record.channelid, 2u);
    EXPECT_NE(record.drivermagic, magic);
}

TEST_F(OpenedNode, ReadsBoardConfAgainAtEachOpen)
{
    sim.set("belmar", 0, "serial", "99");
    sim.set("belmar", 0, "driverversion", "0x00050100");
    sim.set("belmar", 0, "trace", "0x11");
    reopen();
    EXPECT_EQ(open_record.serialnumber, 99u);
    EXPECT_EQ(open_record.driverversion, 0x00050100u);
    EXPECT_EQ(open_record.zoroemtrace, 0x11u);
}

TEST_F(OpenedNode, OpenStatusSettingAnswersThatStatusAndGivesNoMagic)
{
    // No reopen here: the setting applies to the second descriptor, opened next, while the
    // fixture's stays as it was.
    sim.set("belmar", 0, "openstatus", "79");
    Fd second(open_node("/dev/belmar0"));
    auto record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    // A return of 0 says just that the record was delivered; the refusal is found in the record's
    // reply field.
    ASSERT_EQ(send(second.get(), &record), 0);
    EXPECT_EQ(static_cast<int32_t>(record.base.cmd_reply), KU_ERROR_DRIVER_RESOURCES);
    EXPECT_EQ(record.drivermagic, 0u);
    // The idle tag shows that the request is over, in contrast to a pending one, which keeps its
    // own id.
    EXPECT_EQ(record.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    // Nothing is accepted on that descriptor: there is no magic to carry.
    auto query = make_record<oxlink_query>(OXLINK_REQ_QUERY);
    ASSERT_EQ(send(second.get(), &query), 0);
    EXPECT_EQ(static_cast<int32_t>(query.base.cmd_reply), KU_ERROR_INTERNALMAGIC);
}

TEST_F(OpenedNode, OpenStatusZeroCompletesTheOpenRequestAtOnce)
{
    // Status 0 is KU_OK, which differs from having no openstatus: the request then finishes at
    // once instead of staying pending.
    sim.set("belmar", 0, "openstatus", "0");
    Fd second(open_node("/dev/belmar0"));
    auto record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    ASSERT_EQ(send(second.get(), &record), 0);
    EXPECT_EQ(static_cast<int32_t>(record.base.cmd_reply), KU_OK);
    EXPECT_EQ(record.base.cmd_magic, static_cast<uint32_t>(OXLINK_IDLE_MAGIC));
    EXPECT_NE(record.drivermagic, 0u);
    auto query = make_record<oxlink_query>(OXLINK_REQ_QUERY);
    // A finished open request still gives a usable magic, so the query carries it just as after a
    // pending one.
    query.base.cmd_magic = record.drivermagic;
    query.query = KU_QUERY_SERIALNUMBER;
    ASSERT_EQ(send(second.get(), &query), 0);
    EXPECT_EQ(static_cast<int32_t>(query.base.cmd_reply), KU_OK);
}

// Status 3: the driver has no open request; requests then carry the idle tag.
TEST_F(OpenedNode, WithoutOpenRequestAcceptsTheIdleTagAsMagic)
{
    sim.set("belmar", 0, "openstatus", "3");
    Fd second(open_node("/dev/belmar0"));
    auto record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
    ASSERT_EQ(send(second.get(), &record), 0);
    EXPECT_EQ(static_cast<int32_t>(record.base.cmd_reply), KU_ERROR_NOTIMPLEMENTED);
    auto query = make_record<oxlink_query>(OXLINK_REQ_QUERY);
    query.query = KU_QUERY_SERIALNUMBER;
    // Sent without setting cmd_magic, so the record goes out with the idle tag and must be
    // answered all the same.
    ASSERT_EQ(send(second.get(), &query), 0);
    EXPECT_EQ(static_cast<int32_t>(query.base.cmd_reply), KU_OK);
    EXPECT_EQ(query.result, 4711u);
    // The first descriptor still wants its own magic.
    auto other = make_record<oxlink_query>(OXLINK_REQ_QUERY);
    // The same kind of untagged record on the fixture's descriptor is refused, so the relaxed rule
    // belongs to one descriptor and not to the node.
    ASSERT_EQ(send(fd.get(), &other), 0);
    EXPECT_EQ(static_cast<int32_t>(other.base.cmd_reply), KU_ERROR_INTERNALMAGIC);
}

TEST(SimulatedNodes, AreFoundByFamilyAndNumberOfTheirBoardConf)
{
    SimDir sim;
    sim.add_node("kstl", 3);
    sim.add_node("rowanx", 0);
    sim.add_node("ospreyraw", 12);
    for (const char *path : {"/dev/kstl3", "/dev/rowanx0", "/dev/ospreyraw12"}) {
        Fd fd(open_node(path));
        EXPECT_GE(fd.get(), 0) << path << ": " << strerror(errno);
    }
    // Near misses: a wrong number, a family name cut short (rowan for rowanx), a number cut short
    // (1 for 12), a family that was not added, and a leading zero.
    for (const char *path : {"/dev/kstl0", "/dev/rowan0", "/dev/ospreyraw1", "/dev/belmar0", "/dev/kstl03"}) {
        // Cleared so that the value checked below must come from this open.
        errno = 0;
        Fd fd(open_node(path));
        EXPECT_EQ(fd.get(), -1) << path;
        EXPECT_EQ(errno, ENOENT) << path;
    }
}

TEST(SimulatedNodes, BusyNodeFailsWithEbusyAndCountsNoOpen)
{
    SimDir sim;
    sim.add_node("belmar", 0, {{"busy", "1"}});
    errno = 0;
    EXPECT_EQ(open_node("/dev/belmar0"), -1);
    EXPECT_EQ(errno, EBUSY);
    sim.set("belmar", 0, "busy", "0");
    Fd fd(open_node("/dev/belmar0"));
    EXPECT_GE(fd.get(), 0);
    // Two opens were tried, but the one refused with EBUSY must leave the count untouched.
    EXPECT_EQ(sim.stats("belmar", 0).opens, 1u);
}

TEST(SimulatedNodes, BadBoardConfFailsTheOpenWithEio)
{
    SimDir sim;
    sim.add_node("belmar", 0, {{"kind", "no-such-kind"}});
    errno = 0;
    EXPECT_EQ(open_node("/dev/belmar0"), -1);
    EXPECT_EQ(errno, EIO);
    // A second node, so that the bad kind of the first cannot be what fails this open.
    sim.add_node("belmar", 1, {{"streambuffer.size", "1000"}});
    errno = 0;
    EXPECT_EQ(open_node("/dev/belmar1"), -1);
    EXPECT_EQ(errno, EIO);
}

TEST(SimulatedNodes, DescriptorsAreRealNumbersThatNeverCollideWithFiles)
{
    SimDir sim;
    sim.add_node("belmar", 0);
    Fd node(open_node("/dev/belmar0"));
    // Both descriptors are held at the same time, so a shared number would show.
    Fd file(::open("/dev/null", O_RDONLY));
    ASSERT_GE(node.get(), 0);
    ASSERT_GE(file.get(), 0);
    EXPECT_NE(node.get(), file.get());
    // A close of the node releases its number like any descriptor.
    int number = node.get();
    node.reset();
    // POSIX gives out the lowest free number, so the file gets the node's old one only if the
    // close really released it.
    Fd next(::open("/dev/null", O_RDONLY));
    EXPECT_EQ(next.get(), number);
}

TEST(SimulatedNodes, ClosingEndsTheOpenStateAndCountsIt)
{
    SimDir sim;
    sim.add_node("belmar", 0);
    {
        // The inner block closes the descriptor at its end, before the statistics are read;
        // otherwise closes would still be 0.
        Fd fd(open_node("/dev/belmar0"));
        auto record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
        ASSERT_EQ(send(fd.get(), &record), 0);
    }
    NodeStats stats = sim.stats("belmar", 0);
    EXPECT_EQ(stats.opens, 1u);
    EXPECT_EQ(stats.closes, 1u);
    EXPECT_EQ(stats.code(OXLINK_REQ_OPEN), 1u);
}

} // namespace
} // namespace zorsim::test
