// DMA between host memory and the virtual board's frame memory: data that
// goes out comes back byte for byte and lands where the layout says, the
// records carry the transfer kind, and bad ranges or host addresses fail
// without changing board memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "video_board.h"

namespace {

using Bytes = std::vector<unsigned char>;
using zortest::VideoBoard;

// The same seed gives the same bytes on each run, so a failure can be repeated. The cast keeps the
// low 8 bits of each generated number.
Bytes random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (unsigned char &c : b)
        c = static_cast<unsigned char>(gen());
    return b;
}

char *chars(Bytes &b) { return reinterpret_cast<char *>(b.data()); }

// One transfer layout, with where its host bytes land on the board.
struct Layout {
    const char *name;
    size_t host_size;
    // Sends host → board (to_board 1) or back, between `host` and the board.
    std::function<int(ku_handle *, int to_board, char *host)> send;
    // Board offset of host byte i.
    std::function<int64_t(size_t i)> board_of; // -1: the byte is not moved
};

constexpr int base = 3 * 4096 + 17; // off page on purpose

std::vector<Layout> layouts()
{
    return {
        {"Plain", 300000,
         [](ku_handle *ku, int to_board, char *host) {
             return ku_memory_dma(ku, to_board, host, base, 300000, nullptr);
         },
         [](size_t i) { return static_cast<int64_t>(base + i); }},
        // 40 lines of 100 bytes, 10 bytes into lines 5 to 44 of lines 256 apart.
        {"Rectangle", 4000,
         [](ku_handle *ku, int to_board, char *host) {
             return ku_memory_dmarect(ku, to_board, host, 4000, base, 10, 5, 100, 40, 256, 0, nullptr);
         },
         [](size_t i) { return static_cast<int64_t>(base + (5 + i / 100) * 256 + 10 + i % 100); }},
        // 30 lines of 64 bytes: host lines 80 apart from byte 16, board lines 1000 apart.
        {"Lines", 16 + 29 * 80 + 64,
         [](ku_handle *ku, int to_board, char *host) {
             // The buffer size of 2400 is the 16 leading bytes, 29 steps of 80 and a last line of
             // 64, so the final line ends exactly at the end of the buffer.
             return ku_memory_dmaex(ku, to_board, host, 16 + 29 * 80 + 64, 16, 80, base, 1000, 64, 30, 0,
                                    nullptr);
         },
         [](size_t i) -> int64_t {
             if (i < 16 || (i - 16) % 80 >= 64)
                 return -1;
             return static_cast<int64_t>(base + (i - 16) / 80 * 1000 + (i - 16) % 80);
         }},
    };
}

class DmaLayouts : public VideoBoard, public ::testing::WithParamInterface<size_t> {};

TEST_P(DmaLayouts, RandomDataGoesWhereTheLayoutSaysAndComesBackByteForByte)
{
    open();
    // This has to be a copy, since the vector returned by layouts() is gone at the end of the
    // statement and a reference into it would dangle.
    const Layout layout = layouts()[GetParam()];
    Bytes out = random_bytes(layout.host_size, 7);
    ASSERT_EQ(layout.send(ku, 1, chars(out)), KU_OK);

    // The fill value marks the bytes that the transfer back must leave alone; they are checked
    // below where board_of gives -1.
    Bytes back(layout.host_size, 0xEE);
    ASSERT_EQ(layout.send(ku, 0, chars(back)), KU_OK);
    for (size_t i = 0; i < out.size(); ++i) {
        const int64_t at = layout.board_of(i);
        if (at < 0) {
            EXPECT_EQ(back[i], 0xEE) << "byte " << i << " is not part of the transfer";
            continue;
        }
        ASSERT_EQ(back[i], out[i]) << "byte " << i;
        // Board memory is checked too, because a round trip alone would also succeed if both
        // directions made the same address mistake. The fatal assertion stops at the first wrong
        // byte instead of reporting up to 300000 of them.
        ASSERT_EQ(board_bytes(static_cast<uint64_t>(at), 1)[0], out[i]) << "byte " << i << " on the board";
    }
}

