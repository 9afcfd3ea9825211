// Captures what the code under test writes to standard output or standard
// error, byte for byte, by pointing the descriptor at a temporary file.
#ifndef ZOR_TESTS_STREAM_CAPTURE_H
#define ZOR_TESTS_STREAM_CAPTURE_H

#include <cstdio>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace zor::test {

class StreamCapture {
public:
    // stream is stdout or stderr.
    explicit StreamCapture(std::FILE *stream) : stream_(stream), fd_(fileno(stream))
    {
        std::fflush(stream_);
        file_ = std::tmpfile();
        if (file_ == nullptr)
            throw std::runtime_error("tmpfile failed");
        saved_ = dup(fd_);
        if (saved_ < 0 || dup2(fileno(file_), fd_) < 0) {
            std::fclose(file_);
            throw std::runtime_error("cannot redirect the stream");
        }
    }

    StreamCapture(const StreamCapture &) = delete;
    StreamCapture &operator=(const StreamCapture &) = delete;

    ~StreamCapture() { restore(); }

    // Everything written since the start (or the last call), flushed first.
    std::string take()
    {
        std::fflush(stream_);
        std::string text;
        char chunk[4096];
        std::rewind(file_);
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text.append(chunk, n);
        // Start afresh so that the next take() sees only what follows.
        if (ftruncate(fileno(file_), 0) != 0)
            throw std::runtime_error("ftruncate failed");
        std::rewind(file_);
        return text;
    }

private:
    void restore()
    {
        if (file_ == nullptr)
            return;
        std::fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        std::fclose(file_);
        file_ = nullptr;
    }

    std::FILE *stream_;
    int fd_;
    int saved_ = -1;
    std::FILE *file_ = nullptr;
};

} // namespace zor::test

#endif
