// The board's frame memory: a file in the node's directory (frames.img),
// kept sparse so that gigabytes of never-written frames take no disk, and
// mapped shared so that a transfer is one copy between the caller's memory
// and the mapping.
//
// Layout (board offsets): the frames of the current mode one after the
// other, framesize bytes each; then, page aligned, one slot per look-up
// table (codes 1 to 5) where the board places the tables it is sent.
//
// The size follows the mode and the settings: the file is grown or cut
// and mapped again whenever a request finds the size changed.
//
// Threads: used under the node's lock, like the rest of the video side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zorsim::video {

class FrameMemory {
public:
    explicit FrameMemory(std::string path) : path_(std::move(path)) {}
    ~FrameMemory();
    FrameMemory(const FrameMemory &) = delete;
    FrameMemory &operator=(const FrameMemory &) = delete;

    // The memory at exactly `size` bytes; empty when the file cannot be
    // made, sized or mapped.
    std::span<std::byte> at_size(uint64_t size);

private:
    void unmap();

    std::string path_;
    int fd_ = -1;
    std::byte *data_ = nullptr;
    uint64_t size_ = 0;
};

} // namespace zorsim::video
