// Version words as the tools print them.
#ifndef ZORTOOLS_VERSION_TEXT_H
#define ZORTOOLS_VERSION_TEXT_H

#include <cstdint>
#include <string>

namespace zortools {

// "major.minor.patch.fix" of a version word (fix in the top byte, then
// major, minor and patch).
std::string version_text(uint32_t word);

} // namespace zortools

#endif
