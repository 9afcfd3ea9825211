/*
 * Checks the library's texts for status codes and the calls that print messages. A table of fixed
 * texts is compared by content through ku_geterrortext and by address through ku_errorstring.
 * Codes outside the range, and the gaps listed as unnamed, must get one fallback text. A sweep
 * over the whole range then uses the same gap list to check that the named texts are unique, share
 * one shape and keep their number. The printing tests capture the standard streams, so they also
 * pin down which stream is written and where line feeds fall.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "../support/stream_capture.h"
#include "vizovi.h"

using zor::test::StreamCapture;

namespace {

constexpr const char *no_text = "Sorry, no error text available.";

// One status code with the exact text expected for it; a changed word or stop in the library fails
// the case.
struct TextCase {
    int code;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing case would be shown as raw bytes instead of its code.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.code; }

// The texts that callers and operators rely on, word for word.
constexpr TextCase fixed_texts[] = {
    {-1, "KU_ACTIVE"},
    {0, "KU_OK"},
    {1, "KU_ERROR_PARAMETER. Parameter error."},
    {2, "KU_ERROR_MALLOC. Memory allocation failed."},
    {3, "KU_ERROR_NOTIMPLEMENTED. A not implemented function was called."},
    {4, "KU_ERROR_BUFFERSIZE. Buffer too small."},
    {7, "KU_ERROR_FILEOPEN. Couldn't open file."},
    {8, "KU_ERROR_FILECREATE. Couldn't create file."},
    {9, "KU_ERROR_DATALOST. Data lost during transfer."},
    {10, "KU_ERROR_KUNULL. Invalid KU handle."},
    {11, "KU_ERROR_KUMAGIC. Invalid KU magic number."},
    {12, "KU_ERROR_FILEREAD. Couldn't read from file."},
    {13, "KU_ERROR_FILEWRITE. Couldn't write to file."},
    {14, "KU_ERROR_FILECLOSE. Couldn't close file."},
    {16, "KU_ERROR_FILESEEK. Couldn't seek in file."},
    {22, "KU_ERROR_MASTER. Master control error."},
    {30, "KU_ERROR_FIRMWARE. The firmware version is wrong."},
    {35, "KU_ERROR_PROGRAM. Illegal internal state."},
    {41, "KU_ERROR_NOTSUPPORTED. Not supported feature."},
    {52, "KU_ERROR_PATTITION_NOENTRY. No free entry in partition table."},
    {61, "KU_ERROR_DISABLED. A disabled function has been called."},
    {62, "KU_ERROR_WRONG_HARDWARE. Wrong hardware for operation."},
    {69, "KU_ERROR_FLASH_ERASETIMEOUT. A timeout during the erase of the flash appeared."},
    {70, "KU_ERROR_FLASH_VERIFY. Verify of the flash after programming failed."},
    {71, "KU_ERROR_EPLD_MAGIC. An EPLD with the wrong magic number detected."},
    {72, "KU_ERROR_EPLD_PRODUCT. An EPLD from the wrong device detected."},
    {73, "KU_ERROR_EPLD_CHIP. An EPLD with the wrong chip ID detected."},
    {74, "KU_ERROR_EPLD_VERSION. An EPLD with the wrong version detected."},
    {75, "KU_ERROR_NOTREADY. Operation is not ready."},
    {79, "KU_ERROR_DRIVER_RESOURCES. Driver did not get resources from the kernel."},
    {83, "KU_ERROR_IOCTL_FAILED. An ioctl operation failed."},
    {87, "KU_ERROR_MMAPFAILED. Memory mapping function failed."},
    {88, "KU_ERROR_TIMEOUT. Operation timed out."},
    {89, "KU_ERROR_CANCELED. Operation was cancelled."},
    {90, "KU_ERROR_UNKNOWNFLASH. This flash chip is not supported by the software."},
    {102, "KU_ERROR_VTR_NOTCHANGE. Timecode did not change during edit."},
    {110, "KU_ERROR_NOTRUNNING. A polled operation is no longer active."},
    {118, "KU_ERROR_FLASH_ERASEVERIFY. Verification of the flash erase failed."},
    {121, "KU_ERROR_CHECKWORD. Checkword is wrong."},
    {123, "KU_ERROR_EPLD_NOTFOUND. Could not find the PLD files needed to program the hardware."},
    {142, "KU_ERROR_NOTASYNCCALL. This function cannot be called in an asynchronous mode."},
    {143, "KU_ERROR_ASYNCNOTFOUND. This asynchronous call is no longer available."},
    {146, "KU_ERROR_OBSOLETE. A function was called that is obsolete."},
    {147, "KU_ERROR_DRIVER_MISMATCH. Driver and library version mismatch."},
    {154, "KU_ERROR_FIFOCLOSED. This command cannot be done while the FIFO is closed."},
    {155, "KU_ERROR_ALREADY_OPENED. The resource is already opened."},
    {156, "KU_ERROR_ALREADY_CLOSED. The resource is already closed."},
    {160, "KU_ERROR_KUOPENSTRING. There is a syntax error in the ku_open() string."},
    {161, "KU_ERROR_DEVICEINUSE. The device is in use."},
    {162, "KU_ERROR_DEVICENOTFOUND. The device could not be found."},
    {163, "KU_ERROR_FLASH_WRITE. Flash write failed."},
    {166, "KU_ERROR_INTERNALMAGIC. An internal library check failed."},
    {167, "KU_ERROR_OPENTYPE. You have not opened this resource."},
    {200, "KU_ERROR_NODATA. No data provided."},
    {202, "KU_ERROR_VERSION. Version mismatch detected."},
    {219, "KU_ERROR_SLEEPING. Driver is still in sleep mode. Please reopen video board."},
    {226, "KU_ERROR_WRONG_TIME. Illegal time detected."},
    {237, "KU_ERROR_DIRECT_CLOSED. This command cannot be done when a Direct API instance is closed."},
    {248, "KU_ERROR_DEVICELOST. The device was lost due to hotplug event."},
    {251, "KU_ERROR_32BITOVERFLOW. 32bit overflow detected, use 64bit bit capable functions instead."},
};

// Codes inside the range that name no status.
constexpr int unnamed_codes[] = {50,  129, 130, 131, 132, 133, 134, 135, 136, 141, 144, 145,
                                 173, 174, 175, 180, 181, 182, 185, 187, 188, 191, 192, 193,
                                 207, 210, 211, 213, 214, 217, 218, 220, 221, 252};

// The sweep relies on this list being exact: a code given a text must leave it, and a code that
// loses its text must join it, or the sweep fails.
bool is_unnamed(int code)
{
    for (int c : unnamed_codes) {
        if (c == code)
            return true;
    }
    return false;
}

} // namespace

class FixedErrorText : public testing::TestWithParam<TextCase> {};

TEST_P(FixedErrorText, ReadsWordForWord) { EXPECT_STREQ(ku_geterrortext(GetParam().code), GetParam().text); }

// EXPECT_EQ on two char pointers compares addresses, so the handle call must return the very same
// string, not just an equal one. It must also work with a null handle.
TEST_P(FixedErrorText, IsTheSameThroughTheHandleCallWithoutAHandle)
{
    EXPECT_EQ(ku_errorstring(nullptr, GetParam().code), ku_geterrortext(GetParam().code));
}

// With no name generator the cases are numbered by their position in the table, so a row inserted
// in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, FixedErrorText, testing::ValuesIn(fixed_texts));

class UnknownErrorCode : public testing::TestWithParam<int> {};

TEST_P(UnknownErrorCode, GetsTheNoTextAnswer)
{
    EXPECT_STREQ(ku_geterrortext(GetParam()), no_text);
    EXPECT_STREQ(ku_errorstring(nullptr, GetParam()), no_text);
}

// -2 lies just below KU_ACTIVE and MAXERRCODE is the first code past the end. INT_MIN and INT_MAX
// catch a lookup whose index arithmetic overflows or whose bounds check covers one side only. The
// rest from 50 on, and 252, are gaps inside the range.
INSTANTIATE_TEST_SUITE_P(OutsideAndGaps, UnknownErrorCode,
                         testing::Values(-2, -1000, INT_MIN, MAXERRCODE, 252, 254, 1000, INT_MAX, 50, 129,
                                         141, 173, 207, 221));

TEST(ErrorTexts, GiveEveryNamedCodeATextOfNameStopAndSentence)
{
    std::set<std::string> seen;
    int named = 0;
    // MAXERRCODE itself is excluded. The 34 listed gaps and the 220 named codes make 254, which is
    // -1 to 252, so adding a status means adjusting the expected count and, for a filled gap, the
    // list.
    for (int code = KU_ACTIVE; code < MAXERRCODE; ++code) {
        std::string_view text = ku_geterrortext(code);
        ASSERT_FALSE(text.empty()) << code;
        // Gaps all share the fallback text, so they must be skipped before the uniqueness check
        // and the count.
        if (is_unnamed(code)) {
            EXPECT_EQ(text, no_text) << code;
            continue;
        }
        ++named;
        EXPECT_TRUE(seen.insert(std::string(text)).second) << "text used twice: " << text;
        // KU_ACTIVE and KU_OK read as bare names without a sentence, so the checks of shape below
        // do not apply to them.
        if (code <= KU_OK)
            continue;
        ASSERT_TRUE(text.starts_with("KU_ERROR_")) << code << ": " << text;
        // In "KU_ERROR_PARAMETER. Parameter error." the stop is at 18. No space or stop may come
        // earlier, which keeps the name a single word.
        std::size_t stop = text.find(". ");
        ASSERT_NE(stop, std::string_view::npos) << code << ": " << text;
        EXPECT_EQ(text.find_first_of(" ."), stop) << "the name ends at the first stop: " << text;
        // The sentence starts at stop + 2, so this asks for at least two characters there: the
        // closing stop and something before it.
        EXPECT_GT(text.size(), stop + 3) << text;
        EXPECT_TRUE(text.ends_with('.')) << text;
    }
    // KU_ACTIVE and KU_OK, and the errors up to KU_ERROR_32BITOVERFLOW.
    EXPECT_EQ(named, 2 + 218);
}

TEST(ErrorTexts, ComeFromTheLibrarysStaticStorage)
{
    // These compare addresses: a repeated call returns the same string, and two different unknown
    // codes share one fallback string. A text built in a fresh buffer for each call would fail.
    EXPECT_EQ(ku_geterrortext(KU_ERROR_DEVICENOTFOUND), ku_geterrortext(KU_ERROR_DEVICENOTFOUND));
    EXPECT_EQ(ku_geterrortext(-2), ku_geterrortext(1000));
}

TEST(ErrorPrint, WritesTheTextAndALineFeedToStandardError)
{
    StreamCapture err(stderr);
    // Standard output is captured as well, so that the empty result at the end proves nothing was
    // written there. Each take returns only what came since the one before.
    StreamCapture out(stdout);
    ku_errorprint(nullptr, KU_ERROR_PARAMETER);
    EXPECT_EQ(err.take(), "KU_ERROR_PARAMETER. Parameter error.\n");
    ku_errorprint(nullptr, 1000);
    EXPECT_EQ(err.take(), "Sorry, no error text available.\n");
    ku_errorprint(nullptr, KU_OK);
    EXPECT_EQ(err.take(), "KU_OK\n");
    EXPECT_EQ(out.take(), "");
}

TEST(ErrorDialog, PrintsTheFormattedMessageAsItIsAndReturnsZero)
{
    StreamCapture out(stdout);
    // Neither call adds a line feed, so the two messages run together in the capture as "card 3:
    // goneff| 12.5%". The width in %5.1f puts one space before 12.5.
    EXPECT_EQ(ox_error_dialog("card %d: %s", 3, "gone"), 0);
    EXPECT_EQ(ox_error_dialog("%x|%5.1f%%\n", 255u, 12.5), 0);
    EXPECT_EQ(out.take(), "card 3: gone"
                          "ff| 12.5%\n");
}

TEST(AssertDialog, ReportsExpressionFileAndLineWithoutFinalLineFeed)
{
    StreamCapture out(stdout);
    ox_assert_dialog("size <= 64", "ku_sys.cpp", 421);
    EXPECT_EQ(out.take(), "Assert Failed\nsize <= 64\nFile:'ku_sys.cpp':421");
    // Empty strings are printed as they are: the expression still takes its own line, the quotes
    // stay around the file name, and the line number is printed as signed.
    ox_assert_dialog("", "", -1);
    EXPECT_EQ(out.take(), "Assert Failed\n\nFile:'':-1");
}
