// A fresh virtual board "/dev/belmar0" with its video side, opened through
// the library, whose board keeps the last record of every request code as
// it went back and can change a reply's status or bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "boards/minimal.h"
#include "testing/sim_dir.h"
#include "video/video.h"
#include "vizovi.h"

namespace zortest {

class RecordingBoard : public zorsim::MinimalBoard {
public:
    using MinimalBoard::MinimalBoard;

    // Sees every reply before it goes back; returns the status to send.
    using Fault = std::function<int(uint32_t code, std::span<std::byte> record, int status)>;

    int answer(uint32_t code, std::span<std::byte> record, int status) override
    {
        std::lock_guard lock(mu_);
        if (fault)
            status = fault(code, record, status);
        last_[code].assign(record.begin(), record.end());
        return status;
    }

    // The last record of a code as it went back (zeros when none was sent);
    // a shorter record is padded with zeros.
    template <class R>
    R last(uint32_t code)
    {
        std::lock_guard lock(mu_);
        R r{};
        const std::vector<std::byte> &bytes = last_[code];
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        return r;
    }
    size_t last_size(uint32_t code)
    {
        std::lock_guard lock(mu_);
        return last_[code].size();
    }

    Fault fault;

private:
    std::mutex mu_;
    std::map<uint32_t, std::vector<std::byte>> last_;
};

class VideoBoard : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (ku != nullptr)
            ku_close(ku);
    }

    // Eight frames of the default 1080-line interlaced mode, no request
    // time, and these board.conf keys.
    void open(const zorsim::testing::KeyValues &more = {})
    {
        zorsim::testing::KeyValues keys = {{"video", "on"}, {"frames", "8"}, {"request_ns", "0"}};
        keys.insert(keys.end(), more.begin(), more.end());
        sim.add_node("belmar", 0, keys);
        zorsim::Settings conf;
        for (const auto &[key, value] : keys)
            conf.set(key, value);
        auto owned = std::make_unique<RecordingBoard>(
            zorsim::BoardContext{sim.node_dir("belmar", 0), "belmar", 0, conf});
        board = owned.get();
        sim.install_board("belmar", 0, std::move(owned));
        ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);
        sim.reset_stats("belmar", 0);
    }

    zorsim::NodeStats stats() const { return sim.stats("belmar", 0); }
    zorsim::video::Video &video() { return *board->video(); }
    uint64_t memory_size() { return video().memory_size(); }
    uint32_t framesize() { return video().framesize(); }

    // Board memory as it is now, read beside the driver.
    std::vector<unsigned char> board_bytes(uint64_t offset, size_t size)
    {
        std::span<std::byte> m = video().memory();
        std::vector<unsigned char> out(size);
        std::memcpy(out.data(), m.data() + offset, size);
        return out;
    }

    zorsim::testing::SimDir sim;
    RecordingBoard *board = nullptr;
    ku_handle *ku = nullptr;
};

} // namespace zortest
