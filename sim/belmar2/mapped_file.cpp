/*
 * Keeps a descriptor and its shared mapping as one resource: open() ends with both or neither,
 * reset() gives both back, and a move hands them over. Writes through data() therefore reach the
 * file. FileLock holds flock() on a descriptor for the length of a scope.
 */
#include "mapped_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zorsim::belmar2 {

MappedFile::~MappedFile() { reset(); }

MappedFile::MappedFile(MappedFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0))
{
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    // Without this test, reset() would unmap the very data about to be moved.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedFile::reset()
{
    if (data_ != nullptr)
        munmap(data_, size_);
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
}

int MappedFile::open(const std::string &path, size_t size, bool create)
{
    reset();
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // O_EXCL makes the call fail with EEXIST if another process creates the file after the first
    // try.
    if (fd < 0 && errno == ENOENT && create)
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    // Owned from here on, so that reset() closes it on the error paths below; they save errno
    // first because reset() may change it.
    fd_ = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int err = errno;
        reset();
        return err;
    }
    if (static_cast<uint64_t>(st.st_size) > size) {
        reset();
        return EFBIG;
    }
    if (static_cast<uint64_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        int err = errno;
        reset();
        return err;
    }
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        int err = errno;
        reset();
        return err;
    }
    data_ = static_cast<uint8_t *>(p);
    size_ = size;
    return 0;
}

void MappedFile::zero(size_t offset, size_t length)
{
    // Clips the range without adding offset and length, whose sum could overflow.
    if (offset >= size_)
        return;
    if (length > size_ - offset)
        length = size_ - offset;
    // Where holes cannot be punched, the zeros are written through the mapping instead.
    if (fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) != 0)
        std::memset(data_ + offset, 0, length);
}

FileLock::FileLock(int fd) : fd_(fd)
{
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() { flock(fd_, LOCK_UN); }

} // namespace zorsim::belmar2
