#include "atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vizovi.h"

namespace {

// As many links as the system itself follows in one path.
constexpr int max_link_hops = 40;

std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path with every symbolic link at its end followed; the last target
// need not exist.  Empty after a loop or an unreadable link.
std::string final_target(std::string path)
{
    for (int hop = 0; hop < max_link_hops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof(link) - 1);
        if (n <= 0)
            return {};
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : folder_of(path) + "/" + link;
    }
    return {};
}

// The mode a newly created file gets: 0666 less the umask.
mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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
    target_ = final_target(path);
    if (target_.empty())
        return KU_ERROR_FILEWRITE;
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0)
        return errno == ENOENT ? open_temporary(nullptr) : KU_ERROR_FILEWRITE;
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
        return open_in_place();
    return open_temporary(&st);
}

int bs_atomic_file::open_in_place()
{
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0 ? KU_OK : KU_ERROR_FILEWRITE;
}

int bs_atomic_file::open_temporary(const struct stat *existing)
{
    // A short name in the same folder: it fits wherever the final name fits.
    std::string name = folder_of(target_) + "/.zorXXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return KU_ERROR_FILEWRITE;
    fd_ = fd;
    temp_ = std::move(name);
    // The replaced file keeps its mode and owner; a new one is made as
    // any other program would make it.
    const mode_t mode = existing ? existing->st_mode & 07777 : new_file_mode();
    bool kept = ::fchmod(fd_, mode) == 0;
    if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()))
        kept = kept && ::fchown(fd_, existing->st_uid, existing->st_gid) == 0;
    if (kept)
        return KU_OK;
    // Another user's file that cannot be given back to them: write it in
    // place, which keeps its owner.
    discard();
    return existing ? open_in_place() : KU_ERROR_FILEWRITE;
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
    if (temp_.empty()) {
        // A device or FIFO may not sync; what counts is that it took the data.
        const int closed = ::close(fd_);
        fd_ = -1;
        return closed == 0 ? KU_OK : KU_ERROR_FILEWRITE;
    }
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
