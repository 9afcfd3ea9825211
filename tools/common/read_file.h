// Whole files into memory, as the updater and the tools read containers
// and images.
#ifndef ZORTOOLS_READ_FILE_H
#define ZORTOOLS_READ_FILE_H

#include <cstddef>
#include <cstdlib>
#include <memory>

struct bs_malloc_deleter {
    void operator()(void *p) const noexcept { std::free(p); }
};
// Bytes from std::malloc: the session releases its container copy with free.
using bs_bytes = std::unique_ptr<unsigned char[], bs_malloc_deleter>;

// Whole file into memory: KU_ERROR_FILEREAD when it cannot be opened, is
// read short or is larger than a 32-bit count; KU_ERROR_FILESEEK when
// empty; KU_ERROR_MALLOC.  reserve bytes stay free before the contents.
int bs_read_file(const char *filename, size_t reserve, bs_bytes *pdata, unsigned int *psize);

#endif
