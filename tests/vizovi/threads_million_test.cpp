// Eight threads share one handle for a million requests: register writes
// and reads, register queries into the caller's word and version queries,
// each checked, so that a record answered into another thread's request or
// a lost lock shows as a wrong value (and, under ThreadSanitizer, as a
// race).
//
// ZOR_THREADED_REQUESTS sets the total (default 1,000,000), e.g. for a
// slower sanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sim_board.h"

namespace vizovi_test {
namespace {

uint64_t total_requests()
{
    const char *text = std::getenv("ZOR_THREADED_REQUESTS");
    if (text && *text) {
        char *end = nullptr;
        const unsigned long long n = std::strtoull(text, &end, 10);
        if (end && *end == '\0' && n > 0)
            return n;
    }
    return 1000000;
}

using SharedHandle = OpenedBelmar2;

TEST_F(SharedHandle, EightThreadsSendAMillionRequestsAndEachGetsItsOwnAnswers)
{
    constexpr int thread_count = 8;
    // One round: write, read, query the thread's own register, and a
    // version query: four requests.
    constexpr uint64_t per_round = 4;
    const uint64_t rounds = total_requests() / (thread_count * per_round);
    std::atomic<uint64_t> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([this, t, rounds, &wrong] {
            const uint32_t offset = 0x1000u + 4u * static_cast<uint32_t>(t);
            uint64_t bad = 0;
            for (uint64_t i = 0; i < rounds; ++i) {
                const uint32_t value = static_cast<uint32_t>(t) << 28 | static_cast<uint32_t>(i & 0x0FFFFFFF);
                uint32_t read = 0, queried = 0;
                bad += ox_debug_call(ku_, OXLINK_DEBUG_CSR_WRITE, offset, value, nullptr) != KU_OK;
                bad += ox_debug_call(ku_, OXLINK_DEBUG_CSR_READ, offset, 0, &read) != KU_OK;
                bad += read != value;
                oxlink_debug query = debug_record(OXLINK_DEBUG_CSR_QUERY, offset);
                const auto address = reinterpret_cast<uintptr_t>(&queried);
                query.value = static_cast<uint32_t>(address);
                query.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
                bad += ox_driver_call(ku_, OXLINK_REQ_DEBUG, &query) != KU_OK;
                bad += queried != value;
                int version = 0;
                bad += ku_query(ku_, KU_QUERY_DRIVERVERSION, 0, &version) != KU_OK;
                bad += version != 0x00050000;
            }
            wrong += bad;
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0u);
    const zorsim::NodeStats s = stats();
    EXPECT_EQ(s.refused, 0u);
    EXPECT_EQ(s.code(OXLINK_REQ_DEBUG), rounds * thread_count * 3);
    EXPECT_EQ(s.code(OXLINK_REQ_QUERY), rounds * thread_count);
    std::printf("%llu requests from %d threads on one handle\n",
                static_cast<unsigned long long>(rounds * thread_count * per_round), thread_count);
}

} // namespace
} // namespace vizovi_test
