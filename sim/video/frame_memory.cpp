/*
 * Opens the file on first use and keeps one mapping of it, replaced when another size is asked
 * for, so a span handed out earlier is dead after that.
 */
#include "video/frame_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zorsim::video {

FrameMemory::~FrameMemory()
{
    unmap();
    if (fd_ >= 0)
        ::close(fd_);
}

void FrameMemory::unmap()
{
    if (data_ != nullptr)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

std::span<std::byte> FrameMemory::at_size(uint64_t size)
{
    if (data_ != nullptr && size_ == size)
        return {data_, size_};
    // Dropped before the resize, since touching mapped pages past a shortened file's end raises
    // SIGBUS.
    unmap();
    if (size == 0)
        return {};
    if (fd_ < 0)
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return {};
    // Growing leaves a hole that reads as zeros and takes no disk.
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return {};
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        return {};
    data_ = static_cast<std::byte *>(p);
    size_ = size;
    return {data_, size_};
}

} // namespace zorsim::video