// The range has to match the number of entries in layouts(): an added layout is not run until the
// end is raised, and a removed one would be indexed past the end. The names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(, DmaLayouts, ::testing::Range<size_t>(0, 3),
                         [](const auto &p) { return std::string(layouts()[p.param].name); });

TEST_F(VideoBoard, RecordsCarryTheDirectionAndTheTransferKind)
{
    open();
    Bytes buffer(64);
    struct Case {
        const char *name;
        std::function<int()> call;
        uint32_t bcard2host, flags, offseth;
    };
    // Plain transfers pick their kind by direction, 0x20000 to the board and 0x40000 to the host,
    // whereas dmarect uses 0x20000 even towards the host and dmax passes on the caller's value.
    // The flags tell the shapes apart: 0 plain, 1 rectangle, 2 lines.
    const Case cases[] = {
        {"to board", [&] { return ku_memory_dma(ku, 1, chars(buffer), 0, 64, nullptr); }, 0, 0, 0x20000},
        {"to host", [&] { return ku_memory_dma(ku, 0, chars(buffer), 0, 64, nullptr); }, 1, 0, 0x40000},
        {"given kind", [&] { return ku_memory_dmax(ku, 1, chars(buffer), 0x10000, 0, 64, nullptr); }, 0, 0,
         0x10000},
        {"rectangle to host",
         [&] { return ku_memory_dmarect(ku, 0, chars(buffer), 64, 0, 0, 0, 8, 8, 8, 0, nullptr); }, 1, 1,
         0x20000},
        {"lines to host",
         [&] { return ku_memory_dmaex(ku, 0, chars(buffer), 64, 0, 8, 0, 8, 8, 8, 0, nullptr); }, 1, 2,
         0x40000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), KU_OK) << c.name;
        const auto r = board->last<oxlink_dma>(OXLINK_REQ_DMA);
        EXPECT_EQ(r.base.cmd_size, 80u) << c.name;
        // The record has to carry the caller's own address, not that of an intermediate copy.
        EXPECT_EQ(r.addr, reinterpret_cast<uintptr_t>(buffer.data())) << c.name;
        EXPECT_EQ(r.size, 64u) << c.name;
        EXPECT_EQ(r.bcard2host, c.bcard2host) << c.name;
        EXPECT_EQ(r.flags, c.flags) << c.name;
        EXPECT_EQ(r.offseth, c.offseth) << c.name;
    }
    // This reads the record of the last call made, so the line transfer has to stay the last case
    // in the table.
    const auto lines = board->last<oxlink_dma>(OXLINK_REQ_DMA);
    EXPECT_EQ(lines.lineoffset, 0u);
    EXPECT_EQ(lines.xoffset, 8u);
    EXPECT_EQ(lines.yoffset, 8u);
    EXPECT_EQ(lines.xsize, 8u);
    EXPECT_EQ(lines.ysize, 8u);
}

