// The calling program's memory at an address it put into a request (a
// JTAG image, a DMA or capture buffer).  The interposer runs the driver
// inside the caller's process, so the address is one of this process; it
// is read and written the way a kernel driver copies from and to user
// space: an address range that is not wholly mapped (readable, or
// writable) fails instead of crashing the program, and a range that wraps
// around the address space or starts at 0 is refused before any byte
// moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorsim {

// Copies size bytes from the caller's address into `into`; false when any
// of them cannot be read.
bool copy_from_caller(void *into, uint64_t address, size_t size);

// Copies size bytes to the caller's address; false when any of them cannot
// be written (the bytes before the first unwritable page may have been).
bool copy_to_caller(uint64_t address, const void *from, size_t size);

// The NUL-terminated text at the caller's address, read up to its NUL and
// never more than limit bytes.  Sets `unreadable` when the bytes cannot be
// read; returns nothing when no NUL is found within limit bytes either.
std::optional<std::string> text_from_caller(uint64_t address, size_t limit, bool &unreadable);

enum class CallerAccess {
    read,
    write
};

// The caller's mappings, for a request that moves large ranges itself
// (DMA): it checks every range here once, then copies with plain memory
// access instead of a system call per copy.
//
//   CallerMappings mappings;
//   if (!mappings.allow(address, size, CallerAccess::read)) ... refuse
//
// The kernel is asked for the one mapping at an address; a kernel without
// that query lists all of them as text, read once per object.  Not for use
// across requests: the program may map and unmap between them.
class CallerMappings {
public:
    CallerMappings();
    // The mappings listed in `maps`, the text form of /proc/self/maps.
    explicit CallerMappings(std::string_view maps);
    ~CallerMappings();
    CallerMappings(const CallerMappings &) = delete;
    CallerMappings &operator=(const CallerMappings &) = delete;

    // Whether every byte of the range lies in mappings that allow `access`;
    // false as well for a range at 0 or one that wraps.
    bool allow(uint64_t address, size_t size, CallerAccess access);

private:
    struct Mapping {
        uint64_t start = 0;
        uint64_t end = 0;
        bool readable = false;
        bool writable = false;
    };

    std::optional<Mapping> covering(uint64_t address);
    std::optional<Mapping> asked(uint64_t address);
    std::optional<Mapping> listed(uint64_t address) const;

    int fd_ = -1;
    bool query_ = true;
    std::vector<Mapping> list_;
    Mapping last_;
};

} // namespace zorsim
