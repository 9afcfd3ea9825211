// One handle, three threads: DMA writes, DMA reads and ordinary requests
// go on side by side, each in its own request class, and each thread's
// data is its own.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "video_board.h"

namespace {

using zortest::VideoBoard;

constexpr int rounds = 200;
constexpr int block = 64 * 1024;

TEST_F(VideoBoard, DmaBothWaysAndOtherRequestsRunSideBySideOnOneHandle)
{
    open();
    // The reader's area holds a known pattern before the threads start.
    std::vector<char> pattern(block);
    for (int i = 0; i < block; ++i)
        pattern[static_cast<size_t>(i)] = static_cast<char>(i * 13 + 1);
    ASSERT_EQ(ku_memory_dma(ku, 1, pattern.data(), 0, block, nullptr), KU_OK);

    std::atomic<int> writes{0}, reads{0}, others{0}, faults{0};
    std::thread writer([&] {
        std::vector<char> data(block);
        for (int r = 0; r < rounds; ++r) {
            std::fill(data.begin(), data.end(), static_cast<char>(r));
            if (ku_memory_dma(ku, 1, data.data(), block, block, nullptr) != KU_OK)
                ++faults;
            ++writes;
        }
    });
    std::thread reader([&] {
        std::vector<char> data(block);
        for (int r = 0; r < rounds; ++r) {
            if (ku_memory_dma(ku, 0, data.data(), 0, block, nullptr) != KU_OK || data != pattern)
                ++faults;
            ++reads;
        }
    });
    std::thread asker([&] {
        for (int r = 0; r < rounds; ++r) {
            uint64_t tick = 0;
            uint64_t field = 0;
            if (ku_currenttime64(ku, 0, &tick, nullptr) != KU_OK ||
                ku_memory_frameinfoex(ku, r % 8, 1, &field, nullptr, nullptr, nullptr) != KU_OK ||
                field != static_cast<uint64_t>(r % 8) * framesize())
                ++faults;
            ++others;
        }
    });
    writer.join();
    reader.join();
    asker.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(writes.load() + reads.load() + others.load(), 3 * rounds);
    EXPECT_EQ(board_bytes(block, 4), std::vector<unsigned char>(4, rounds - 1));
    EXPECT_EQ(stats().code(OXLINK_REQ_DMA), 2u * rounds + 1);
}

} // namespace
