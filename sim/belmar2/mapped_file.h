// A file mapped shared, read-write, owned for the object's lifetime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorsim::belmar2 {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Opens a file of exactly `size` bytes and maps it; with `create` a
    // missing file is created.  A new or shorter file is extended with a
    // hole, which reads as zeros; a longer one is refused.  Returns 0 or an
    // errno value.
    int open(const std::string &path, size_t size, bool create = true);

    uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    int fd() const { return fd_; }
    bool is_open() const { return data_ != nullptr; }

    // Returns a range of the file to zeros, dropping its blocks where the
    // file system allows.
    void zero(size_t offset, size_t length);

private:
    void reset();

    int fd_ = -1;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// Holds an exclusive advisory lock on an open descriptor.
class FileLock {
public:
    explicit FileLock(int fd);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int fd_;
};

} // namespace zorsim::belmar2
