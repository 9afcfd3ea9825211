// Runs zorctl in-process and keeps what it printed.
#pragma once

#include <string>
#include <vector>

#include "../support/memory_stream.h"
#include "zorctl.h"

namespace zorctl_test {

// Calls zorctl's entry point inside the test process, with the program name put before the given
// arguments, and returns its status with the texts collected from two memory streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline Outcome run(std::vector<const char *> args)
{
    args.insert(args.begin(), "zorctl");
    zor::test::MemoryStream out, err;
    int status = zorctl::run(static_cast<int>(args.size()), args.data(), out.file(), err.file());
    return {status, out.text(), err.text()};
}

} // namespace zorctl_test
