// The "minimal" board kind: registers as plain maps, queries, versions,
// firmware check and debug texts from board.conf (keys in sim/README.md);
// with "video=on" it carries a video side that keeps its own clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "boards/board.h"

namespace zorsim {

class MinimalBoard : public Board {
public:
    explicit MinimalBoard(const BoardContext &context);

    void reconfigure(const Settings &settings) override;
    int csr_read(uint32_t offset, uint32_t &value) override;
    int csr_write(uint32_t offset, uint32_t value) override;
    int plx_read(uint32_t offset, uint32_t &value) override;
    int plx_write(uint32_t offset, uint32_t value) override;
    int query(uint32_t code, uint32_t param, uint32_t &result) override;
    int versions(oxlink_versions &record) override;
    int firmware_check(oxlink_firmware_check &record) override;
    int debug_text(oxlink_debugdump &record) override;

private:
    void load(const Settings &settings);
    void load_video(const Settings &settings);

    std::unordered_map<uint32_t, uint32_t> csr_;
    std::unordered_map<uint32_t, uint32_t> plx_;
    std::unordered_map<uint32_t, uint32_t> queries_;
    std::map<uint32_t, size_t> debugtext_read_; // read position per debug text id
};

} // namespace zorsim
