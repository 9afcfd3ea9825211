// The wait of the transport layer on descriptors that are not a board's
// node: its status and its non-fatal assertion reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ku_internal.h"

namespace {

// The report names the expression and this layer's source file.
std::string report_of(const char *expression)
{
    return std::string("Assert Failed\n") + expression + "\nFile:'src/vizovi/ku_unix.cpp':";
}

TEST(UnixWait, ReportsAShortReadOfTheCompletedId)
{
    char path[] = "/tmp/ku_unix_XXXXXX";
    const int tmp = mkstemp(path);
    ASSERT_GE(tmp, 0);
    const int fd = open(path, O_WRONLY);
    close(tmp);
    unlink(path);
    ASSERT_GE(fd, 0);

    int seen = 99;
    testing::internal::CaptureStderr();
    // The write goes through, the read of the id cannot.
    EXPECT_EQ(ox_driver_unix_asyncpoll(fd, 0, &seen, 0), KU_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    close(fd);
    EXPECT_EQ(err.rfind(report_of("res == sizeof(*pmagic)"), 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

TEST(UnixWait, FailedWaitIsACancelAndReportsAForeignId)
{
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    int seen = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ox_driver_unix_asyncpoll(pipefd[1], 7, &seen, 0), KU_ERROR_CANCELED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(report_of("(magic == 0) || (magic == *pmagic)"), 0), 0u) << err;

    // The same wait for its own id reports nothing.
    seen = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ox_driver_unix_asyncpoll(pipefd[1], 7, &seen, 0), KU_ERROR_CANCELED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    close(pipefd[0]);
    close(pipefd[1]);
}

TEST(UnixNode, TellsAMissingNodeFromAnUnusableOne)
{
    int fd = 5;
    EXPECT_EQ(ox_driver_unix_open("/nonexistent/belmar0", &fd), KU_ERROR_DEVICENOTFOUND);
    EXPECT_EQ(fd, -1);
    // A directory exists but cannot be opened read-write.
    EXPECT_EQ(ox_driver_unix_open("/tmp", &fd), KU_ERROR_DEVICEINUSE);
    EXPECT_EQ(fd, -1);
}

TEST(UnixRequest, FailedIoctlIsATransportError)
{
    oxlink_query rec;
    ku_record_init(&rec);
    rec.base.cmd_reply = 0;
    EXPECT_EQ(ox_driver_unix_ioctl(-1, OXLINK_REQ_QUERY, &rec.base), KU_ERROR_IOCTL_FAILED);
    int id = 77;
    EXPECT_EQ(ox_driver_unix_asyncioctl(-1, OXLINK_REQ_QUERY, &rec.base, &id), KU_ERROR_IOCTL_FAILED);
    EXPECT_EQ(id, 77) << "no id without a request";
}

} // namespace
