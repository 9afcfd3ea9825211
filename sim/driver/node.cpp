#include "driver/node.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

#include "boards/kinds.h"

namespace zorsim {

Node::Node(std::string directory) : dir(std::move(directory)) {}

Node::~Node() {
    for (MemoryArea &area : areas)
        if (area.fd >= 0)
            ::close(area.fd);
}

int Node::configure(const NodeConfig &config, std::string *error) {
    if (board && (kind == config.kind || open_files > 0)) {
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
    kind = config.kind;
    return 0;
}

int Node::area_fd(int type, uint32_t size) {
    MemoryArea &area = areas[static_cast<size_t>(type)];
    if (area.fd >= 0 && area.size == size)
        return area.fd;
    // A new size gives new memory; mappings of the old area keep theirs.
    int fd = memfd_create("zorsim-area", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, size) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (area.fd >= 0)
        ::close(area.fd);
    area.fd = fd;
    area.size = size;
    return fd;
}

} // namespace zorsim
