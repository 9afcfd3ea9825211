// The program number the updater and the tools open boards with.
#ifndef ZORTOOLS_OPEN_PROGRAM_H
#define ZORTOOLS_OPEN_PROGRAM_H

namespace zortools {

// The driver skips its version check for it, so that a board with an
// older driver can still be listed and updated.
inline constexpr int open_program = 14;

} // namespace zortools

#endif
