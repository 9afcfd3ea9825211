// Names of parameterised test cases, made from the cases' own texts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace zor::test_names {

// Letters and digits are kept, anything else becomes '_'.
inline std::string test_name(std::string_view text)
{
    std::string name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// For a table of cases that describe themselves in a `what` text.
struct NamedByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return test_name(info.param.what);
    }
};

} // namespace zor::test_names
