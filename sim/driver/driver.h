// Entry points of the simulated driver for the interposer.  Each call
// tells whether the path or descriptor is a simulated node; when it is
// not, the caller passes the call on to the real system unchanged.
// Results follow the system calls: -1 with errno set on failure.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace zorsim::driver {

struct OpenOutcome {
    bool simulated; // false: not ours, open the real path
    int fd;         // the node's descriptor, or -1 with error
    int error;
};

// ZORSIM_DIR unset (or empty), or a path that is no "/dev/<family><n>":
// not simulated.  Otherwise the node from ZORSIM_DIR, ENOENT when there is
// none, its busy errno (EBUSY) when it is set busy, EIO when its board.conf is bad.
OpenOutcome open_device(const char *path, int flags);

// Ends the node's open state on fd.  True when fd was simulated; the caller
// then closes the descriptor itself.
bool close_device(int fd);

bool ioctl_device(int fd, unsigned long request, void *argument, int &result);
bool pwrite_device(int fd, const void *buffer, size_t count, off_t offset, ssize_t &result);
bool pread_device(int fd, void *buffer, size_t count, off_t offset, ssize_t &result);

using MmapFunction = void *(*)(void *, size_t, int, int, int, off_t);

// Maps the node memory of the map type that offset selects with real_mmap.
// A private mapping maps the board's memory itself, as a driver mapping
// its device memory does: writes reach every mapping of that memory.
bool mmap_device(int fd, void *address, size_t length, int protection, int flags, off_t offset,
                 MmapFunction real_mmap, void *&result);

// A range stopped being mapped (munmap, or a fixed mapping over it).
// Cheap when no node memory is mapped.
void note_unmapped(void *address, size_t length);

} // namespace zorsim::driver
