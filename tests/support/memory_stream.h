// A FILE that writes into memory, for running a tool in-process and
// reading what it printed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zor::test {

class MemoryStream {
public:
    MemoryStream() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryStream()
    {
        if (file_)
            std::fclose(file_);
        std::free(data_);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
    std::FILE *file() { return file_; }
    // Everything written so far.
    std::string text()
    {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
    std::FILE *file_;
};

} // namespace zor::test
