// Reading container files and wrapping a single image file as a one-entry
// container.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "container_format.h"
#include "session_internal.h"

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

struct image_suffix {
    std::string_view suffix;
    unsigned int type;
};

// Exactly these spellings: .Bit or .sVf are refused.
constexpr image_suffix image_suffixes[] = {
    {".bit", 0}, {".BIT", 0}, {".svf", 1}, {".SVF", 1},
};

bool image_type(std::string_view name, unsigned int *ptype)
{
    for (const image_suffix &row : image_suffixes) {
        if (name.size() >= row.suffix.size() &&
            name.substr(name.size() - row.suffix.size()) == row.suffix) {
            *ptype = row.type;
            return true;
        }
    }
    return false;
}

constexpr uint32_t single_image_version = 0x09090909u;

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

extern "C" int bs_init(bs_handle **ppbs, const char *filename)
{
    if (!ppbs)
        return KU_ERROR_PARAMETER;
    bs_bytes data;
    unsigned int size = 0;
    int result = bs_read_file(filename, 0, &data, &size);
    if (result != KU_OK)
        return result;
    result = bs_new_session(ppbs);
    if (result != KU_OK)
        return result;
    // The session keeps the bytes just read as its own copy.
    return bs_load_container(*ppbs, std::move(data), size);
}

extern "C" int bs_flash_chip(bs_handle **ppbs, const char *filename, int chipid)
{
    if (!ppbs)
        return KU_ERROR_PARAMETER;
    bs_bytes data;
    unsigned int size = 0;
    int result = bs_read_file(filename, bs_entry_header_size, &data, &size);
    if (result != KU_OK)
        return result;
    unsigned int type = 0;
    if (!image_type(filename, &type)) {
        std::printf("Only .bit or .svf files supported.");
        return KU_ERROR_NOTIMPLEMENTED;
    }
    unsigned char *image = data.get() + bs_entry_header_size;
    bs_file_entry header{bs_entry_magic(BS_ANY_BOARD), static_cast<uint32_t>(chipid),
                         single_image_version, type, crc32(image, size), size};
    bs_entry_encode(header, data.get());
    result = bs_new_session(ppbs);
    if (result != KU_OK)
        return result;
    return bs_load_container(*ppbs, std::move(data),
                             static_cast<unsigned int>(size + bs_entry_header_size));
}
