/*
 * Stores each flash as two files, a raw image and a small identification record, and reads both
 * back on demand. The object holds nothing but the directory, so every call opens its own
 * descriptors and sees what the files contain at that moment. identity() and image() look at one
 * file each and do not consult the other.
 */
#include "flash_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorsim::ospreyx {

namespace {

// "OXID": an identification sector that was written completely.
constexpr uint32_t identity_magic = 0x4449584F;
// Flashes are written a sector at a time, as the chips take them.
constexpr size_t sector_size = 0x10000;

// Written to disk byte for byte, so field order, sizes and the host's byte order are the file
// format: 4 + 4 + 256 = 264 bytes.
struct IdentitySector {
    uint32_t magic;
    uint32_t version;
    char description[description_size];
};

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// pwrite may take fewer bytes than asked, so the loop moves on by what was written. A return of 0
// counts as failure, or the loop could spin for ever; size 0 succeeds without a call.
bool write_all(int fd, const void *data, size_t size, off_t offset)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool read_all(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    off_t offset = 0;
    while (size > 0) {
        ssize_t n = pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before size bytes is a failure too, so a truncated file counts as
        // unreadable.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

std::string failure(const std::string &path) { return path + ": " + std::strerror(errno); }

} // namespace

std::string FlashStore::image_path(uint32_t flash) const
{
    return dir_ + "/flash" + std::to_string(flash) + ".img";
}

std::string FlashStore::identity_path(uint32_t flash) const
{
    return dir_ + "/flash" + std::to_string(flash) + ".id";
}

FlashIdentity FlashStore::identity(uint32_t flash) const
{
    FlashIdentity out;
    Fd fd(open(identity_path(flash).c_str(), O_RDONLY | O_CLOEXEC));
    IdentitySector sector{};
    if (!fd.ok() || !read_all(fd.get(), &sector, sizeof sector) || sector.magic != identity_magic)
        return out;
    out.written = true;
    out.version = sector.version;
    // The bound keeps the read inside the field even when a file holds no NUL there.
    out.description.assign(sector.description, strnlen(sector.description, sizeof sector.description));
    return out;
}

std::vector<uint8_t> FlashStore::image(uint32_t flash) const
{
    Fd fd(open(image_path(flash).c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<uint8_t> bytes(flash_size);
    // Only the length matters here: after an interrupted programming this can return a full image
    // while identity() reports nothing written.
    if (!fd.ok() || !read_all(fd.get(), bytes.data(), bytes.size()))
        return {};
    return bytes;
}

std::string FlashStore::program(uint32_t flash, std::span<const uint8_t> data, uint32_t version,
                                std::string_view description) const
{
    if (!is_flash(flash))
        return "no flash " + std::to_string(flash);
    if (data.size() > flash_size)
        return "image larger than the flash";

    std::string id_path = identity_path(flash);
    Fd id(open(id_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!id.ok() || ftruncate(id.get(), 0) != 0)
        return failure(id_path);

    std::string img_path = image_path(flash);
    Fd img(open(img_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    // Fixes the length before the first sector is written; bytes already in the file stay until
    // their sector is overwritten.
    if (!img.ok() || ftruncate(img.get(), static_cast<off_t>(flash_size)) != 0)
        return failure(img_path);
    static const uint8_t zeros[sector_size] = {};
    // With 0x18000 bytes of data, the first sector is all data, the second takes 0x8000 bytes of
    // data and 0x8000 zeros, and the other 126 are zeros.
    for (size_t at = 0; at < flash_size; at += sector_size) {
        const uint8_t *sector = at < data.size() ? data.data() + at : zeros;
        size_t from_data = at < data.size() ? std::min(sector_size, data.size() - at) : 0;
        if (!write_all(img.get(), sector, from_data, static_cast<off_t>(at)) ||
            !write_all(img.get(), zeros, sector_size - from_data, static_cast<off_t>(at + from_data)))
            return failure(img_path);
    }

    IdentitySector sector{};
    sector.magic = identity_magic;
    sector.version = version;
    // The sector starts zeroed and at most 255 bytes are copied, so a NUL always remains.
    std::memcpy(sector.description, description.data(), std::min(description.size(), description_size - 1));
    if (!write_all(id.get(), &sector, sizeof sector, 0))
        return failure(id_path);
    return {};
}

} // namespace zorsim::ospreyx
