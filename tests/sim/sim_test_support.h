// Records and a fixture for driving the simulated driver through the real
// system calls, as the library does.
#pragma once

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace zorsim::test {

// A zero-filled record at rest: its own size and the idle tag.
template <class R>
R make_record(uint32_t code)
{
    R record;
    std::memset(&record, 0, sizeof(record));
    record.base.cmd_size = sizeof(R);
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.base.cmd_code = code;
    return record;
}

// ioctl(fd, 0, record), returning the ioctl's own result.
inline int send(int fd, void *record) { return ioctl(fd, 0, record); }

// {id, timeout} to the node; the raw pwrite result.
inline ssize_t wait_for(int fd, uint32_t id, int32_t timeout_ms)
{
    uint32_t words[2] = {id, static_cast<uint32_t>(timeout_ms)};
    return pwrite(fd, words, sizeof(words), 0);
}

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    void reset(int fd)
    {
        reset();
        fd_ = fd;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

inline int open_node(const std::string &path) { return ::open(path.c_str(), O_RDWR); }

// A fresh board "/dev/belmar0", opened, with its open request answered.
class OpenedNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.add_node("belmar", 0, {{"serial", "4711"}, {"cardtype", "9"}});
        reopen();
    }

    // Closes and opens the node again (board.conf is read anew).
    void reopen()
    {
        fd.reset();
        fd.reset(open_node("/dev/belmar0"));
        ASSERT_GE(fd.get(), 0) << strerror(errno);
        open_record = make_record<oxlink_open>(OXLINK_REQ_OPEN);
        open_record.cardindex = 0;
        ASSERT_EQ(send(fd.get(), &open_record), 0);
        ASSERT_EQ(static_cast<int32_t>(open_record.base.cmd_reply), KU_ACTIVE);
        magic = open_record.drivermagic;
    }

    // A record of type R for this open: driver magic in cmd_magic.
    template <class R>
    R request(uint32_t code)
    {
        R record = make_record<R>(code);
        record.base.cmd_magic = magic;
        return record;
    }

    oxlink_debug debug(uint32_t op, uint32_t offset, uint32_t value = 0)
    {
        auto record = request<oxlink_debug>(OXLINK_REQ_DEBUG);
        record.debug = op;
        record.offset = offset;
        record.value = value;
        return record;
    }

    // Sends and returns cmd_reply.
    template <class R>
    int32_t call(R &record)
    {
        EXPECT_EQ(send(fd.get(), &record), 0);
        return static_cast<int32_t>(record.base.cmd_reply);
    }

    NodeStats stats() { return sim.stats("belmar", 0); }

    zorsim::testing::SimDir sim;
    Fd fd;
    oxlink_open open_record{};
    uint32_t magic = 0;
};

} // namespace zorsim::test
