/*
 * Routes file calls on simulated nodes to the board state behind them. Opening looks up the node's
 * configuration under ZORSIM_DIR, configures the shared Node under its lock and stores an OpenFile
 * in the descriptor table. Later calls look the descriptor up through a FileRef and return false
 * when its slot is empty, so the interposer can use the real call. Closing works in the reverse
 * order: empty the slot, shut the file down under the node lock, wait for callers still inside,
 * then delete it.
 */
#include "driver/driver.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/random.h>
#include <thread>
#include <unistd.h>

#include "driver/families.h"
#include "driver/fd_table.h"
#include "driver/mappings.h"
#include "driver/open_file.h"
#include "driver/registry.h"

namespace zorsim::driver {

namespace {

// A fresh driver magic per open: never 0 and never the idle tag, so a
// record at rest is never mistaken for one in flight.
uint32_t new_magic()
{
    // Seeded once per process. The random read does not block, so early in boot it may fail; clock
    // and process id then stand in.
    static std::atomic<uint64_t> state = [] {
        uint64_t seed = 0;
        if (getrandom(&seed, sizeof(seed), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(seed)))
            seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   static_cast<uint64_t>(getpid());
        return seed;
    }();
    // Each pass advances the shared counter atomically, so concurrent opens mix different states.
    // A pass is repeated only when its low 32 bits come out as 0 or the idle tag.
    for (;;) {
        uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        auto magic = static_cast<uint32_t>(z ^ (z >> 31));
        if (magic != 0 && magic != OXLINK_IDLE_MAGIC)
            return magic;
    }
}

// The subdirectory of root whose board.conf names this device path.
// Returns ENOENT when there is none, EIO when a matching one is unreadable.
int find_node(const std::string &root, const DevicePath &device, std::string_view path, NodeConfig &config)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(root.c_str()), closedir);
    if (!dir)
        return ENOENT;
    while (dirent *entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string error;
        auto candidate = read_node_config(root + "/" + name, &error);
        // For /dev/maple3, a bad board.conf in directory "maple3" ends the search with EIO, while
        // one in "spare" is skipped. The order is that of readdir, so a good directory naming
        // maple3 that is read earlier still wins.
        if (!candidate) {
            // Only a directory meant for this node may fail the open.
            if (name == std::string(device.family) + std::string(device.digits)) {
                std::fprintf(stderr, "zorsim: %s\n", error.c_str());
                return EIO;
            }
            continue;
        }
        // The configured number is printed without leading zeros, so /dev/maple03 does not match a
        // node with number 3 although its path parses.
        if ("/dev/" + candidate->family + std::to_string(candidate->number) == path) {
            config = std::move(*candidate);
            return 0;
        }
    }
    return ENOENT;
}

OpenOutcome open_node(const char *path, int flags)
{
    const char *root = std::getenv("ZORSIM_DIR");
    if (!root || !*root)
        return {false, -1, 0};
    auto device = parse_device_path(path);
    if (!device)
        return {false, -1, 0};

    NodeConfig config;
    // From here on the path counts as simulated: a failure is reported to the program and the real
    // path is not tried.
    if (int error = find_node(root, *device, path, config))
        return {true, -1, error};
    // Tested before the node is looked up, so a refused open changes neither its settings nor its
    // board.
    if (config.driver.busy)
        return {true, -1, config.driver.busy_errno};

    Node &node = node_for(config.dir);
    std::unique_ptr<OpenFile> file;
    {
        std::lock_guard lock(node.mu);
        std::string why;
        // Runs before this open is counted, so that open_files is 0 when no other descriptor is
        // open and a changed kind can still replace the board.
        if (int error = node.configure(config, &why)) {
            std::fprintf(stderr, "zorsim: %s\n", why.c_str());
            return {true, -1, error};
        }
        file = std::make_unique<OpenFile>(node, config.driver, new_magic());
        // Counted at once, so the node cannot be forgotten meanwhile.
        ++node.open_files;
    }
    // A real descriptor number, so simulated nodes never collide with files.
    int fd = memfd_create("zorsim-node", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
    // The table has no slot for a descriptor of max_fd or above, so that one is closed again and
    // reported as EMFILE. The error is saved first because closing may change errno.
    int error = fd < 0 ? errno : fd >= max_fd ? EMFILE : 0;
    std::lock_guard lock(node.mu);
    if (error != 0) {
        --node.open_files;
        if (fd >= 0)
            ::close(fd);
        return {true, -1, error};
    }
    node.journal.opened();
    // Ownership passes to the slot, and close_device takes it back. The store comes last because
    // other threads can find the file from this moment.
    fd_slots()[fd].file.store(file.release());
    return {true, fd, 0};
}

// Map type and offset inside its area of a node mapping offset.
bool decode_map_offset(off_t offset, int &type, off_t &inner)
{
    if (offset < 0)
        return false;
    // The offset selects the map type by window: types 0 and 1 have 256 MiB each, type 2 has 512
    // MiB, types 3 to 6 have 1 MiB each and types 7 to 10 have 64 MiB each. For example,
    // 0x40201000 gives type 5 with inner 0x1000, and 0x84001000 gives type 8 with inner 0x1000.
    // The gap between 0x40400000 and 0x80000000 is refused.
    if (offset < 0x20000000) {
        type = offset < 0x10000000 ? 0 : 1;
        inner = offset % 0x10000000;
    } else if (offset < 0x40000000) {
        type = 2;
        inner = offset - 0x20000000;
    } else if (offset < 0x40400000) {
        type = 3 + static_cast<int>((offset - 0x40000000) / 0x100000);
        inner = (offset - 0x40000000) % 0x100000;
    } else if (offset >= 0x80000000 && offset < 0x90000000) {
        type = 7 + static_cast<int>((offset - 0x80000000) / 0x4000000);
        inner = (offset - 0x80000000) % 0x4000000;
    } else {
        return false;
    }
    return true;
}

} // namespace