TEST_F(VideoBoard, TransfersOutsideFrameMemoryOrTheBufferFailAndChangeNothing)
{
    open();
    const uint64_t end = memory_size();
    Bytes data = random_bytes(8192, 3);
    struct Case {
        const char *name;
        std::function<int()> call;
        int status;
    };
    // Each range fails by a checkable amount. The large rectangle needs 100 * 100 = 10000 bytes of
    // an 8192-byte buffer, and the host line runs from 8000 to 8256. The three board lines start
    // at 0, end / 2 and end, so only the third one leaves the memory.
    const Case cases[] = {
        {"past the end",
         [&] {
             return ku_memory_dmax(ku, 1, chars(data), int(end >> 32), int(uint32_t(end - 4096)), 8192,
                                   nullptr);
         },
         KU_ERROR_DRIVER_MEMORY},
        {"high word beyond", [&] { return ku_memory_dmax(ku, 1, chars(data), 0x7FFF, 0, 64, nullptr); },
         KU_ERROR_DRIVER_MEMORY},
        {"rectangle's last line past the end",
         [&] {
             return ku_memory_dmarect(ku, 1, chars(data), 8192, 0, 0, 0, 64, 2, int(end - 32), 0, nullptr);
         },
         KU_ERROR_DRIVER_MEMORY},
        {"rectangle larger than the buffer",
         [&] { return ku_memory_dmarect(ku, 1, chars(data), 8192, 0, 0, 0, 100, 100, 100, 0, nullptr); },
         KU_ERROR_MEM_BUFFERSIZE},
        {"host line past the buffer",
         [&] { return ku_memory_dmaex(ku, 1, chars(data), 8192, 8000, 64, 0, 64, 256, 2, 0, nullptr); },
         KU_ERROR_MEM_BUFFERSIZE},
        {"board lines past the end",
         [&] { return ku_memory_dmaex(ku, 1, chars(data), 8192, 0, 64, 0, int(end / 2), 64, 3, 0, nullptr); },
         KU_ERROR_DRIVER_MEMORY},
        {"no host buffer", [&] { return ku_memory_dma(ku, 1, nullptr, 0, 64, nullptr); }, KU_ERROR_TRANSFER},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.status) << c.name;
    // Several refused transfers have a first line that would fit at offset 0, so zeros here show
    // that the whole range was checked before anything was copied. The next line does the same for
    // the transfer that runs over the end.
    EXPECT_EQ(board_bytes(0, 64), Bytes(64, 0));
    EXPECT_EQ(board_bytes(end - 4096, 4096), Bytes(4096, 0));
}

