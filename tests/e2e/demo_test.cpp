// `make demo` after its build: the demo script on the built programs prints
// what its transcript says and leaves no folder behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "session.h"
#include "transcript.h"

namespace zor::e2e {
namespace {

namespace fs = std::filesystem;

const std::string transcript = std::string(E2E_TRANSCRIPTS_DIR) + "/demo.txt";

TEST(Demo, UpdatesAVirtualBoardInThreeRunsAndCleansUp)
{
    Sandbox box(false);
    const fs::path tmp = fs::path(box.path()) / "tmp";
    fs::create_directory(tmp);
    zor::test::Finished done =
        box.run("sh " ZOR_SOURCE_DIR "/tools/demo.sh " ZOR_BINARY_DIR, {"TMPDIR=" + tmp.string()});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    const std::string actual = to_visible(done.out);
    if (update_mode())
        write_text(transcript, actual);
    else
        EXPECT_EQ(line_diff(read_text(transcript), actual), "") << transcript;
    EXPECT_TRUE(fs::is_empty(tmp)) << "the demo's folder is left in " << tmp;
}

TEST(Demo, SaysWhatIsMissingWhenNothingIsBuilt)
{
    Sandbox box(false);
    zor::test::Finished done = box.run("sh " ZOR_SOURCE_DIR "/tools/demo.sh .");
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.out, "");
    EXPECT_NE(done.err.find("build first"), std::string::npos) << done.err;
}

} // namespace
} // namespace zor::e2e
