/*
 * Checks the device type name lookup in two ways: a table of codes and names runs one
 * parameterized test per row, and a loop over the codes 0 to 33 then catches a code that has
 * fallen back to the unknown card name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "../support/test_names.h"
#include "vizovi.h"

struct DevtypeCase {
    int code;
    const char *name;
};

void PrintTo(const DevtypeCase &c, std::ostream *os) { *os << c.code << " is \"" << c.name << "\""; }

class DevtypeNames : public testing::TestWithParam<DevtypeCase> {};

TEST_P(DevtypeNames, NamesEveryCodeAsTheTableSays)
{
    EXPECT_STREQ(ku_support_devtype2string(GetParam().code), GetParam().name);
}

constexpr DevtypeCase devtype_cases[] = {
    {.code = 0, .name = "Unknown"},
    {.code = 1, .name = "Kumo-1"},
    {.code = 21, .name = "Belmar"},
    {.code = 23, .name = "OspreyX"},
    {.code = 25, .name = "Tessaly LT"},
    {.code = 28, .name = "Belmar2"},
    {.code = 30, .name = "Unknown card"},
    {.code = 31, .name = "Osprey3"},
    {.code = 33, .name = "MRQ-C2000"},
    {.code = 34, .name = "Unknown card"},
    {.code = -1, .name = "Unknown card"},
    {.code = INT_MAX, .name = "Unknown card"},
    {.code = INT_MIN, .name = "Unknown card"},
};

// "Belmar2_28", "Unknown_card_minus_1".
std::string case_name(const testing::TestParamInfo<DevtypeCase> &info)
{
    const std::string digits = std::to_string(info.param.code);
    // Several rows share the name "Unknown card", so the code keeps the test names distinct, as
    // GoogleTest requires. Cutting the sign off the text also works for INT_MIN, which has no
    // positive int.
    const std::string code = info.param.code < 0 ? "minus " + digits.substr(1) : digits;
    return zor::test_names::test_name(std::string(info.param.name) + " " + code);
}

INSTANTIATE_TEST_SUITE_P(Table, DevtypeNames, testing::ValuesIn(devtype_cases), case_name);

TEST(DevtypeNamesTable, HasANameForEveryCodeUpTo33)
{
    for (int code = 0; code <= 33; ++code) {
        const char *name = ku_support_devtype2string(code);
        // An assert, because building a std::string from null is undefined.
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(std::string(name).empty()) << code;
        // Code 30 is the one gap in this range.
        if (code != 30) {
            EXPECT_NE(std::string(name), "Unknown card") << code;
        }
    }
}
