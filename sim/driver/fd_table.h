// Descriptors of simulated nodes: an array indexed by descriptor number, so
// that telling a simulated descriptor from a real one costs one load.
#pragma once

#include <atomic>
#include <cstdint>

namespace zorsim {

class OpenFile;

inline constexpr int max_fd = 65536;

struct FdSlot {
    std::atomic<OpenFile *> file{nullptr};
    // Callers inside the driver on this slot's file; close waits for 0.
    std::atomic<uint32_t> users{0};
};

// Constant-initialised and header-inline: the interposer's pass-through
// test reads it without calling into the driver.
inline FdSlot g_fd_slots[max_fd];

inline FdSlot *fd_slots() { return g_fd_slots; }

// Whether fd may be a simulated node; false is certain.
inline bool maybe_simulated(int fd)
{
    return static_cast<unsigned>(fd) < static_cast<unsigned>(max_fd) &&
           g_fd_slots[fd].file.load(std::memory_order_acquire) != nullptr;
}

// Holds a descriptor's OpenFile for one call; empty for real descriptors.
// Entering bumps the slot's user count and then looks again, so that close
// (which first empties the slot, then waits for the count to drop) never
// frees a file that a caller still uses.
class FileRef {
public:
    explicit FileRef(int fd)
    {
        if (static_cast<unsigned>(fd) >= static_cast<unsigned>(max_fd))
            return;
        FdSlot &slot = fd_slots()[fd];
        if (!slot.file.load(std::memory_order_acquire))
            return;
        slot.users.fetch_add(1);
        file_ = slot.file.load();
        if (file_)
            slot_ = &slot;
        else
            slot.users.fetch_sub(1);
    }
    ~FileRef()
    {
        if (slot_)
            slot_->users.fetch_sub(1);
    }
    FileRef(const FileRef &) = delete;
    FileRef &operator=(const FileRef &) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    OpenFile *operator->() const { return file_; }
    OpenFile &operator*() const { return *file_; }

private:
    FdSlot *slot_ = nullptr;
    OpenFile *file_ = nullptr;
};

} // namespace zorsim
