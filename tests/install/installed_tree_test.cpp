// The installed tree, as an integrator uses it: the build's install step
// into a scratch prefix, then the README's "Using the library" program
// built with the installed pkg-config file and run under the installed
// zorsim, with what the README shows as its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "guide.h"
#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

namespace fs = std::filesystem;

const std::string readme = std::string(ZOR_SOURCE_DIR) + "/README.md";
const std::string section_heading = "## Using the library";

// The bodies of the first fenced block of each kind after the heading.
struct LibrarySection {
    std::string program;  // the ```c block
    std::string commands; // the ```console block
};

LibrarySection library_section(const std::string &markdown)
{
    LibrarySection section;
    std::istringstream in(markdown.substr(std::min(markdown.find(section_heading), markdown.size())));
    std::string line, *body = nullptr;
    while (std::getline(in, line)) {
        if (body != nullptr) {
            if (line.rfind("```", 0) == 0)
                body = nullptr;
            else
                *body += line + "\n";
        } else if (line == "```c" && section.program.empty()) {
            body = &section.program;
        } else if (line == "```console" && section.commands.empty()) {
            body = &section.commands;
        } else if (line.rfind("## ", 0) == 0 && line != section_heading) {
            break;
        }
    }
    return section;
}

// In a sanitizer build the installed library carries the sanitizers'
// runtime; the program is then compiled with them too, through a `cc`
// found first on PATH.
std::string sanitizer_compiler(const fs::path &bin)
{
    const std::string sanitize = ZOR_TEST_SANITIZE;
    if (sanitize.empty())
        return "";
    fs::create_directories(bin);
    write_text((bin / "cc").string(),
               "#!/bin/sh\nexec " ZOR_TEST_C_COMPILER " -fsanitize=" + sanitize + " \"$@\"\n");
    fs::permissions(bin / "cc", fs::perms::owner_all);
    return bin.string() + ":";
}

std::string join(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

TEST(InstalledTree, BuildsAndRunsTheReadmeProgramOnAVirtualBoard)
{
    const LibrarySection section = library_section(read_text(readme));
    ASSERT_FALSE(section.program.empty()) << "README.md: no ```c block under " << section_heading;
    // The console block read as the guide reads its run blocks.
    Guide guide = parse_guide("<!-- run: library -->\n```console\n" + section.commands + "```\n");
    ASSERT_EQ(guide.problems, std::vector<std::string>{});
    ASSERT_EQ(guide.blocks.size(), 1u) << "README.md: no ```console block under " << section_heading;

    Sandbox box(false);
    const fs::path prefix = fs::path(box.path()) / "prefix";
    zor::test::Finished installed =
        box.run("'" ZOR_TEST_CMAKE "' --install '" ZOR_BINARY_DIR "' --prefix '" + prefix.string() + "'");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    write_text((fs::path(box.path()) / "board.c").string(), section.program);

    // The README's setup, for this prefix.
    const std::string setup = "export PATH=\"" + sanitizer_compiler(fs::path(box.path()) / "cc") +
                              prefix.string() + "/bin:$PATH\" PKG_CONFIG_PATH=\"" + prefix.string() +
                              "/" ZOR_TEST_LIBDIR "/pkgconfig\"\nunset ZORSIM_PRELOAD\n";
    for (const GuideCommand &c : guide.blocks[0].commands) {
        zor::test::Finished done = box.run(setup + c.command, {}, true);
        std::vector<std::string> shown = text_lines(render_terminal(done.out));
        ASSERT_TRUE(!done.timed_out && done.status == 0 && shown_lines_match(c.shown, shown))
            << "README.md (" << section_heading << "): $ " << c.command << "\nended with ["
            << status_text(done) << "]\nthe README shows:\n"
            << join(c.shown) << "the terminal shows:\n"
            << join(shown);
    }

    // The program found the installed library and zorsim the installed
    // preload library: nothing of the build tree was needed.
    zor::test::Finished preload = box.run(setup + "zorsim run boards -- sh -c 'echo $LD_PRELOAD'");
    EXPECT_EQ(preload.out, prefix.string() + "/" ZOR_TEST_LIBDIR "/libzorsim_preload.so\n");
    zor::test::Finished linked = box.run("ldd ./board");
    EXPECT_NE(linked.out.find(prefix.string() + "/" ZOR_TEST_LIBDIR "/libvizovi.so"), std::string::npos)
        << linked.out;
}

} // namespace
} // namespace zor::e2e
