// A virtual board with its video side, opened through the library, for the
// capture tests: the board counts frames in virtual time, so a capture
// takes no real time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace capture_test {

class CaptureBoard : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    void open(const zorsim::testing::KeyValues &keys = {})
    {
        close();
        zorsim::testing::KeyValues all = {{"video", "on"}, {"request_ns", "0"}};
        all.insert(all.end(), keys.begin(), keys.end());
        sim.remove_node("belmar", 0);
        sim.add_node("belmar", 0, all);
        ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);
    }

    void close()
    {
        if (ku != nullptr)
            ku_close(ku);
        ku = nullptr;
    }

    // A buffer that holds a whole capture of the board's mode.
    std::vector<char> capture_buffer()
    {
        ku_capture_info info{};
        EXPECT_EQ(ku_capture_status(ku, &info), KU_OK);
        return std::vector<char>(static_cast<size_t>(info.maxbuffersize));
    }

    zorsim::testing::SimDir sim;
    ku_handle *ku = nullptr;
};

// Bytes k of the 4-byte group at pixel pair `pair` of line `line`.
inline const uint8_t *group_at(const std::vector<char> &buffer, const ku_capturebuffer &c, int line, int pair)
{
    return reinterpret_cast<const uint8_t *>(buffer.data()) + static_cast<size_t>(line) * c.lineoffset +
           static_cast<size_t>(pair) * 4;
}

} // namespace capture_test
