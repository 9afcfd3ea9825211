// A board whose requests complete at board times of its choosing, for the
// driver core's waiting and posting: request 16 waits `wait_ns`, request 77
// is posted and completes `post_ns` later with a mark in its record, and
// writes a mark into the node's VDCP memory.
#pragma once

#include <cstring>
#include <memory>

#include "boards/board.h"
#include "driver/records.h"
#include "video/records.h"

namespace zorsim::test {

class TimedBoard : public Board {
public:
    static constexpr uint32_t mark = 0xC0FFEE;
    static constexpr size_t mark_offset = 68; // the DMA record's pad

    TimedBoard(const std::string &dir, bool realtime, uint64_t wait_ns, uint64_t post_ns)
        : Board(BoardContext{dir, "belmar", 0, {}}), wait_ns_(wait_ns), post_ns_(post_ns)
    {
        keep_time_in(&clock_ns_, 0, realtime);
    }

    int request(uint32_t code, std::span<std::byte> record) override
    {
        if (code == video::req_tick) {
            complete_at(now_ns() + wait_ns_);
            return KU_OK;
        }
        if (code == video::req_dma) {
            store_u32(record.data(), mark_offset, mark);
            std::span<std::byte> vdcp = area(3);
            if (vdcp.size() >= 4)
                std::memcpy(vdcp.data(), "VDCP", 4);
            due_ns = now_ns() + post_ns_;
            complete_at(due_ns, true);
            return KU_OK;
        }
        return KU_ERROR_NOTSUPPORTED;
    }

    uint64_t due_ns = 0;

private:
    uint64_t clock_ns_ = 0;
    uint64_t wait_ns_;
    uint64_t post_ns_;
};

} // namespace zorsim::test
