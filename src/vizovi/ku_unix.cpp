// Transport on the device node: the only code that opens, closes, maps and
// sends requests to a board's node.  errno becomes a KU_ERROR_* code here
// and nowhere else.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "ku_internal.h"

namespace {

// Reports of this layer are not fatal: the caller goes on with the status.
constexpr const char *unix_source = "src/vizovi/ku_unix.cpp";

void unix_assert(const char *test, int line)
{
    std::fprintf(stderr, "Assert Failed\n%s\nFile:'%s':%d\n", test, unix_source, line);
}

// Why a node could not be opened: missing, not ours to open, or taken.
int open_failure(int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return KU_ERROR_DEVICENOTFOUND;
    case EACCES:
    case EPERM:
        return KU_ERROR_USERNOTALLOWED;
    default:
        return KU_ERROR_DEVICEINUSE;
    }
}

// File offset of each map type; the driver tells areas apart by offset.
constexpr std::array<off_t, ku_maptype_last + 1> map_offsets = {
    0,          0x10000000,  0x20000000,  0x40000000,  0x40100000,  0x40200000,
    0x40300000, 0x80000000L, 0x84000000L, 0x88000000L, 0x8C000000L,
};

// An address range owned until released; unmapped when still owned.
class Reservation {
public:
    Reservation(void *addr, size_t len) : addr_(addr), len_(len) {}
    Reservation(const Reservation &) = delete;
    Reservation &operator=(const Reservation &) = delete;
    ~Reservation()
    {
        if (addr_ != MAP_FAILED)
            munmap(addr_, len_);
    }
    char *get() const { return static_cast<char *>(addr_); }
    bool ok() const { return addr_ != MAP_FAILED; }
    char *release()
    {
        char *a = get();
        addr_ = MAP_FAILED;
        return a;
    }

private:
    void *addr_;
    size_t len_;
};

int map_failed(char **addr, int *size)
{
    *addr = nullptr;
    *size = 0;
    return KU_ERROR_MMAPFAILED;
}

} // namespace

int ox_driver_unix_open(const char *devicename, int *pfd)
{
    int fd = open(devicename, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *pfd = -1;
        return open_failure(errno);
    }
    *pfd = fd;
    return KU_OK;
}

int ox_driver_unix_close(int fd)
{
    if (fd < 0)
        return KU_OK;
    return close(fd) == 0 ? KU_OK : KU_ERROR_IOCTL_FAILED;
}

int ox_driver_unix_ioctl(int fd, int /*code*/, oxlink_base *p)
{
    // The request code travels in the record; the ioctl number is always 0.
    if (ioctl(fd, 0, p) != 0)
        return KU_ERROR_IOCTL_FAILED;
    return static_cast<int>(p->cmd_reply);
}

int ox_driver_unix_asyncioctl(int fd, int /*code*/, oxlink_base *p, int *pmagic)
{
    if (ioctl(fd, 0, p) != 0)
        return KU_ERROR_IOCTL_FAILED;
    *pmagic = static_cast<int>(p->cmd_magic);
    return static_cast<int>(p->cmd_reply);
}

int ox_driver_unix_asyncpoll(int fd, int magic, int *pmagic, int timeout)
{
    const int32_t wait[2] = {magic, timeout};
    ssize_t n = pwrite(fd, wait, sizeof(wait), 0);
    if (n == static_cast<ssize_t>(sizeof(wait))) {
        if (magic != 0) {
            *pmagic = magic;
        } else {
            ssize_t res = pread(fd, pmagic, sizeof(*pmagic), 0);
            if (res != static_cast<ssize_t>(sizeof(*pmagic)))
                unix_assert("res == sizeof(*pmagic)", __LINE__);
        }
        return KU_OK;
    }
    int status = KU_ERROR_CANCELED;
    if (n < 0 && errno == EAGAIN) {
        status = KU_ACTIVE;
        if (timeout < 0)
            unix_assert("timeout >= 0", __LINE__);
    }
    if (magic != 0 && magic != *pmagic)
        unix_assert("(magic == 0) || (magic == *pmagic)", __LINE__);
    return status;
}

int ox_driver_unix_asyncready(int fd, int magic, oxlink_base *p, int /*size*/, int drivermagic, int *pres)
{
    const auto id = static_cast<uint32_t>(magic);
    const auto dmagic = static_cast<uint32_t>(drivermagic);
    if (pres != nullptr) {
        *p = oxlink_base{ku_completion_size, dmagic, OXLINK_REQ_STATUS, id};
        *pres = ox_driver_unix_ioctl(fd, OXLINK_REQ_STATUS, p);
    }
    *p = oxlink_base{ku_completion_size, dmagic, OXLINK_REQ_FETCH, id};
    return ox_driver_unix_ioctl(fd, OXLINK_REQ_FETCH, p);
}

int ox_driver_unix_asynccancel(int fd, int magic)
{
    oxlink_unixcancel cancel;
    ku_record_init(&cancel);
    cancel.base.cmd_code = OXLINK_REQ_CANCEL;
    cancel.cancel_all = magic == 0 ? 1 : 0;
    cancel.irpmagic = static_cast<uint32_t>(magic);
    return ox_driver_unix_ioctl(fd, OXLINK_REQ_CANCEL, &cancel.base);
}

int ox_driver_unix_mmap(int fd, int type, char **addr, int *size, int preferedsize, int bmirror)
{
    if (type < 0 || type > ku_maptype_last)
        return KU_ERROR_PARAMETER;
    if (preferedsize <= 0)
        return map_failed(addr, size);
    const off_t offset = map_offsets[static_cast<size_t>(type)];
    const auto len = static_cast<size_t>(preferedsize);
    constexpr int prot = PROT_READ | PROT_WRITE;

    if (!bmirror) {
        void *m = mmap(nullptr, len, prot, MAP_SHARED, fd, offset);
        if (m == MAP_FAILED)
            return map_failed(addr, size);
        *addr = static_cast<char *>(m);
        *size = preferedsize;
        return KU_OK;
    }

    // Two views of the same file range back to back, so that data running
    // over the end continues at the start.  Both must be shared: a private
    // copy would split on the first write and the views would drift apart.
    Reservation area(mmap(nullptr, 2 * len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), 2 * len);
    if (!area.ok())
        return map_failed(addr, size);
    char *first = area.get();
    if (mmap(first, len, prot, MAP_SHARED | MAP_FIXED, fd, offset) != first)
        return map_failed(addr, size);
    if (mmap(first + len, len, prot, MAP_SHARED | MAP_FIXED, fd, offset) != first + len)
        return map_failed(addr, size);
    *addr = area.release();
    *size = preferedsize;
    return KU_OK;
}

int ox_driver_unix_munmap(int /*fd*/, int /*type*/, char *addr, int size, int bmirror)
{
    size_t len = static_cast<size_t>(size);
    if (bmirror)
        len *= 2;
    return munmap(addr, len) == 0 ? KU_OK : KU_ERROR_MMAPFAILED;
}
