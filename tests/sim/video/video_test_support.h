// A minimal board with its video side, opened, and the video records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../sim_test_support.h"
#include "video/records.h"

namespace zorsim::test {

class VideoNode : public OpenedNode {
protected:
    using Keys = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override { start({}); }

    // A fresh board with the video side and these keys, opened.  Requests
    // cost no board time, so the clock moves only by what a test sleeps.
    void start(const Keys &keys)
    {
        fd.reset();
        sim.remove_node("belmar", 0);
        Keys all = {{"video", "on"}, {"request_ns", "0"}, {"serial", "4711"}, {"cardtype", "9"}};
        all.insert(all.end(), keys.begin(), keys.end());
        sim.add_node("belmar", 0, all);
        reopen();
    }

    template <class R>
    R ask(uint32_t code, int32_t expected = KU_OK)
    {
        R record = request<R>(code);
        EXPECT_EQ(call(record), expected) << "request " << code;
        return record;
    }

    uint64_t board_tick()
    {
        auto t = ask<video::TickRecord>(video::req_tick);
        return uint64_t{t.tick_high} << 32 | t.tick_low;
    }
};

} // namespace zorsim::test