// Two pages, the second unreadable and unwritable.
class GuardedPages {
public:
    GuardedPages()
    {
        // Protection works on whole pages, so the size is asked from the system instead of being
        // assumed to be 4096.
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = static_cast<char *>(p);
        // After this an access to the second page fails, so a transfer that runs across the
        // boundary breaks off at a known byte.
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedPages() { munmap(base_, 2 * page_); }
    // A copy would unmap the same pages a second time in its destructor.
    GuardedPages(const GuardedPages &) = delete;
    GuardedPages &operator=(const GuardedPages &) = delete;
    char *data() { return base_; }
    size_t page() const { return page_; }

private:
    char *base_;
    size_t page_;
};

TEST_F(VideoBoard, AnUnreadableHostBufferFailsBeforeAByteOfBoardMemoryChanges)
{
    open();
    GuardedPages guarded;
    // Only the first page can be filled; writing into the second would crash the test itself.
    std::memset(guarded.data(), 0x5A, guarded.page());
    const int size = static_cast<int>(2 * guarded.page());
    EXPECT_EQ(ku_memory_dma(ku, 1, guarded.data(), 0, size, nullptr), KU_ERROR_TRANSFER);
    // The first page was readable and holds 0x5A, so zeros on the board mean the bad second page
    // was noticed before any copying began.
    EXPECT_EQ(board_bytes(0, guarded.page()), Bytes(guarded.page(), 0));
    // Two lines of 16 bytes, one host page apart: the first is readable and the second starts
    // exactly on the guarded page.
    EXPECT_EQ(ku_memory_dmaex(ku, 1, guarded.data(), size, 0, static_cast<int>(guarded.page()), 0, 4096, 16,
                              2, 0, nullptr),
              KU_ERROR_TRANSFER);
    EXPECT_EQ(board_bytes(0, 16), Bytes(16, 0));
    // In this direction the host buffer is the destination, so the second page fails because it
    // cannot be written.
    EXPECT_EQ(ku_memory_dma(ku, 0, guarded.data(), 0, size, nullptr), KU_ERROR_TRANSFER);
}

TEST_F(VideoBoard, APostedTransferRunsUntilItIsFinished)
{
    open({{"pending", "77"}, {"pending.ms", "0"}});
    Bytes out = random_bytes(5000, 11);
    ku_overlapped ov{};
    // With an overlapped structure the call returns while the transfer is still under way, so both
    // the buffer and the structure have to stay alive until the ready call has succeeded.
    EXPECT_EQ(ku_memory_dma(ku, 1, chars(out), 4096, 5000, &ov), KU_ACTIVE);
    // The request record is kept inside the structure itself, which is why it must not be reused
    // for another call in the meantime.
    EXPECT_EQ(reinterpret_cast<oxlink_dma *>(ov.temp)->base.cmd_code, uint32_t(OXLINK_REQ_DMA));
    EXPECT_EQ(ku_memory_dma_ready(ku, &ov, KU_ACTIVE), KU_OK);
    // The contents are compared only after the ready call, since before it the data need not have
    // arrived.
    EXPECT_EQ(board_bytes(4096, 5000), out);
    EXPECT_EQ(ku_memory_dma_ready(ku, nullptr, KU_ACTIVE), KU_ERROR_PARAMETER);
}

TEST_F(VideoBoard, DmaListIsNotImplementedAndEveryCallChecksItsHandle)
{
    open();
    ku_dmalist entry{};
    EXPECT_EQ(ku_memory_dmalist(ku, 1, &entry, 1, nullptr), KU_ERROR_NOTIMPLEMENTED);
    // The handle is checked before the call reports that it is not implemented.
    EXPECT_EQ(ku_memory_dmalist(nullptr, 1, &entry, 1, nullptr), KU_ERROR_KUNULL);
    ku_handle closed{};
    char byte = 0;
    EXPECT_EQ(ku_memory_dma(&closed, 1, &byte, 0, 1, nullptr), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_memory_dmarect(nullptr, 1, &byte, 1, 0, 0, 0, 1, 1, 1, 0, nullptr), KU_ERROR_KUNULL);
    EXPECT_EQ(ku_memory_dmaex(&closed, 1, &byte, 1, 0, 1, 0, 1, 1, 1, 0, nullptr), KU_ERROR_KUMAGIC);
    EXPECT_EQ(ku_memory_dma_dummy(nullptr, 1, &byte, 1), KU_ERROR_KUNULL);
    // None of the calls above may get as far as sending a transfer request.
    EXPECT_EQ(stats().code(OXLINK_REQ_DMA), 0u);
}

TEST_F(VideoBoard, DummyTransferUsesTheFirstFieldOfFrameZero)
{
    open();
    Bytes out = random_bytes(1000, 5);
    EXPECT_EQ(ku_memory_dma_dummy(ku, 1, chars(out), 1000), KU_OK);
    // The target address is looked up first, with the same command that frame info sends for
    // channels 0 and 1.
    EXPECT_EQ(board->last<oxlink_memorysetup>(OXLINK_REQ_MEMORYSETUP).command, 1u);
    EXPECT_EQ(board_bytes(0, 1000), out);
    Bytes back(1000);
    EXPECT_EQ(ku_memory_dma_dummy(ku, 0, chars(back), 1000), KU_OK);
    EXPECT_EQ(back, out);
}

TEST_F(VideoBoard, DummyTransferOfScratchCardTypesUsesTheFixedArea)
{
    open({{"cardtype", "10"}});
    Bytes buffer(100);
    EXPECT_EQ(ku_memory_dma_dummy(ku, 1, chars(buffer), 100), KU_OK);
    // This card type skips the address lookup and uses a fixed high word for each direction,
    // 0x2E0000 to the board and 0x3E0000 to the host, so data sent is not read back from the same
    // place.
    EXPECT_EQ(board->last<oxlink_dma>(OXLINK_REQ_DMA).offseth, 0x2E0000u);
    EXPECT_EQ(ku_memory_dma_dummy(ku, 0, chars(buffer), 100), KU_OK);
    EXPECT_EQ(board->last<oxlink_dma>(OXLINK_REQ_DMA).offseth, 0x3E0000u);
    EXPECT_EQ(board->last<oxlink_dma>(OXLINK_REQ_DMA).offsetl, 0u);
    EXPECT_EQ(stats().code(OXLINK_REQ_MEMORYSETUP), 0u);
}

} // namespace
