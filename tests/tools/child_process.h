// Runs a program of the build as a child process: its standard input from
// a text (or a pipe kept by the test), its output captured, its exit status.
#ifndef ZOR_TESTS_CHILD_PROCESS_H
#define ZOR_TESTS_CHILD_PROCESS_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace zor::test {

struct Finished {
    int status = -1; // exit status, or -1 when ended by a signal
    int signal = 0;  // the signal that ended it
    std::string out;
    std::string err;
    bool timed_out = false; // killed because it ran past its time
};

// How a child is started, beyond its arguments and environment.
struct SpawnOptions {
    std::string cwd;           // working directory; empty: this process's
    bool own_group = false;    // own process group, so that a time-out ends its children too
    bool merge_stderr = false; // standard error into the same pipe as standard output
};

// A child with pipes on its standard streams.
class Child {
public:
    // env: extra NAME=value entries on top of this process's environment.
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &env)
        : Child(argv, env, SpawnOptions{})
    {
    }
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &env,
          const SpawnOptions &options)
        : group_(options.own_group)
    {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, options.merge_stderr ? out[1] : err[1], 2);
        if (!options.cwd.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (options.own_group) {
            posix_spawnattr_setpgroup(&attr, 0);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        }

        // The given entries replace those of the same name.
        std::vector<std::string> environment = env;
        for (char **e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string &given : env)
                replaced = replaced || given.compare(0, name.size(), name) == 0;
            if (!replaced)
                environment.push_back(entry);
        }
        std::vector<char *> envp, args;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argcopy = argv;
        for (std::string &a : argcopy)
            args.push_back(a.data());
        args.push_back(nullptr);

        int spawned = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0)
            throw std::runtime_error("cannot start " + argv[0]);
    }
    ~Child()
    {
        close_input();
        if (pid_ > 0) {
            kill_all();
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_, err_})
            if (fd >= 0)
                ::close(fd);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return pid_; }

    void write_input(const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // the child stopped reading
            done += static_cast<size_t>(n);
        }
    }
    void close_input()
    {
        if (in_ >= 0)
            ::close(in_);
        in_ = -1;
    }

    // Reads standard output until it contains text (or ends, or 10 s pass).
    bool wait_for_output(const std::string &text)
    {
        for (int rounds = 0; rounds < 100 && out_text_.find(text) == std::string::npos; ++rounds) {
            if (!pump(100))
                break;
        }
        return out_text_.find(text) != std::string::npos;
    }

    // Reads what the child wrote for up to timeout_ms; false once its
    // output has ended.
    bool read_some(int timeout_ms) { return pump(timeout_ms); }
    const std::string &output_so_far() const { return out_text_; }

    Finished finish()
    {
        close_input();
        while (pump(-1)) {
        }
        return reap();
    }

    // The same, but a child still running after `seconds` is killed (with
    // its process group when it has its own) and reported as timed out.
    Finished finish_within(int seconds)
    {
        close_input();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool late = false;
        while (!late) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                late = true;
                kill_all();
            } else if (!pump(static_cast<int>(std::min<long long>(left.count(), 1000)))) {
                break;
            }
        }
        for (int rounds = 0; late && rounds < 20 && pump(100); ++rounds) {
            // what was written before the end
        }
        Finished done = reap();
        done.timed_out = late;
        return done;
    }

private:
    void kill_all()
    {
        if (group_)
            ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }

    Finished reap()
    {
        Finished done;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status))
            done.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            done.signal = WTERMSIG(status);
        done.out = out_text_;
        done.err = err_text_;
        return done;
    }

    // Moves what is there from both pipes; false once both have ended.
    bool pump(int timeout_ms)
    {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0)
            return false;
        int ready = ::poll(fds, 2, timeout_ms);
        if (ready <= 0)
            return ready == 0 || errno == EINTR;
        int *fd[2] = {&out_, &err_};
        std::string *text[2] = {&out_text_, &err_text_};
        for (int i = 0; i < 2; ++i) {
            if (*fd[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[4096];
            ssize_t n = ::read(*fd[i], chunk, sizeof(chunk));
            if (n > 0) {
                text[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(*fd[i]);
                *fd[i] = -1;
            }
        }
        return out_ >= 0 || err_ >= 0;
    }

    pid_t pid_ = -1;
    bool group_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_text_, err_text_;
};

inline Finished run(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                    const std::string &input = "")
{
    Child child(argv, env);
    child.write_input(input);
    return child.finish();
}

// Tells whether anything opened a file in a folder while it was watched.
class OpenWatch {
public:
    explicit OpenWatch(const std::string &folder)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("inotify failed");
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // Names of the files opened since the last call.
    std::vector<std::string> opened()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof(buffer))) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                if (event->len > 0)
                    names.emplace_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_ = -1;
};

} // namespace zor::test

#endif
