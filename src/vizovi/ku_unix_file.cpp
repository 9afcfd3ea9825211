#include "ku_unix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include "vizovi.h"

namespace {

// The temporary file of a rewrite: one name per folder is enough, since
// the folder's lock lets one saver at a time write it, and a saver that
// died leaves it for the next to overwrite.
constexpr const char *temporary_name = ".zor.rc.new";

// Links followed before giving up, as the kernel's own limit on a path.
constexpr int links_max = 40;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

UniqueFd open_folder(int at, const std::string &path)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // An absolute folder is opened by its path alone, so that the simulated
    // system folder stands in for the real one.
    if (!path.empty() && path[0] == '/')
        return UniqueFd(::open(path.c_str(), flags));
    return UniqueFd(::openat(at, path.c_str(), flags));
}

// Reads all of fd (at most max bytes).  KU_OK, FILEREAD or MALLOC.
int read_all(int fd, size_t max, std::string &content, int read_error)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return read_error;
    if (static_cast<unsigned long long>(st.st_size) > max)
        return KU_ERROR_MALLOC;
    try {
        content.assign(static_cast<size_t>(st.st_size), '\0');
    } catch (const std::bad_alloc &) {
        return KU_ERROR_MALLOC;
    }
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return read_error; // a short read: the file changed under us or failed
        done += static_cast<size_t>(n);
    }
    return KU_OK;
}

bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The folder and name of the file that folder/name finally names, links
// followed; false on a loop, a dangling folder or a name too long.
bool resolve_links(UniqueFd &folder, std::string &name)
{
    for (int i = 0; i < links_max; ++i) {
        struct stat st {};
        if (fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT; // a new file is made under this name
        if (!S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t n = readlinkat(folder.get(), name.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return false;
        const std::string link(target, static_cast<size_t>(n));
        const size_t slash = link.rfind('/');
        if (slash != std::string::npos) {
            UniqueFd next = open_folder(folder.get(), slash == 0 ? "/" : link.substr(0, slash));
            if (!next.ok())
                return false;
            folder = std::move(next);
        }
        name = slash == std::string::npos ? link : link.substr(slash + 1);
        if (name.empty())
            return false;
    }
    return false;
}

// Holds flock on a descriptor until destroyed.
class FolderLock {
public:
    explicit FolderLock(int fd) : fd_(fd)
    {
        int r;
        do
            r = flock(fd_, LOCK_EX);
        while (r != 0 && errno == EINTR);
        locked_ = r == 0;
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock()
    {
        if (locked_)
            flock(fd_, LOCK_UN);
    }
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_;
};

} // namespace

int ku_file_read(const char *folder, const char *name, size_t max, std::string &content)
{
    UniqueFd dir = open_folder(AT_FDCWD, folder);
    if (!dir.ok())
        return KU_ERROR_FILEREAD;
    UniqueFd fd(::openat(dir.get(), name, O_RDONLY | O_CLOEXEC));
    if (!fd.ok())
        return KU_ERROR_FILEREAD;
    return read_all(fd.get(), max, content, KU_ERROR_FILEREAD);
}

int ku_file_replace(const char *folder_path, const char *name_in, size_t max, ku_file_rewriter rewrite,
                    const void *context)
{
    UniqueFd folder = open_folder(AT_FDCWD, folder_path);
    if (!folder.ok())
        return KU_ERROR_FILEWRITE;
    std::string name = name_in;
    if (!resolve_links(folder, name))
        return KU_ERROR_FILEWRITE;
    // The lock is on the folder, which the rename leaves in place.
    FolderLock lock(folder.get());
    if (!lock.locked())
        return KU_ERROR_FILEWRITE;

    std::string old;
    mode_t mode = 0;
    struct stat st {};
    bool exists = false;
    {
        UniqueFd in(::openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.ok()) {
            if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
                return KU_ERROR_FILEWRITE;
            exists = true;
            mode = st.st_mode & 07777;
            if (int res = read_all(in.get(), max, old, KU_ERROR_FILEWRITE); res != KU_OK)
                return res;
        } else if (errno != ENOENT) {
            return KU_ERROR_FILEWRITE;
        }
    }
    std::string content;
    try {
        content = rewrite(old, context);
    } catch (const std::bad_alloc &) {
        return KU_ERROR_MALLOC;
    }

    // A new file gets the creation mode the umask allows; an old one keeps its own.
    UniqueFd out(::openat(folder.get(), temporary_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.ok())
        return KU_ERROR_FILEWRITE;
    bool ok = true;
    if (exists) {
        ok = fchmod(out.get(), mode) == 0;
        if (ok && geteuid() == 0)
            ok = fchown(out.get(), st.st_uid, st.st_gid) == 0;
    }
    ok = ok && write_all(out.get(), content) && fsync(out.get()) == 0;
    ok = ::close(out.release()) == 0 && ok;
    if (!ok || renameat(folder.get(), temporary_name, folder.get(), name.c_str()) != 0) {
        unlinkat(folder.get(), temporary_name, 0);
        return KU_ERROR_FILEWRITE;
    }
    // The rename itself is made durable with the folder.
    fsync(folder.get());
    return KU_OK;
}
