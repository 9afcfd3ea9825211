// zorsim run: a program with the simulated driver in place of the kernel's.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "tool.h"

namespace zorsim::tool {

namespace {

// The preload library: ZORSIM_PRELOAD; else, for an installed zorsim, the
// one installed with it (the build tree may be gone); else the one built
// with this tool.
std::string preload_library()
{
    const char *env = std::getenv("ZORSIM_PRELOAD");
    if (env != nullptr && *env != '\0')
        return env;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path installed =
            (self.parent_path() / ZORSIM_PRELOAD_FROM_BINDIR).lexically_normal();
        if (std::filesystem::exists(installed, ec))
            return installed.string();
    }
    return ZORSIM_PRELOAD_PATH;
}

void prepend_env(const char *name, const std::string &value, const char *separator)
{
    const char *old = std::getenv(name);
    std::string v = old != nullptr && *old != '\0' ? value + separator + old : value;
    setenv(name, v.c_str(), 1);
}

} // namespace

int run(const std::string &boards, const std::vector<std::string> &command)
{
    if (command.empty())
        return usage("run", "needs a directory, -- and a command");
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(boards, ec);
    if (ec || !std::filesystem::is_directory(dir, ec))
        return fail(boards + ": not a directory");
    std::string library = preload_library();
    if (access(library.c_str(), R_OK) != 0)
        return fail(library + ": " + std::strerror(errno));

    setenv("ZORSIM_DIR", dir.c_str(), 1);
    prepend_env("LD_PRELOAD", library, ":");
    // Sanitizer-built programs refuse a library preloaded ahead of their
    // runtime unless told otherwise.
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    setenv("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str(), 1);

    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    return fail(command[0] + ": " + std::strerror(errno));
}

} // namespace zorsim::tool
