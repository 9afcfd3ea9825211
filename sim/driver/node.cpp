/*
 * Holds a node's board and the shared memory behind its map types. Configuring stores the
 * settings, then keeps or builds the board and gives it a callback to area_bytes. That callback
 * and program mappings both get their memory from area_fd, so board and program see the same
 * bytes.
 */
#include "driver/node.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

#include "boards/kinds.h"

namespace zorsim {

Node::Node(std::string directory) : dir(std::move(directory)) {}

namespace {

void drop_view(MemoryArea &area)
{
    if (area.view != nullptr)
        munmap(area.view, area.size);
    area.view = nullptr;
}

} // namespace

Node::~Node()
{
    for (MemoryArea &area : areas) {
        drop_view(area);
        if (area.fd >= 0)
            ::close(area.fd);
    }
}

int Node::configure(const NodeConfig &config, std::string *error)
{
    // Stored before the board is touched, because area_bytes sizes the areas from these settings.
    driver_settings = config.driver;
    // While descriptors are open the old board stays even if the kind differs, and it receives the
    // new settings.
    if (board && (kind == config.kind || open_files > 0)) {
        // A board a test installed learns of the node's memory here.
        board->reach_areas([this](int type) { return area_bytes(type); });
        board->reconfigure(config.settings);
        return 0;
    }
    const BoardKind *board_kind = find_board_kind(config.kind);
    if (!board_kind) {
        if (error)
            *error = dir + "/" + board_conf_name + ": unknown board kind '" + config.kind + "'";
        return EIO;
    }
    BoardContext context{config.dir, config.family, config.number, config.settings};
    board = board_kind->make(context);
    board->reach_areas([this](int type) { return area_bytes(type); });
    // Recorded once the new board exists, so an exception from make leaves the old board and its
    // kind together.
    kind = config.kind;
    return 0;
}

int Node::area_fd(int type, uint32_t size)
{
    MemoryArea &area = areas[static_cast<size_t>(type)];
    if (area.fd >= 0 && area.size == size)
        return area.fd;
    // A new size gives new memory; mappings of the old area keep theirs.
    int fd = memfd_create("zorsim-area", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // The new memory is completed before the old is released, so a failure leaves the existing
    // area usable. errno is saved because close may overwrite it.
    if (ftruncate(fd, size) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    // Must precede the size update below, since munmap needs the old length.
    drop_view(area);
    if (area.fd >= 0)
        ::close(area.fd);
    area.fd = fd;
    area.size = size;
    return fd;
}

} // namespace zorsim

namespace zorsim {

std::span<std::byte> Node::area_bytes(int type)
{
    if (type < 0 || type >= map_types)
        return {};
    int fd = area_fd(type, area_size(driver_settings, type));
    if (fd < 0)
        return {};
    MemoryArea &area = areas[static_cast<size_t>(type)];
    // The view is kept until area_fd changes the size, which unmaps it; spans returned earlier are
    // invalid after that. If mapping fails the view stays null and the next call tries again.
    if (area.view == nullptr) {
        void *view = mmap(nullptr, area.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED)
            return {};
        area.view = static_cast<std::byte *>(view);
    }
    return {area.view, area.size};
}

} // namespace zorsim
