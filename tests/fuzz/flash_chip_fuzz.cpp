// bs_flash_chip: a single image file whose name and contents come from the
// input.  The first byte gives the name's length, the next four the chip
// id; the rest after the name is the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bootstrap.h"
#include "registry_walk.h"

namespace {

// A scratch directory, removed when the fuzzer ends.
struct WorkDir {
    WorkDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~WorkDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string &work_dir()
{
    static WorkDir dir;
    return dir.path;
}

bool write_file(const std::string &path, const std::string &contents)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    ::close(fd);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    auto name_length = input.ConsumeIntegral<uint8_t>();
    auto chipid = input.ConsumeIntegral<int32_t>();
    std::string name = input.ConsumeBytesAsString(name_length);
    // A name is one file in the work directory; an empty one names the
    // directory itself.
    for (char &c : name)
        if (c == '/' || c == '\0')
            c = '_';
    std::string contents = input.ConsumeRemainingBytesAsString();
    std::string path = work_dir() + "/" + name;
    bool written = !name.empty() && name != "." && name != ".." && write_file(path, contents);

    bs_handle *pbs = nullptr;
    // Its refusal of a name prints a line; the output is not the point here.
    int result = bs_flash_chip(&pbs, path.c_str(), chipid);
    if (result == KU_OK)
        zorfuzz::walk_registry(pbs);
    bs_free(pbs);
    if (written)
        ::unlink(path.c_str());
    return 0;
}
