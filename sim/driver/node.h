// One simulated board node (a directory under ZORSIM_DIR): its board, its
// memory areas and its journal, shared by every descriptor opened on it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "boards/board.h"
#include "driver/node_config.h"
#include "driver/stats.h"

namespace zorsim {

// Map types 0 to 10 of the node: each is one memfd, created at its first
// mapping, so that every mapping of the same offset shows the same memory.
inline constexpr int map_types = 11;

struct MemoryArea {
    int fd = -1;
    uint32_t size = 0;
    std::byte *view = nullptr; // the driver's own mapping of fd, made when a board asks
};

class Node {
public:
    explicit Node(std::string dir);
    ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Builds the board on the first open, rebuilds it when board.conf names
    // another kind and nothing is open, else hands it the new settings.
    // Called under mu.  Returns an errno value, 0 on success.
    int configure(const NodeConfig &config, std::string *error);

    // The memfd of a map type sized as board.conf says, created on demand;
    // -1 with errno set on failure.  Called under mu.
    int area_fd(int type, uint32_t size);

    // The bytes of a map type's area as the last open's settings size it,
    // for the board (Board::area); empty when it cannot be made.  Called
    // under mu.
    std::span<std::byte> area_bytes(int type);

    std::mutex mu; // guards everything below and every OpenFile of the node
    const std::string dir;
    std::string kind;
    std::unique_ptr<Board> board;
    Journal journal;
    std::array<MemoryArea, map_types> areas;
    DriverSettings driver_settings; // of the last open
    int open_files = 0;
};

} // namespace zorsim
