// The file a dump writes.  An ordinary file (or a name not yet taken) is
// written under a temporary name beside it and renamed into place only when
// complete, so a failed or interrupted write never leaves a truncated file
// under the final name; the file keeps its mode and owner.  A symbolic link
// is followed to its final target, which is written the same way.  A device
// node, a FIFO or a file with several links is written in place, created or
// truncated as any program would, so that what reads it or the other names
// of it see the data.
#ifndef ZORTOOLS_ATOMIC_FILE_H
#define ZORTOOLS_ATOMIC_FILE_H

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
    // Flushes to disk, closes and (for a temporary file) renames over the
    // final name.
    int commit();

private:
    void discard();
    int open_in_place();
    int open_temporary(const struct stat *existing);

    std::string target_; // the final target, symbolic links followed
    std::string temp_;   // empty when writing in place
    int fd_ = -1;
};

#endif
