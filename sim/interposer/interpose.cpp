// The system calls through which programs reach device nodes, presented to
// them with the simulated nodes in place.  Every path and descriptor that
// is not a simulated node goes to the next definition (the C library, or a
// sanitizer runtime in between) unchanged.
//
// Linked into a test executable (zorsim_interpose) or preloaded
// (libzorsim_preload.so).  This file is built without sanitizers: a
// sanitizer runtime calls mmap and open while it initialises, before any
// instrumented code may run.  So the pass-through paths below only read
// header-inline data and never call into the (instrumented) driver.
#undef _FORTIFY_SOURCE // NOLINT(bugprone-reserved-identifier): the C library's own switch
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "driver/driver.h"
#include "driver/fd_table.h"
#include "driver/mappings.h"
#include "driver/virtual_time.h"

#define ZORSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace driver = zorsim::driver;

// The next definition of a symbol, looked up once.  Lookups racing on first
// use find the same address, so a plain relaxed store is enough.
template <class F>
F next_symbol(std::atomic<F> &slot, const char *name)
{
    F f = slot.load(std::memory_order_relaxed);
    if (!f) {
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

#define NEXT(name, type)                                                                                     \
    ([]() {                                                                                                  \
        static std::atomic<type> slot{nullptr};                                                              \
        return next_symbol(slot, #name);                                                                     \
    }())

using OpenFn = int (*)(const char *, int, ...);
using OpenatFn = int (*)(int, const char *, int, ...);
using Open2Fn = int (*)(const char *, int);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using PreadFn = ssize_t (*)(int, void *, size_t, off_t);
using PwriteFn = ssize_t (*)(int, const void *, size_t, off_t);
using MmapFn = void *(*)(void *, size_t, int, int, int, off_t);
using MunmapFn = int (*)(void *, size_t);
using NanosleepFn = int (*)(const struct timespec *, struct timespec *);
using ClockNanosleepFn = int (*)(clockid_t, int, const struct timespec *, struct timespec *);
using UsleepFn = int (*)(useconds_t);
using SleepFn = unsigned (*)(unsigned);

// The C library declares paths non-null, yet a caller may pass null (the
// real call then fails with EFAULT); hide the pointer from that assumption.
const char *unchecked(const char *path)
{
    __asm__("" : "+r"(path));
    return path;
}

bool needs_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Only "/dev/..." paths can be nodes, and only with ZORSIM_DIR set.
bool may_be_node(const char *path)
{
    constexpr char dev[] = "/dev/";
    if (!path)
        return false;
    for (size_t i = 0; i + 1 < sizeof(dev); ++i)
        if (path[i] != dev[i])
            return false;
    const char *root = getenv("ZORSIM_DIR");
    return root && *root;
}

// The machine's system folder "/etc", opened as a folder, is the "etc"
// folder of ZORSIM_DIR: programs reach their system files (the options
// file) relative to it, so they never touch the real ones.  Files named by
// their whole path under "/etc" stay the real ones (the C library reads
// its own there).  `buffer` holds the replacement path.
const char *system_folder(const char *path, int flags, char (&buffer)[4096])
{
    constexpr char etc[] = "/etc";
    path = unchecked(path);
    if (!path || (flags & O_DIRECTORY) == 0)
        return path;
    size_t i = 0;
    for (; i + 1 < sizeof(etc); ++i)
        if (path[i] != etc[i])
            return path;
    if (path[i] != '\0' && !(path[i] == '/' && path[i + 1] == '\0'))
        return path;
    const char *root = getenv("ZORSIM_DIR");
    if (!root || !*root)
        return path;
    size_t n = 0;
    for (; root[n] != '\0'; ++n) {
        if (n + sizeof(etc) >= sizeof(buffer))
            return path;
        buffer[n] = root[n];
    }
    for (size_t k = 0; k < sizeof(etc); ++k)
        buffer[n + k] = etc[k];
    return buffer;
}

// The simulated open, or false when the path is not simulated.
bool simulated_open(const char *path, int flags, int &result)
{
    path = unchecked(path);
    if (!may_be_node(path))
        return false;
    driver::OpenOutcome outcome = driver::open_device(path, flags);
    if (!outcome.simulated)
        return false;
    result = outcome.fd;
    if (result < 0)
        errno = outcome.error;
    return true;
}

} // namespace

// Named by the linker option of zorsim_interpose so that this object is
// always linked in.
ZORSIM_EXPORT int zorsim_interposer_present(void) { return 1; }

ZORSIM_EXPORT int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needs_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    char folder[4096];
    path = system_folder(path, flags, folder);
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(open, OpenFn)(path, flags, mode);
}

ZORSIM_EXPORT int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needs_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    char folder[4096];
    path = system_folder(path, flags, folder);
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(open64, OpenFn)(path, flags, mode);
}

// The fortified open of the C library, under its own names.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's name
ZORSIM_EXPORT int __open_2(const char *path, int flags)
{
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(__open_2, Open2Fn)(path, flags);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's name
ZORSIM_EXPORT int __open64_2(const char *path, int flags)
{
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(__open64_2, Open2Fn)(path, flags);
}

// Only absolute paths name device nodes; a path relative to a directory
// descriptor goes to the real system.
ZORSIM_EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needs_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    char folder[4096];
    path = system_folder(path, flags, folder);
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(openat, OpenatFn)(dirfd, path, flags, mode);
}

ZORSIM_EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (needs_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    char folder[4096];
    path = system_folder(path, flags, folder);
    int result;
    if (simulated_open(path, flags, result))
        return result;
    return NEXT(openat64, OpenatFn)(dirfd, path, flags, mode);
}

