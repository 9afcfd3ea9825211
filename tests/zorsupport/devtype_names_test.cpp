#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "vizovi.h"

struct DevtypeCase {
    int code;
    const char *name;
};

class DevtypeNames : public testing::TestWithParam<DevtypeCase> {};

TEST_P(DevtypeNames, NamesEveryCodeAsTheTableSays)
{
    EXPECT_STREQ(ku_support_devtype2string(GetParam().code), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, DevtypeNames,
                         testing::Values(DevtypeCase{0, "Unknown"}, DevtypeCase{1, "Kumo-1"},
                                         DevtypeCase{21, "Belmar"}, DevtypeCase{23, "OspreyX"},
                                         DevtypeCase{25, "Tessaly LT"},
                                         DevtypeCase{28, "Belmar2"},
                                         DevtypeCase{30, "Unknown card"},
                                         DevtypeCase{31, "Osprey3"},
                                         DevtypeCase{33, "MRQ-C2000"},
                                         DevtypeCase{34, "Unknown card"},
                                         DevtypeCase{-1, "Unknown card"},
                                         DevtypeCase{INT_MAX, "Unknown card"},
                                         DevtypeCase{INT_MIN, "Unknown card"}));

TEST(DevtypeNamesTable, HasANameForEveryCodeUpTo33)
{
    for (int code = 0; code <= 33; ++code) {
        const char *name = ku_support_devtype2string(code);
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(std::string(name).empty()) << code;
        if (code != 30) {
            EXPECT_NE(std::string(name), "Unknown card") << code;
        }
    }
}
