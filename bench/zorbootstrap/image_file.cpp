/*
 * Loads a named image from the firmware directory, or generates substitute bytes and writes them
 * to a temporary file, so that a caller gets both the bytes and a path to a file holding them.
 * Each name is resolved once; later calls return the same object from a static map.
 */
#include "image_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace zor::bench {

namespace {

std::vector<unsigned char> read_all(const std::string &path, bool *found)
{
    // Opening at the end makes tellg() give the file size, hence the seek back before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    *found = static_cast<bool>(in);
    if (!in)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string write_temporary(const std::vector<unsigned char> &bytes)
{
    char path[] = "/tmp/zor-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    const unsigned char *p = bytes.data();
    size_t left = bytes.size();
    // write() may accept fewer bytes than asked, so this continues from where it stopped.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            close(fd);
            unlink(path);
            throw std::runtime_error("cannot write the stand-in image");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

} // namespace

// The builtin test keeps the real firmware file from being deleted.
ImageFile::~ImageFile()
{
    if (!builtin && !path.empty())
        unlink(path.c_str());
}

const ImageFile &image_file(const std::string &name,
                            const std::function<std::vector<unsigned char>()> &make_stand_in)
{
    // Entries are never erased, so returned references hold until static destruction, which also
    // runs ~ImageFile.
    static std::map<std::string, std::unique_ptr<ImageFile>> files;
    auto &slot = files[name];
    if (slot)
        return *slot;
    slot = std::make_unique<ImageFile>();
    const std::string dir = ZOR_FIRMWARE_DIR;
    if (!dir.empty()) {
        bool found = false;
        slot->bytes = read_all(dir + "/" + name, &found);
        if (found) {
            slot->path = dir + "/" + name;
            slot->builtin = true;
            return *slot;
        }
    }
    slot->bytes = make_stand_in();
    slot->path = write_temporary(slot->bytes);
    return *slot;
}

} // namespace zor::bench
