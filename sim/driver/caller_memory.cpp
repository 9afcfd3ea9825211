#include "driver/caller_memory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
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

// The kernel's record for asking /proc/self/maps about the one mapping at
// an address (an ioctl since Linux 6.11).  System headers may predate the
// kernel they run on, so the record is declared here as the kernel has it.
struct MapQuery {
    uint64_t size;
    uint64_t query_flags;
    uint64_t query_addr;
    uint64_t vma_start;
    uint64_t vma_end;
    uint64_t vma_flags;
    uint64_t vma_page_size;
    uint64_t vma_offset;
    uint64_t inode;
    uint32_t dev_major;
    uint32_t dev_minor;
    uint32_t vma_name_size;
    uint32_t build_id_size;
    uint64_t vma_name_addr;
    uint64_t build_id_addr;
};
static_assert(sizeof(MapQuery) == 104);
constexpr unsigned long map_query = _IOWR('f', 17, MapQuery);
constexpr uint64_t vma_readable = 1;
constexpr uint64_t vma_writable = 2;

// One hex number at the front of `text`, which is then past it.
std::optional<uint64_t> take_hex(std::string_view &text)
{
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{})
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

} // namespace

CallerMappings::CallerMappings() : fd_(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}

// A line reads "start-end perms offset device inode name", addresses in
// hex; a line that does not read so is left out, which only refuses more.
CallerMappings::CallerMappings(std::string_view maps) : query_(false)
{
    while (!maps.empty()) {
        const size_t eol = std::min(maps.find('\n'), maps.size());
        std::string_view line = maps.substr(0, eol);
        maps.remove_prefix(std::min(eol + 1, maps.size()));
        const std::optional<uint64_t> start = take_hex(line);
        if (!start || line.empty() || line[0] != '-')
            continue;
        line.remove_prefix(1);
        const std::optional<uint64_t> end = take_hex(line);
        if (!end || *end <= *start || line.size() < 5 || line[0] != ' ')
            continue;
        list_.push_back(Mapping{*start, *end, line[1] == 'r', line[2] == 'w'});
    }
    std::sort(list_.begin(), list_.end(),
              [](const Mapping &a, const Mapping &b) { return a.start < b.start; });
}

CallerMappings::~CallerMappings()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CallerMappings::allow(uint64_t address, size_t size, CallerAccess access)
{
    if (!valid_range(address, size))
        return false;
    const uint64_t end = address + size;
    for (uint64_t at = address; at < end;) {
        const std::optional<Mapping> m = covering(at);
        if (!m || !(access == CallerAccess::read ? m->readable : m->writable))
            return false;
        at = m->end;
    }
    return true;
}

// The lines of a transfer mostly lie in one mapping: the last one found
// answers them without asking again.
std::optional<CallerMappings::Mapping> CallerMappings::covering(uint64_t address)
{
    if (last_.start <= address && address < last_.end)
        return last_;
    std::optional<Mapping> m = query_ ? asked(address) : listed(address);
    if (m)
        last_ = *m;
    return m;
}

std::optional<CallerMappings::Mapping> CallerMappings::asked(uint64_t address)
{
    if (fd_ < 0)
        return std::nullopt;
    MapQuery q{};
    q.size = sizeof q;
    q.query_addr = address;
    if (ioctl(fd_, map_query, &q) == 0)
        return Mapping{q.vma_start, q.vma_end, (q.vma_flags & vma_readable) != 0,
                       (q.vma_flags & vma_writable) != 0};
    if (errno != ENOTTY)
        return std::nullopt;
    // An older kernel: read the whole list once from the same descriptor.
    std::string text;
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    list_ = CallerMappings(text).list_;
    query_ = false;
    return listed(address);
}

std::optional<CallerMappings::Mapping> CallerMappings::listed(uint64_t address) const
{
    auto after = std::upper_bound(list_.begin(), list_.end(), address,
                                  [](uint64_t a, const Mapping &m) { return a < m.start; });
    if (after == list_.begin() || address >= std::prev(after)->end)
        return std::nullopt;
    return *std::prev(after);
}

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