ZORSIM_EXPORT int close(int fd)
{
    if (zorsim::maybe_simulated(fd))
        driver::close_device(fd);
    return NEXT(close, CloseFn)(fd);
}

ZORSIM_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    int result;
    if (zorsim::maybe_simulated(fd) && driver::ioctl_device(fd, request, argument, result))
        return result;
    return NEXT(ioctl, IoctlFn)(fd, request, argument);
}

ZORSIM_EXPORT ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    ssize_t result;
    if (zorsim::maybe_simulated(fd) && driver::pread_device(fd, buffer, count, offset, result))
        return result;
    return NEXT(pread, PreadFn)(fd, buffer, count, offset);
}

ZORSIM_EXPORT ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    ssize_t result;
    if (zorsim::maybe_simulated(fd) && driver::pread_device(fd, buffer, count, offset, result))
        return result;
    return NEXT(pread64, PreadFn)(fd, buffer, count, offset);
}

ZORSIM_EXPORT ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    ssize_t result;
    if (zorsim::maybe_simulated(fd) && driver::pwrite_device(fd, buffer, count, offset, result))
        return result;
    return NEXT(pwrite, PwriteFn)(fd, buffer, count, offset);
}

ZORSIM_EXPORT ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    ssize_t result;
    if (zorsim::maybe_simulated(fd) && driver::pwrite_device(fd, buffer, count, offset, result))
        return result;
    return NEXT(pwrite64, PwriteFn)(fd, buffer, count, offset);
}

namespace {

void *map(MmapFn next, void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void *result;
    if (zorsim::maybe_simulated(fd) &&
        driver::mmap_device(fd, address, length, protection, flags, offset, next, result))
        return result;
    result = next(address, length, protection, flags, fd, offset);
    // A fixed mapping replaces whatever node memory was mapped there.
    if (result != MAP_FAILED && (flags & MAP_FIXED) && zorsim::any_mapping_tracked())
        driver::note_unmapped(result, length);
    return result;
}

} // namespace

ZORSIM_EXPORT void *mmap(void *address, size_t length, int protection, int flags, int fd,
                         off_t offset) noexcept
{
    return map(NEXT(mmap, MmapFn), address, length, protection, flags, fd, offset);
}

ZORSIM_EXPORT void *mmap64(void *address, size_t length, int protection, int flags, int fd,
                           off_t offset) noexcept
{
    return map(NEXT(mmap64, MmapFn), address, length, protection, flags, fd, offset);
}

ZORSIM_EXPORT int munmap(void *address, size_t length) noexcept
{
    int result = NEXT(munmap, MunmapFn)(address, length);
    if (result == 0 && zorsim::any_mapping_tracked())
        driver::note_unmapped(address, length);
    return result;
}

// Sleeps: virtual for a thread whose last request went to a board that keeps
// virtual time (driver/virtual_time.h); real otherwise.  A request the real
// call would refuse (a bad timespec) goes to it unchanged.
namespace {

constexpr uint64_t ns_per_second = 1000000000;

bool sleep_virtually(const struct timespec *duration)
{
    if (!zorsim::vtime::sleeps_virtual || duration == nullptr || duration->tv_sec < 0 ||
        duration->tv_nsec < 0 || duration->tv_nsec >= static_cast<long>(ns_per_second))
        return false;
    zorsim::vtime::slept_ns +=
        static_cast<uint64_t>(duration->tv_sec) * ns_per_second + static_cast<uint64_t>(duration->tv_nsec);
    return true;
}

} // namespace

ZORSIM_EXPORT int nanosleep(const struct timespec *duration, struct timespec *remaining)
{
    if (sleep_virtually(duration))
        return 0;
    return NEXT(nanosleep, NanosleepFn)(duration, remaining);
}

ZORSIM_EXPORT int clock_nanosleep(clockid_t clock, int flags, const struct timespec *duration,
                                  struct timespec *remaining)
{
    struct timespec left {};
    const struct timespec *wanted = duration;
    if ((flags & TIMER_ABSTIME) != 0) {
        // An absolute deadline: what is left of it, none when it has passed.
        struct timespec now {};
        wanted = nullptr;
        if (zorsim::vtime::sleeps_virtual && duration != nullptr && duration->tv_nsec >= 0 &&
            duration->tv_nsec < static_cast<long>(ns_per_second) && clock_gettime(clock, &now) == 0) {
            int64_t ns =
                (static_cast<int64_t>(duration->tv_sec) - now.tv_sec) * static_cast<int64_t>(ns_per_second) +
                (duration->tv_nsec - now.tv_nsec);
            if (ns > 0) {
                left.tv_sec = static_cast<time_t>(ns / static_cast<int64_t>(ns_per_second));
                left.tv_nsec = static_cast<long>(ns % static_cast<int64_t>(ns_per_second));
            }
            wanted = &left;
        }
    }
    if (sleep_virtually(wanted))
        return 0;
    return NEXT(clock_nanosleep, ClockNanosleepFn)(clock, flags, duration, remaining);
}

ZORSIM_EXPORT int usleep(useconds_t microseconds)
{
    struct timespec duration {};
    duration.tv_sec = static_cast<time_t>(microseconds / 1000000);
    duration.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    if (sleep_virtually(&duration))
        return 0;
    return NEXT(usleep, UsleepFn)(microseconds);
}

ZORSIM_EXPORT unsigned sleep(unsigned seconds)
{
    struct timespec duration {};
    duration.tv_sec = static_cast<time_t>(seconds);
    if (sleep_virtually(&duration))
        return 0;
    return NEXT(sleep, SleepFn)(seconds);
}
