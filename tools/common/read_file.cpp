// Whole files in one allocation, with room reserved before the contents.
#include "read_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vizovi.h"

namespace {

struct unique_fd {
    int fd;
    explicit unique_fd(int f) : fd(f) {}
    unique_fd(const unique_fd &) = delete;
    unique_fd &operator=(const unique_fd &) = delete;
    ~unique_fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool read_all(int fd, unsigned char *out, size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

int bs_read_file(const char *filename, size_t reserve, bs_bytes *pdata, unsigned int *psize)
{
    if (!filename)
        return KU_ERROR_FILEREAD;
    unique_fd file(::open(filename, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        return KU_ERROR_FILEREAD;
    // The size is a 32-bit count in the container; a larger file must not
    // wrap to a small one.
    auto size = static_cast<unsigned long long>(st.st_size);
    if (st.st_size < 0 || size > 0xFFFFFFFFull - reserve)
        return KU_ERROR_FILEREAD;
    if (size == 0)
        return KU_ERROR_FILESEEK;
    bs_bytes data(static_cast<unsigned char *>(std::malloc(reserve + size)));
    if (!data)
        return KU_ERROR_MALLOC;
    if (!read_all(file.fd, data.get() + reserve, size))
        return KU_ERROR_FILEREAD;
    *pdata = std::move(data);
    *psize = static_cast<unsigned int>(size);
    return KU_OK;
}
