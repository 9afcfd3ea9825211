// Shell sessions against virtual boards: a scratch folder in which the
// tools of the build run as an operator runs them, and the session files
// that keep such a session with its expected output.
//
// A session file reads like a terminal log:
//   # a comment (kept when the file is rewritten)
//   $ zorsim create boards --fpga 2.5.0.6
//   ...standard output of the command, in the visible form of transcript.h...
//   [exit 1]                      only when the exit status is not 0
// Each command runs with /bin/sh -c in the scratch folder, standard input
// at its end (commands pipe their answers in), standard error expected
// empty.  The folder holds `firmware`, a link to the build's firmware
// images, and the build's zorsim, zorbootstrap, zorfw and zorinfo come
// first on PATH.
#ifndef ZOR_TESTS_E2E_SESSION_H
#define ZOR_TESTS_E2E_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "../tools/child_process.h"

namespace zor::e2e {

class Sandbox {
public:
    // tools_on_path false: PATH as this process has it, for commands that
    // set it up themselves.
    explicit Sandbox(bool tools_on_path = true);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::string &path() const { return path_; }

    // Runs a shell command in the folder.  env adds or replaces variables.
    zor::test::Finished run(const std::string &command, const std::vector<std::string> &env = {},
                            bool merge_stderr = false) const;

    // Starts a program in the folder (in its own process group) under the
    // same environment, for tests that talk to it while it runs.
    std::unique_ptr<zor::test::Child> start(const std::vector<std::string> &argv,
                                            const std::vector<std::string> &env = {}) const;

    // The variables under which programs see the virtual boards of the
    // folder `boards` (inside the sandbox) as the machine's boards.
    std::vector<std::string> machine_env(const std::string &boards) const;

    // Longest time one command may take.
    static constexpr int step_seconds = 300;

private:
    std::vector<std::string> environment(const std::vector<std::string> &env) const;

    std::string path_;
    bool tools_on_path_;
};

struct Step {
    std::vector<std::string> comments; // "#" lines before the command
    std::string command;
    std::string expected;    // visible form
    std::string status = ""; // "" for exit status 0, else "exit N" or "signal N"
    size_t line = 0;         // line of the command in the file
};

struct Session {
    std::vector<Step> steps;
    std::vector<std::string> trailing_comments;
};

bool parse_session(const std::string &text, Session &session, std::string &error);
std::string format_session(const Session &session);

// How a command ended, as a session file writes it.
std::string status_text(const zor::test::Finished &done);

// Runs one step; returns an empty text when it went as the file says, else
// what differed.  The visible output and status it had are stored in
// `actual` (for rewriting the file).
std::string run_step(const Sandbox &box, const Step &step, Step &actual);

// Text file helpers.
std::string read_text(const std::string &path);
void write_text(const std::string &path, const std::string &text);

// True when the tests are asked to rewrite their expected outputs
// (ZOR_E2E_UPDATE=1) instead of comparing.
bool update_mode();

} // namespace zor::e2e

#endif