OpenOutcome open_device(const char *path, int flags)
{
    if (!path)
        return {false, -1, 0};
    // Exceptions become errno values here, so none unwinds into the program's own open call.
    try {
        return open_node(path, flags);
    } catch (const std::bad_alloc &) {
        return {true, -1, ENOMEM};
    } catch (...) {
        return {true, -1, EIO};
    }
}

bool close_device(int fd)
{
    // As unsigned, a negative descriptor becomes a huge number, so one comparison refuses both
    // ends of the range.
    if (static_cast<unsigned>(fd) >= static_cast<unsigned>(max_fd))
        return false;
    FdSlot &slot = fd_slots()[fd];
    // The exchange hands the file to exactly one of several concurrent closers; the others see
    // null and return false. New FileRefs also come up empty from here on.
    OpenFile *file = slot.file.exchange(nullptr);
    if (!file)
        return false;
    Node &node = file->node();
    {
        // The lock is released before the wait below, since a caller counted in users may itself
        // be waiting for it.
        std::lock_guard lock(node.mu);
        file->shut_down();
        --node.open_files;
        node.journal.closed();
    }
    // Woken waiters and callers queued on the node lock leave quickly.
    while (slot.users.load() != 0)
        std::this_thread::yield();
    delete file;
    return true;
}

bool ioctl_device(int fd, unsigned long request, void *argument, int &result)
{
    FileRef file(fd);
    if (!file)
        return false;
    // Request number 0 is the one accepted; the operation itself is described by the argument.
    if (request != 0) {
        errno = ENOTTY;
        result = -1;
    } else {
        result = file->ioctl(argument);
    }
    return true;
}

bool pwrite_device(int fd, const void *buffer, size_t count, off_t offset, ssize_t &result)
{
    FileRef file(fd);
    if (!file)
        return false;
    try {
        result = file->wait(buffer, count, offset);
    } catch (...) {
        errno = ENOMEM;
        result = -1;
    }
    return true;
}

bool pread_device(int fd, void *buffer, size_t count, off_t offset, ssize_t &result)
{
    FileRef file(fd);
    if (!file)
        return false;
    result = file->completed_id(buffer, count, offset);
    return true;
}

bool mmap_device(int fd, void *address, size_t length, int protection, int flags, off_t offset,
                 MmapFunction real_mmap, void *&result)
{
    FileRef file(fd);
    if (!file)
        return false;
    result = MAP_FAILED;
    int type = 0;
    off_t inner = 0;
    // result is already MAP_FAILED, so each early return below reports failure for a simulated
    // descriptor by returning true.
    if (length == 0 || offset % sysconf(_SC_PAGESIZE) != 0 || !decode_map_offset(offset, type, inner)) {
        errno = EINVAL;
        return true;
    }
    Node &node = file->node();
    std::lock_guard lock(node.mu);
    uint32_t size = file->area_size(type);
    // Testing inner first keeps the subtraction from wrapping. With size 0x100000 and inner
    // 0xFF000, 0x1000 bytes remain, so a length of 0x2000 is refused.
    if (inner > static_cast<off_t>(size) || length > size - static_cast<size_t>(inner)) {
        errno = EINVAL;
        return true;
    }
    int area = node.area_fd(type, size);
    if (area < 0)
        return true;
    // Private mappings copy on write, as the kernel makes them: a mirrored
    // pair mapped private stops aliasing at the first write.
    result = real_mmap(address, length, protection, flags, area, inner);
    // A fixed mapping may have replaced tracked ranges, so these are removed before the new one is
    // added; otherwise the same addresses would be counted twice.
    if (result != MAP_FAILED) {
        untrack_range(result, length);
        track_mapping(&node, result, length);
    }
    return true;
}

void note_unmapped(void *address, size_t length) { untrack_range(address, length); }

} // namespace zorsim::driver
