#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "vizovi.h"

namespace {

// Names already taken by another writer are skipped; a hundred in one
// folder means something else is wrong.
constexpr int temp_name_attempts = 100;

} // namespace

bs_atomic_file::~bs_atomic_file() { discard(); }

void bs_atomic_file::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

int bs_atomic_file::open(const char *path)
{
    discard();
    if (!path || !*path)
        return KU_ERROR_FILEWRITE;
    target_ = path;
    for (int attempt = 0; attempt < temp_name_attempts; ++attempt) {
        std::string name =
            target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // Mode 0666 as for any new file: the umask applies.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(name);
            return KU_OK;
        }
        if (errno != EEXIST)
            break;
    }
    return KU_ERROR_FILEWRITE;
}

int bs_atomic_file::write(const void *data, size_t size)
{
    if (fd_ < 0)
        return KU_ERROR_FILEWRITE;
    auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        ssize_t done = ::write(fd_, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return KU_ERROR_FILEWRITE;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return KU_OK;
}

int bs_atomic_file::commit()
{
    if (fd_ < 0)
        return KU_ERROR_FILEWRITE;
    // Data on disk before the rename, so that a power loss cannot leave a
    // renamed but empty file.
    int synced = ::fsync(fd_);
    int closed = ::close(fd_);
    fd_ = -1;
    if (synced != 0 || closed != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return KU_ERROR_FILEWRITE;
    }
    temp_.clear();
    return KU_OK;
}
