// Runs a shell command line as a user types it, for tests of the command-line
// tools: standard output and errors together, and the exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zor::testing {

struct CommandResult {
    int status = -1; // exit status, -1 when the command did not exit normally
    std::string output;
};

inline CommandResult run_shell(const std::string &command_line)
{
    CommandResult r;
    FILE *p = popen((command_line + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace zor::testing
