/*
 * Runs shell commands in a throwaway folder and compares how they went with a session text.
 * parse_session turns the text into steps, run_step runs one step in a Sandbox and records how it
 * really went, and format_session writes steps back in the same syntax. The steps given to one
 * Sandbox share its folder, so files left by one command are there for the next and their order
 * matters. Expected and actual output are compared in the visible form of to_visible, not as raw
 * bytes.
 */
#include "session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "transcript.h"

namespace zor::e2e {

namespace fs = std::filesystem;

namespace {

std::string dir_of(const char *file) { return fs::path(file).parent_path().string(); }

std::string system_path()
{
    // An unset and an empty PATH both take the fallback.
    const char *old = std::getenv("PATH");
    return old && *old ? old : "/usr/bin:/bin";
}

std::string tool_path()
{
    // The build's folders come first, so its tools win over installed ones of the same name.
    return dir_of(ZORSIM_BIN) + ":" + dir_of(ZORBOOTSTRAP_BIN) + ":" + dir_of(ZORFW_BIN) + ":" +
           dir_of(ZORINFO_BIN) + ":" + dir_of(ZORCTL_BIN) + ":" + system_path();
}

std::string asan_options()
{
    // Options already set are kept: detect_leaks=0 becomes
    // detect_leaks=0:verify_asan_link_order=0. Without the added option, AddressSanitizer stops a
    // program at startup when a preloaded library comes before its runtime.
    const char *old = std::getenv("ASAN_OPTIONS");
    return std::string(old && *old ? std::string(old) + ":" : "") + "verify_asan_link_order=0";
}

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

Sandbox::Sandbox(bool tools_on_path) : tools_on_path_(tools_on_path)
{
    std::string tmpl = (fs::temp_directory_path() / "zor-e2e-XXXXXX").string();
    // mkdtemp writes the unique name over the six X in place, so tmpl must be a writable buffer
    // and holds the real path only afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    fs::create_directory_symlink(ZOR_FIRMWARE_DIR, fs::path(path_) / "firmware");
}

Sandbox::~Sandbox()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    // remove_all deletes the firmware link itself and does not follow it to the images.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> Sandbox::environment(const std::vector<std::string> &env) const
{
    // No simulated driver unless asked for: programs see what a machine
    // without boards has, until `zorsim run` or env says otherwise.  HOME
    // is the scratch folder, so a user's files are the story's own.
    std::vector<std::string> all = {"PATH=" + (tools_on_path_ ? tool_path() : system_path()),
                                    "ZORSIM_DIR=", "LD_PRELOAD=", "LC_ALL=C", "HOME=" + path_};
    // The caller's entries follow the defaults, so a name can occur twice; replacing a default
    // relies on the later entry winning.
    all.insert(all.end(), env.begin(), env.end());
    return all;
}

zor::test::Finished Sandbox::run(const std::string &command, const std::vector<std::string> &env,
                                 bool merge_stderr) const
{
    zor::test::SpawnOptions options;
    options.cwd = path_;
    options.own_group = true;
    options.merge_stderr = merge_stderr;
    zor::test::Child child({"/bin/sh", "-c", command}, environment(env), options);
    return child.finish_within(step_seconds);
}

std::unique_ptr<zor::test::Child> Sandbox::start(const std::vector<std::string> &argv,
                                                 const std::vector<std::string> &env) const
{
    zor::test::SpawnOptions options;
    options.cwd = path_;
    // With its own group, the child and what it starts can be signalled together through
    // kill(-pid), without reaching the test itself.
    options.own_group = true;
    return std::make_unique<zor::test::Child>(argv, environment(env), options);
}

std::vector<std::string> Sandbox::machine_env(const std::string &boards) const
{
    // The absolute path stays valid when a command changes folder. These entries override the
    // empty ZORSIM_DIR and LD_PRELOAD that environment() sets.
    return {"ZORSIM_DIR=" + (fs::path(path_) / boards).string(), "LD_PRELOAD=" ZORSIM_PRELOAD,
            "ASAN_OPTIONS=" + asan_options()};
}

bool parse_session(const std::string &text, Session &session, std::string &error)
{
    session = Session{};
    std::vector<std::string> comments;
    // Points into session.steps, which may reallocate on push_back; it is therefore set anew after
    // each one.
    Step *current = nullptr;
    bool status_seen = false;
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (starts_with(line, "$ ")) {
            session.steps.push_back(Step{comments, line.substr(2), "", "", number});
            comments.clear();
            current = &session.steps.back();
            status_seen = false;
        } else if (starts_with(line, "#")) {
            comments.push_back(line);
            // Closes the step: output or a status after a comment is an error until the next
            // command.
            current = nullptr;
        } else if (starts_with(line, "[")) {
            // A status needs an open step without one, and at least one character between the
            // brackets. "[exit 1]" is stored as "exit 1", while "[]" is refused.
            if (!current || status_seen || line.size() < 3 || line.back() != ']') {
                error = "line " + std::to_string(number) + ": a status line belongs after a command's output";
                return false;
            }
            current->status = line.substr(1, line.size() - 2);
            status_seen = true;
        } else {
            // Blank lines land here too, so they count as output and cannot separate steps after a
            // status line or a comment.
            if (!current || status_seen) {
                error = "line " + std::to_string(number) + ": output without a command before it";
                return false;
            }
            // getline dropped the line feed. Putting it back ends each expected line with one,
            // even if the file's last line lacks it.
            current->expected += line + "\n";
        }
    }
    session.trailing_comments = comments;
    if (session.steps.empty()) {
        error = "no command in the session";
        return false;
    }
    return true;
}

std::string format_session(const Session &session)
{
    // Relies on expected being empty or ending in a line feed, as parse_session and to_visible
    // leave it; otherwise the status would be glued to the last output line.
    std::string out;
    for (const Step &step : session.steps) {
        for (const std::string &c : step.comments)
            out += c + "\n";
        out += "$ " + step.command + "\n" + step.expected;
        if (!step.status.empty())
            out += "[" + step.status + "]\n";
    }
    for (const std::string &c : session.trailing_comments)
        out += c + "\n";
    return out;
}

std::string status_text(const zor::test::Finished &done)
{
    if (done.signal != 0)
        return "signal " + std::to_string(done.signal);
    return done.status == 0 ? "" : "exit " + std::to_string(done.status);
}

std::string run_step(const Sandbox &box, const Step &step, Step &actual)
{
    zor::test::Finished done = box.run(step.command);
    // Copies comments, command and line number, then replaces output and status. This comes before
    // any comparison, so `actual` is filled on a timeout or mismatch too.
    actual = step;
    actual.expected = to_visible(done.out);
    actual.status = status_text(done);

    std::string where = "line " + std::to_string(step.line) + ": $ " + step.command + "\n";
    if (done.timed_out)
        return where + "did not end within " + std::to_string(Sandbox::step_seconds) + " s\n" +
               to_visible(done.out);
    std::string problems;
    std::string expected_raw, reason;
    // Only the validity matters here; expected_raw is not used further. A bad escape is reported
    // as such instead of as a puzzling difference.
    if (!from_visible(step.expected, expected_raw, reason))
        problems += "the expected output is not a valid transcript: " + reason + "\n";
    else if (std::string diff = line_diff(step.expected, actual.expected); !diff.empty())
        problems += "standard output differs (visible form):\n" + diff;
    if (actual.status != step.status)
        problems += "ended with [" + (actual.status.empty() ? "exit 0" : actual.status) + "], expected [" +
                    (step.status.empty() ? "exit 0" : step.status) + "]\n";
    if (!done.err.empty())
        problems += "standard error:\n" + done.err;
    return problems.empty() ? "" : where + problems;
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // For an empty file this inserts nothing and sets the failbit of s, but str() still returns an
    // empty text.
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool update_mode()
{
    const char *v = std::getenv("ZOR_E2E_UPDATE");
    return v && std::string(v) == "1";
}

} // namespace zor::e2e
