// Synchronous captures on one handle take its capture lock and nothing
// else: while one waits for its slot, requests of the other classes go on.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "capture_board.h"
#include "ku_internal.h"

namespace {

using capture_test::CaptureBoard;

TEST_F(CaptureBoard, ACaptureWaitsForTheCaptureSlotAloneAndOthersGoOn)
{
    open({{"videomode", "PAL"}});
    std::vector<char> buffer = capture_buffer();
    ku_lockslot &slot = ku_internal(ku)->locked.capture;
    pthread_mutex_lock(&slot.lock);
    std::atomic<bool> captured{false};
    auto capture = std::async(std::launch::async, [&] {
        int res = ku_capture(ku, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, nullptr);
        captured = true;
        return res;
    });
    // Requests of the general class are not held up by the waiting capture.
    for (int i = 0; i < 20; ++i) {
        ku_capture_info info{};
        EXPECT_EQ(ku_capture_status(ku, &info), KU_OK);
    }
    EXPECT_FALSE(captured.load());
    pthread_mutex_unlock(&slot.lock);
    EXPECT_EQ(capture.get(), KU_OK);
}

TEST_F(CaptureBoard, CapturesFromSeveralThreadsEachGetAWholeFrame)
{
    open({{"videomode", "PAL"}, {"matrixtype", "1"}, {"iomatrixtype", "4"}});
    constexpr int threads = 4;
    constexpr int rounds = 10;
    std::vector<std::vector<char>> buffers(threads, capture_buffer());
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            std::vector<char> &b = buffers[static_cast<size_t>(t)];
            for (int r = 0; r < rounds; ++r) {
                ku_capturebuffer c{};
                if (ku_captureex(ku, b.data(), static_cast<int>(b.size()), &c, 4, 0, nullptr) != KU_OK ||
                    c.matrixtype != KU_MATRIX_BT601_VIDEO || static_cast<uint8_t>(b[1]) != 180)
                    ++wrong;
            }
        });
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
