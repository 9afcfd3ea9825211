// A plain program for the interposer tests: opens a path, sends the open
// request when it is a node, and prints what it got.  Not linked with the
// interposer; it sees simulated nodes only when libzorsim_preload.so is
// preloaded.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "vizovi.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorsim_probe <path>\n");
        return 2;
    }
    int fd = open(argv[1], O_RDWR);
    if (fd < 0) {
        std::printf("open failed: %s\n", std::strerror(errno));
        return 0;
    }
    oxlink_open record;
    std::memset(&record, 0, sizeof(record));
    record.base.cmd_size = sizeof(record);
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.base.cmd_code = OXLINK_REQ_OPEN;
    int result = ioctl(fd, 0, &record);
    if (result != 0)
        std::printf("ioctl failed: %s\n", std::strerror(errno));
    else
        std::printf("reply %d serial %u\n", static_cast<int>(record.base.cmd_reply), record.serialnumber);
    close(fd);
    return 0;
}
