// Reading the calling program's memory at an address it put into a
// request.  The interposer runs the driver inside the caller's process, so
// the address is one of this process; it is read the way a kernel driver
// copies from user space: an address that is not mapped readable fails
// instead of crashing the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zorsim::ospreyx {

// Copies size bytes from the caller's address into `into`; false when any
// of them cannot be read.
bool copy_from_caller(void *into, uint64_t address, size_t size);

// The NUL-terminated text at the caller's address, read up to its NUL and
// never more than limit bytes.  Sets `unreadable` when the bytes cannot be
// read; returns nothing when no NUL is found within limit bytes either.
std::optional<std::string> text_from_caller(uint64_t address, size_t limit, bool &unreadable);

} // namespace zorsim::ospreyx
