// The operator's stories: each file under stories/ is a shell session
// against virtual boards, run command by command and compared whole with
// what the file says (output, exit status, and what the boards hold and
// report afterwards, through zorsim).  One test per file, so that ctest
// runs them side by side.
//
// ZOR_E2E_UPDATE=1 rewrites the files with what the commands printed
// instead of comparing; read the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/test_names.h"
#include "session.h"

namespace zor::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> story_names()
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(E2E_STORIES_DIR))
        if (entry.path().extension() == ".session")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string story_file(const std::string &name)
{
    return (fs::path(E2E_STORIES_DIR) / (name + ".session")).string();
}

class Story : public testing::TestWithParam<std::string> {};

TEST_P(Story, GoesAsItsSessionFileSays)
{
    const std::string file = story_file(GetParam());
    Session session;
    std::string error;
    ASSERT_TRUE(parse_session(read_text(file), session, error)) << file << ": " << error;

    Sandbox box;
    Session actual = session;
    const bool update = update_mode();
    for (size_t k = 0; k < session.steps.size(); ++k) {
        std::string problems = run_step(box, session.steps[k], actual.steps[k]);
        if (problems.empty())
            continue;
        if (!update) {
            ADD_FAILURE() << file << ":" << problems;
            return; // later steps build on this one
        }
    }
    if (update)
        write_text(file, format_session(actual));
}

INSTANTIATE_TEST_SUITE_P(Stories, Story, testing::ValuesIn(story_names()),
                         [](const testing::TestParamInfo<std::string> &param) {
                             return zor::test_names::test_name(param.param);
                         });

} // namespace
} // namespace zor::e2e
