// A file written under a temporary name beside its final name and renamed
// into place only when complete: a failed or interrupted write never leaves
// a truncated file under the final name.
#ifndef ZORBOOTSTRAP_ATOMIC_FILE_H
#define ZORBOOTSTRAP_ATOMIC_FILE_H

#include <cstddef>
#include <string>

class bs_atomic_file {
public:
    bs_atomic_file() = default;
    bs_atomic_file(const bs_atomic_file &) = delete;
    bs_atomic_file &operator=(const bs_atomic_file &) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~bs_atomic_file();

    // Each returns KU_OK or KU_ERROR_FILEWRITE.
    int open(const char *path);
    int write(const void *data, size_t size);
    // Flushes to disk, closes and renames over the final name.
    int commit();

private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

#endif
