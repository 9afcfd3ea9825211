// Firmware texts per card type and the driver/firmware consistency check.
#include <cstring>
#include <ostream>
#include <string>

#include "info_board.h"

namespace {

using zorsim::testing::KeyValues;
using zortest::InfoBoard;

// A firmware-check answer: versions, card type and board words 0-5.
struct Firmware {
    const char *current;
    const char *recommended;
    int cardtype;
    // Even words belong to the current version and odd words to the recommended one, in the pairs
    // 0/1, 2/3 and 4/5. Words left out of an initializer are 0.
    uint32_t w[6];
};

KeyValues firmware_settings(const Firmware &f)
{
    KeyValues kv = {{"firmware.current", f.current},
                    {"firmware.recommended", f.recommended},
                    {"firmware.cardtype", std::to_string(f.cardtype)}};
    for (int i = 0; i < 6; ++i)
        kv.emplace_back("firmware.board." + std::to_string(i), std::to_string(f.w[i]));
    return kv;
}

struct TextCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique in the table.
    const char *name;
    Firmware fw;
    const char *current;
    const char *recommended;
    int status;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of raw bytes.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const TextCase text_cases[] = {
    {"type4_drops_the_fix", {"1.2.3.9", "1.2.3.4", 4, {}}, "1.2.3", "1.2.3", KU_ERROR_FIRMWARE},
    {"type4_equal", {"1.2.3.4", "1.2.3.4", 4, {}}, "1.2.3", "1.2.3", KU_OK},
    {"type5_words_2_and_0", {"1.2.3.4", "1.2.3.4", 5, {10, 11, 20, 20}}, "1.2.3.4-20-10", "1.2.3.4-20-11", KU_ERROR_FIRMWARE},
    {"type5_equal", {"1.2.3.4", "1.2.3.4", 5, {10, 10, 20, 20}}, "1.2.3.4-20-10", "1.2.3.4-20-10", KU_OK},
    {"type5_word2_differs", {"1.2.3.4", "1.2.3.4", 5, {10, 10, 20, 21}}, "1.2.3.4-20-10", "1.2.3.4-21-10", KU_ERROR_FIRMWARE},
    {"type6_word0", {"1.2.3.4", "1.2.3.4", 6, {7, 7}}, "1.2.3.4-7", "1.2.3.4-7", KU_OK},
    {"type6_word0_differs", {"1.2.3.4", "1.2.3.4", 6, {7, 8}}, "1.2.3.4-7", "1.2.3.4-8", KU_ERROR_FIRMWARE},
    {"type7_two_bytes", {"1.2.3.4", "1.2.3.4", 7, {0xAA0102, 0xAA0103}}, "1.2.3.4-1.2", "1.2.3.4-1.3", KU_ERROR_FIRMWARE},
    {"type8_without_w5", {"1.2.3.4", "1.2.3.4", 8, {0x010203, 0x010203, 5, 0, 9, 0}}, "1.2.3.4-1.2.3", "1.2.3.4-1.2.3", KU_OK},
    {"type8_w3_set_counts", {"1.2.3.4", "1.2.3.4", 8, {0x010203, 0x010203, 5, 6, 0, 0}}, "1.2.3.4-1.2.3", "1.2.3.4-1.2.3", KU_ERROR_FIRMWARE},
    {"type8_with_w5", {"1.2.3.4", "1.2.3.4", 8, {0x010203, 0x010203, 0, 0, 0x040506, 0x040507}}, "1.2.3.4-4.5.6-1.2.3", "1.2.3.4-4.5.7-1.2.3", KU_ERROR_FIRMWARE},
    {"type8_top_byte_of_w0_counts", {"1.2.3.4", "1.2.3.4", 8, {0xFF010203, 0x010203, 0, 0, 0x040506, 0x040506}}, "1.2.3.4-4.5.6-1.2.3", "1.2.3.4-4.5.6-1.2.3", KU_ERROR_FIRMWARE},
    {"type9_three_bytes", {"1.2.3.4", "1.2.3.4", 9, {0x0A0B0C, 0x0A0B0C}}, "1.2.3.4-10.11.12", "1.2.3.4-10.11.12", KU_OK},
    {"type10_four_bytes", {"1.2.3.4", "1.2.3.4", 10, {0x04010203, 0x04010203, 0x08050607, 0x08050608}}, "1.2.3.4-1.2.3.4-5.6.7.8", "1.2.3.4-1.2.3.4-5.6.8.8", KU_ERROR_FIRMWARE},
    {"type11_four_numbers", {"1.2.3.4", "2.0.0.0", 11, {1, 2}}, "1.2.3.4", "2.0.0.0", KU_ERROR_FIRMWARE},
    {"type11_equal", {"1.2.3.4", "1.2.3.4", 11, {1, 2}}, "1.2.3.4", "1.2.3.4", KU_OK},
    {"unknown_type_equal", {"1.2.3.4", "1.2.3.4", 3, {1, 2}}, "---", "---", KU_OK},
    {"unknown_type_differs", {"1.2.3.4", "1.2.4.4", 12, {}}, "---", "---", KU_ERROR_FIRMWARE},
};
// clang-format on

class FirmwareTexts : public InfoBoard, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FirmwareTexts, PrintAndCompareTheBoardWordsOfTheCardType)
{
    const TextCase &c = GetParam();
    open(firmware_settings(c.fw));
    char current[128], recommended[128];
    EXPECT_EQ(ku_version_check_firmware(ku, current, sizeof current, recommended, sizeof recommended),
              c.status);
    EXPECT_STREQ(current, c.current);
    EXPECT_STREQ(recommended, c.recommended);
}

