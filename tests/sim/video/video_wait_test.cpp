// Requests that wait for board time: frame waits of the video side, a
// wait that lets other requests of the node run, posted requests that the
// board completes at a time of its choosing.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/mman.h>
#include <thread>

#include "timed_board.h"
#include "video_test_support.h"

namespace zorsim::test {
namespace {

using namespace std::chrono_literals;

TEST_F(VideoNode, FrameAndFieldWaitsEndAtTheNextBoundaryInVirtualTime)
{
    start({{"videomode", "PAL"}}); // frames of 40 ms, fields of 20 ms
    struct Step {
        uint32_t command;
        uint64_t tick;
        uint64_t clock_us;
    };
    constexpr Step steps[] = {{6, 1, 40000}, {5, 2, 80000}, {7, 2, 100000}, {7, 3, 120000}, {0, 3, 120000}};
    for (const Step &s : steps) {
        auto t = request<video::TickRecord>(video::req_tick);
        t.command = s.command;
        ASSERT_EQ(call(t), KU_OK);
        EXPECT_EQ(t.tick_low, s.tick) << "command " << s.command;
        EXPECT_EQ(uint64_t{t.clock_high} << 32 | t.clock_low, s.clock_us) << "command " << s.command;
        EXPECT_EQ(t.displayframe, s.tick % 1000);
    }
    auto bad = request<video::TickRecord>(video::req_tick);
    bad.command = 4;
    EXPECT_EQ(call(bad), KU_ERROR_PARAMETER);
}

// Each wait ends at a later frame; three of them span at least two whole
// frames of 40 ms in real time (load only makes it longer).
TEST_F(VideoNode, FrameWaitsTakeRealTimeOnARealTimeBoard)
{
    start({{"videomode", "PAL"}, {"realtime", "1"}});
    auto wait = [&] {
        auto t = request<video::TickRecord>(video::req_tick);
        t.command = 6;
        EXPECT_EQ(call(t), KU_OK);
        return t.tick_low;
    };
    auto started = std::chrono::steady_clock::now();
    uint32_t first = wait();
    uint32_t second = wait();
    uint32_t third = wait();
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 80ms);
}

// A second descriptor of the node, opened.
struct SecondOpen {
    Fd fd;
    uint32_t magic = 0;
    explicit SecondOpen(const std::string &path) : fd(open_node(path))
    {
        auto open = make_record<oxlink_open>(OXLINK_REQ_OPEN);
        EXPECT_EQ(send(fd.get(), &open), 0);
        magic = open.drivermagic;
    }
};

TEST_F(OpenedNode, AWaitingRequestLetsOtherRequestsRunAndEndsAtClose)
{
    fd.reset();
    // Ten seconds of real board time: only the close can end the wait in time.
    sim.install_board("belmar", 0,
                      std::make_unique<TimedBoard>(sim.node_dir("belmar", 0), true, 10'000'000'000, 0));
    reopen();
    std::atomic<int32_t> status{1};
    auto tick = request<video::TickRecord>(video::req_tick);
    tick.command = 6;
    auto started = std::chrono::steady_clock::now();
    const int waiting_fd = fd.get();
    std::thread waiter([&tick, &status, waiting_fd] {
        send(waiting_fd, &tick);
        status.store(static_cast<int32_t>(tick.base.cmd_reply));
    });
    std::this_thread::sleep_for(20ms);
    SecondOpen other("/dev/belmar0");
    auto query = make_record<oxlink_query>(OXLINK_REQ_QUERY);
    query.base.cmd_magic = other.magic;
    query.query = KU_QUERY_SERIALNUMBER;
    ASSERT_EQ(send(other.fd.get(), &query), 0);
    EXPECT_EQ(query.base.cmd_reply, static_cast<uint32_t>(KU_OK));
    EXPECT_EQ(status.load(), 1); // still waiting
    fd.reset();
    waiter.join();
    EXPECT_EQ(status.load(), KU_ERROR_CANCELED);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

class TimedPost : public OpenedNode {
protected:
    void SetUp() override
    {
        OpenedNode::SetUp();
        fd.reset();
        auto owned = std::make_unique<TimedBoard>(sim.node_dir("belmar", 0), false, 0, 40'000'000);
        board = owned.get();
        sim.install_board("belmar", 0, std::move(owned));
        reopen();
    }

    template <class F>
    void on_board(F f)
    {
        sim.with_board("belmar", 0, [&](Board &b) { f(b); });
    }

    TimedBoard *board = nullptr;
};

TEST_F(TimedPost, CompletesAtTheBoardsTimeWithoutRealWaiting)
{
    struct Dma {
        oxlink_base base;
        uint32_t words[16];
    };
    static_assert(sizeof(Dma) == 80);
    auto dma = request<Dma>(video::req_dma);
    ASSERT_EQ(call(dma), KU_ACTIVE);
    const uint32_t id = dma.base.cmd_magic;
    EXPECT_EQ(dma.words[(TimedBoard::mark_offset - 16) / 4], 0u) << "the caller's record stays as posted";
    uint64_t due = board->due_ns;

    std::byte status_record[256] = {};
    auto completion = [&](uint32_t code) {
        store_u32(status_record, 0, 256);
        store_u32(status_record, 4, magic);
        store_u32(status_record, 8, code);
        store_u32(status_record, 12, id);
        EXPECT_EQ(send(fd.get(), status_record), 0);
        return static_cast<int32_t>(load_u32(status_record, 12));
    };
    EXPECT_EQ(completion(OXLINK_REQ_STATUS), KU_ACTIVE);

    errno = 0;
    EXPECT_EQ(wait_for(fd.get(), id, 10), -1);
    EXPECT_EQ(errno, EAGAIN);
    on_board([&](Board &b) { EXPECT_EQ(b.now_ns(), due - 30'000'000); }); // the timeout's 10 ms passed
    EXPECT_EQ(wait_for(fd.get(), id, -1), 8);
    on_board([&](Board &b) { EXPECT_EQ(b.now_ns(), due); });

    EXPECT_EQ(completion(OXLINK_REQ_STATUS), KU_OK);
    EXPECT_EQ(completion(OXLINK_REQ_FETCH), KU_OK);
    std::memcpy(&dma.words, status_record + 16, sizeof dma.words);
    EXPECT_EQ(dma.words[(TimedBoard::mark_offset - 16) / 4], TimedBoard::mark);
}

TEST_F(TimedPost, BoardWritesReachTheMappedVdcpMemory)
{
    struct Dma {
        oxlink_base base;
        uint32_t words[16];
    };
    auto dma = request<Dma>(video::req_dma);
    ASSERT_EQ(call(dma), KU_ACTIVE);
    void *vdcp = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0x40000000);
    ASSERT_NE(vdcp, MAP_FAILED);
    EXPECT_EQ(std::memcmp(vdcp, "VDCP", 4), 0);
    munmap(vdcp, 0x10000);
}

} // namespace
} // namespace zorsim::test
