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

} // namespace zorsim