INSTANTIATE_TEST_SUITE_P(CardTypes, FirmwareTexts, ::testing::ValuesIn(text_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

class FirmwareCheck : public InfoBoard {
protected:
    // Type 6 with words 7 and 8 differs in its last number, so the tests of this fixture expect
    // KU_ERROR_FIRMWARE throughout; they are about the copying.
    void SetUp() override { open(firmware_settings({"1.2.3.4", "1.2.3.4", 6, {7, 8}})); }
};

TEST_F(FirmwareCheck, CopiesNoMoreThanTheTextsHundredAndTwentyEightBytes)
{
    char current[300];
    std::memset(current, 'Z', sizeof current);
    EXPECT_EQ(ku_version_check_firmware(ku, current, sizeof current, nullptr, 0), KU_ERROR_FIRMWARE);
    EXPECT_STREQ(current, "1.2.3.4-7");
    for (size_t i = std::strlen("1.2.3.4-7") + 1; i < sizeof current; ++i)
        ASSERT_EQ(current[i], 'Z') << i;
}

TEST_F(FirmwareCheck, CutsTextsToTheCallersSize)
{
    char current[8], recommended[8];
    std::memset(current, 'Z', sizeof current);
    std::memset(recommended, 'Z', sizeof recommended);
    // The terminating zero counts towards the size: 4 leaves room for 1.2, and 1 for the zero
    // alone. Cutting the texts doesn't change the status.
    EXPECT_EQ(ku_version_check_firmware(ku, current, 4, recommended, 1), KU_ERROR_FIRMWARE);
    EXPECT_STREQ(current, "1.2");
    EXPECT_EQ(current[4], 'Z');
    EXPECT_EQ(recommended[0], '\0');
    EXPECT_EQ(recommended[1], 'Z');

    std::memset(current, 'Z', sizeof current);
    // Size 0 leaves the buffer without even a terminator, so the caller must not read it as a
    // string.
    EXPECT_EQ(ku_version_check_firmware(ku, current, 0, nullptr, 0), KU_ERROR_FIRMWARE);
    EXPECT_EQ(current[0], 'Z');
}

TEST_F(InfoBoard, FailedFirmwareRequestGivesItsStatusAndHyphens)
{
    open({{"pending", "96"}});
    char current[16], recommended[16];
    EXPECT_EQ(ku_version_check_firmware(ku, current, sizeof current, recommended, sizeof recommended),
              KU_ACTIVE);
    // The same hyphens stand for an unknown card type, so only the status tells a failed request
    // from that.
    EXPECT_STREQ(current, "---");
    EXPECT_STREQ(recommended, "---");
}

struct VerifyCase {
    const char *name;
    const char *driverversion;
    Firmware fw;
    int status;
    const char *explanation;
};

void PrintTo(const VerifyCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const VerifyCase verify_cases[] = {
    {"consistent", "0x07050000", {"2.2.3.4", "2.2.3.4", 6, {3, 3}}, KU_OK, ""},
    {"driver_mismatch", "0x00050000", {"2.2.3.4", "2.2.3.4", 0, {}}, KU_ERROR_DRIVER_MISMATCH,
     "Driver version = 5.0.0.0 != DLL version 5.0.0.7"},
    {"driver_mismatch_comes_first", "0x01020616", {"3.0.0.0", "4.0.0.0", 0, {}}, KU_ERROR_DRIVER_MISMATCH,
     "Driver version = 2.6.22.1 != DLL version 5.0.0.7"},
    {"majors_one_and_two_pass", "0x07050000", {"1.2.3.4", "2.2.3.4", 0, {}}, KU_OK, ""},
    {"unknown_major", "0x07050000", {"3.2.3.4", "4.2.3.4", 0, {}}, KU_ERROR_FIRMWARE,
     "Unknown Firmware version 3.2.3.4"},
    {"major_two_against_three", "0x07050000", {"2.2.3.4", "3.2.3.4", 0, {}}, KU_ERROR_FIRMWARE,
     "Unknown Firmware version 2.2.3.4"},
    {"minor_differs", "0x07050000", {"1.1.0.0", "2.2.0.0", 0, {}}, KU_ERROR_FIRMWARE,
     "Firmware version 1.1.0.0 != recommended version 2.2.0.0"},
    {"fix_differs", "0x07050000", {"2.2.3.4", "2.2.3.5", 6, {3, 3}}, KU_ERROR_FIRMWARE,
     "Firmware version 2.2.3.4 != recommended version 2.2.3.5"},
    {"spartan_differs", "0x07050000", {"2.2.3.4", "2.2.3.4", 6, {3, 4}}, KU_ERROR_FIRMWARE,
     "Firmware spartan version 3 != 4"},
    {"type9_older", "0x07050000", {"1.2.3.4", "2.2.3.4", 9, {0x010203, 0x010204}}, KU_ERROR_FIRMWARE,
     "Firmware 1.2.3.4_1.2.3 recommended version 2.2.3.4_1.2.4"},
    {"type9_newer_passes", "0x07050000", {"1.2.3.4", "2.2.3.4", 9, {0x010205, 0x010204}}, KU_OK, ""},
    {"type5_words_differ", "0x07050000", {"1.2.3.4", "2.2.3.4", 5, {10, 10, 20, 21}}, KU_ERROR_PARAMETER,
     "Firmware 1.2.3.4-20-10 != 2.2.3.4-21-10"},
    {"type5_word0_differs", "0x07050000", {"1.2.3.4", "1.2.3.4", 5, {10, 12, 20, 20}}, KU_ERROR_PARAMETER,
     "Firmware 1.2.3.4-20-10 != 1.2.3.4-20-12"},
    {"other_types_pass", "0x07050000", {"1.2.3.4", "1.2.3.4", 10, {1, 2, 3, 4}}, KU_OK, ""},
};
// clang-format on

class VersionVerify : public InfoBoard, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VersionVerify, ExplainsTheFirstFailedCheck)
{
    const VerifyCase &c = GetParam();
    KeyValues kv = firmware_settings(c.fw);
    kv.emplace_back("driverversion", c.driverversion);
    open(kv);
    char why[200];
    // With the buffer full of Z, an empty explanation proves that a terminating zero was written
    // on success.
    std::memset(why, 'Z', sizeof why);
    // The driver version is checked before the firmware, and the first failure gives both status
    // and text. Majors 1 and 2 are accepted together. Type 9 accepts a newer board word, 0x010205
    // against 0x010204, but not an older one. Type 5 word differences give KU_ERROR_PARAMETER
    // instead of KU_ERROR_FIRMWARE.
    EXPECT_EQ(ku_version_verify(ku, why, sizeof why), c.status);
    EXPECT_STREQ(why, c.explanation);
}

INSTANTIATE_TEST_SUITE_P(Checks, VersionVerify, ::testing::ValuesIn(verify_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(InfoBoard, VerifyWritesOnlyWhatTheBufferHolds)
{
    // A wrong driver version makes the call fail with a text to write, at each buffer size tried.
    open({{"driverversion", "0x00050000"}});
    char why[8];
    std::memset(why, 'Z', sizeof why);
    EXPECT_EQ(ku_version_verify(ku, why, 1), KU_ERROR_DRIVER_MISMATCH);
    EXPECT_EQ(why[0], '\0');
    EXPECT_EQ(why[1], 'Z');

    EXPECT_EQ(ku_version_verify(ku, why, 6), KU_ERROR_DRIVER_MISMATCH);
    EXPECT_STREQ(why, "Drive");
    EXPECT_EQ(why[6], 'Z');

    std::memset(why, 'Z', sizeof why);
    // Zero and negative sizes write nothing, and a null buffer is accepted even with size 100; the
    // status is still returned.
    EXPECT_EQ(ku_version_verify(ku, why, 0), KU_ERROR_DRIVER_MISMATCH);
    EXPECT_EQ(ku_version_verify(ku, why, -5), KU_ERROR_DRIVER_MISMATCH);
    EXPECT_EQ(why[0], 'Z');
    EXPECT_EQ(ku_version_verify(ku, nullptr, 100), KU_ERROR_DRIVER_MISMATCH);
}

TEST_F(InfoBoard, VerifyStopsAtAFailedRequestWithAnEmptyExplanation)
{
    // The driver version matches, so the check gets as far as the firmware request, which stays
    // pending.
    open({{"driverversion", "0x07050000"}, {"pending", "74"}});
    char why[64];
    std::memset(why, 'Z', sizeof why);
    EXPECT_EQ(ku_version_verify(ku, why, sizeof why), KU_ACTIVE);
    // An empty text also stands for success, so callers have to look at the status.
    EXPECT_STREQ(why, "");
    // One query and one firmware request: nothing is sent again after the failure.
    EXPECT_EQ(stats().code(OXLINK_REQ_FIRMWARE_CHECK), 1u);
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 1u);
}

} // namespace
