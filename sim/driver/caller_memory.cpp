#include "driver/caller_memory.h"

#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace zorsim {

namespace {

// process_vm_readv on our own process reports an unmapped address as
// EFAULT, as copy_from_user would, rather than faulting.  It may stop
// early at the first unreadable page; what came before is kept.
size_t read_some(void *into, uint64_t address, size_t size)
{
    size_t done = 0;
    while (done < size) {
        iovec local{static_cast<char *>(into) + done, size - done};
        iovec remote{reinterpret_cast<void *>(static_cast<uintptr_t>(address + done)), size - done};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// process_vm_writev likewise refuses a page that is not writable.
size_t write_some(uint64_t address, const void *from, size_t size)
{
    size_t done = 0;
    while (done < size) {
        iovec local{const_cast<char *>(static_cast<const char *>(from)) + done, size - done};
        iovec remote{reinterpret_cast<void *>(static_cast<uintptr_t>(address + done)), size - done};
        ssize_t n = process_vm_writev(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool valid_range(uint64_t address, size_t size) { return address != 0 && address + size >= address; }

} // namespace

bool copy_from_caller(void *into, uint64_t address, size_t size)
{
    return valid_range(address, size) && read_some(into, address, size) == size;
}

bool copy_to_caller(uint64_t address, const void *from, size_t size)
{
    return valid_range(address, size) && write_some(address, from, size) == size;
}

// Read page by page: a short text may end just before an unmapped page.
std::optional<std::string> text_from_caller(uint64_t address, size_t limit, bool &unreadable)
{
    unreadable = false;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    std::string text;
    while (text.size() < limit) {
        uint64_t at = address + text.size();
        size_t chunk = static_cast<size_t>(page - at % page);
        if (chunk > limit - text.size())
            chunk = limit - text.size();
        char buffer[65536];
        if (chunk > sizeof buffer)
            chunk = sizeof buffer;
        if (at == 0 || at < address || read_some(buffer, at, chunk) != chunk) {
            unreadable = true;
            return std::nullopt;
        }
        const void *nul = std::memchr(buffer, '\0', chunk);
        if (nul != nullptr) {
            text.append(buffer, static_cast<const char *>(nul) - buffer);
            return text;
        }
        text.append(buffer, chunk);
    }
    return std::nullopt;
}

} // namespace zorsim
