/*
 * Runs bs_update on a session filled in by hand and compares the printed text, the result code,
 * the input left unread and the calls that reached the update routine. The fixture registers
 * record_update as the board's routine; it logs its arguments in globals and answers as other
 * globals tell it to. A test first adjusts the session or those globals, then calls update(),
 * which feeds the input and captures the output, and afterwards looks at the log. The last test
 * needs no board and covers refused arguments.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "../support/test_names.h"
#include "session_internal.h"
#include "updater_support.h"

using zor::test::StdinFeed;
using zor::test::StreamCapture;

namespace {

struct Call {
    bs_device_setup *setup;
    unsigned int chipid;
    int bnoprompt;
};

// record_update is a free function without a test argument, so the tests reach it through these
// three globals. SetUp resets them, or one test's calls and results would leak into the next.
std::vector<Call> calls;
int routine_result = KU_OK;
bool routine_sets_rerun = false;

int record_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid)
{
    // bnoprompt is noted at the time of the call, which shows that an 'a' answer had set it before
    // the routine ran.
    calls.push_back({psetup, chipid, pbs->bnoprompt});
    if (routine_sets_rerun)
        pbs->brerun = 1;
    return routine_result;
}

const std::string header = "\n 'Testboard' (1234) Current Firmware: 2.6.22.1\n";
const std::string question = "\nAre you sure that you want to continue?\n"
                             "Press 'y' (one card) or 'a' (all cards) and 'Enter' to continue,\n"
                             "or any other key and 'Enter' to abort:";
const std::string finished = "\nFirmware upgrade finished.\n"
                             "Please completely power down and then restart the system.\n";
const std::string incomplete = "\nFirmware upgrade incomplete!\n"
                               "Please cold reboot the system and run the firmware updater again "
                               "to complete the firmware upgrade process.\n";
const std::string aborted = "\nUpdate aborted\n";

// An open Belmar2 (serial 1234, firmware 2.6.22.1) and a registry entry of
// the test's own.
class BoardUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        routine_result = KU_OK;
        routine_sets_rerun = false;
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_new_session(&pbs), KU_OK);
        session.reset(pbs);
        session->devtype = 28;
        session->serial = 1234;
        session->version = 0x01020616;
        session->cardcount = 1;
        session->cards[0] = bs_device_setup{"Testboard", 28, nullptr, record_update, {}, {}};
    }

    // Runs bs_update with the given input; returns its output.
    std::string update(const std::string &input, int *result, std::string *rest = nullptr)
    {
        StdinFeed feed(input);
        StreamCapture out(stdout);
        *result = bs_update(session.get());
        // Must happen while feed is alive, because its destructor throws away the unread input.
        if (rest)
            *rest = feed.rest();
        return out.take();
    }

    bs_session session;
};

struct AnswerCase {
    const char *what;
    // A std::string rather than a C string, so that a case can hold a NUL byte.
    std::string input;
    bool proceeds;
    int bnoprompt;
    std::string rest;
};

// Names the case in test listings.
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.what; }

// Reading stops at the first \r or \n, so "all\r\nnext" leaves "\nnext". A NUL in front is passed
// over, but a space or an empty line counts as the answer and aborts.
const AnswerCase answer_cases[] = {
    {"y", "y\nnext", true, 0, "next"},
    {"Y", "Y\n", true, 0, ""},
    {"yes", "yes\nnext", true, 0, "next"},
    {"a", "a\n", true, 1, ""},
    {"A", "A\n", true, 1, ""},
    {"all", "all\r\nnext", true, 1, "\nnext"},
    {"leading NUL", std::string("\0y\n", 3), true, 0, ""},
    {"y at end of input", "y", true, 0, ""},
    {"n", "n\nnext", false, 0, "next"},
    {"empty line", "\ny\n", false, 0, "y\n"},
    {"end of input", "", false, 0, ""},
    {"space first", " y\n", false, 0, ""},
    {"x", "x\r", false, 0, ""},
};

class OperatorAnswer : public BoardUpdate, public testing::WithParamInterface<AnswerCase> {};

TEST_P(OperatorAnswer, DecidesFromItsFirstCharacterOnly)
{
    const AnswerCase &c = GetParam();
    int result = -1;
    std::string rest;
    std::string out = update(c.input, &result, &rest);
    EXPECT_EQ(result, KU_OK);
    EXPECT_EQ(out, header + question + (c.proceeds ? finished : aborted));
    // Fatal on mismatch, because calls[0] is read below.
    ASSERT_EQ(calls.size(), c.proceeds ? 1u : 0u);
    if (c.proceeds) {
        // Compares addresses: the routine gets the registry's own entry, not a copy.
        EXPECT_EQ(calls[0].setup, &session->cards[0]);
        EXPECT_EQ(calls[0].chipid, BS_ALL_CHIPS);
        EXPECT_EQ(calls[0].bnoprompt, c.bnoprompt);
    }
    EXPECT_EQ(session->bnoprompt, c.bnoprompt);
    EXPECT_EQ(rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(Answers, OperatorAnswer, testing::ValuesIn(answer_cases),
                         zor::test_names::NamedByWhat());

TEST_F(BoardUpdate, AsksNothingAndReadsNothingWithoutPrompt)
{
    session->bnoprompt = 1;
    int result = -1;
    std::string rest;
    // The waiting "n" would abort the update if it were read, so finishing shows that it was not.
    EXPECT_EQ(update("n\n", &result, &rest), header + finished);
    EXPECT_EQ(result, KU_OK);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(rest, "n\n");
}

TEST_F(BoardUpdate, PrintsTheFourVersionFieldsInMajorMinorPatchFixOrder)
{
    session->bnoprompt = 1;
    session->serial = -5;
    // The top bit makes the int negative; the fix field must still print as 255, not -1. The
    // others are 0x0A, 0x0B, 0x0C, thus 10.11.12.
    session->version = static_cast<int>(0xFF0A0B0Cu);
    int result = -1;
    EXPECT_EQ(update("", &result), "\n 'Testboard' (-5) Current Firmware: 10.11.12.255\n" + finished);
}

TEST_F(BoardUpdate, SkipsABoardThatNoEntryServes)
{
    struct Case {
        unsigned int cardcount;
        int board;
        const char *out;
    };
    // No entry at all, an entry for type 28 only, and a type without a name. Neither header nor
    // question appears.
    for (Case c : {Case{0, 28, "\nSkipped Belmar2\n"}, Case{1, 23, "\nSkipped OspreyX\n"},
                   Case{1, 300, "\nSkipped Unknown card\n"}}) {
        session->cardcount = c.cardcount;
        session->devtype = c.board;
        int result = -1;
        std::string rest;
        EXPECT_EQ(update("y\n", &result, &rest), c.out);
        EXPECT_EQ(result, KU_OK);
        EXPECT_EQ(rest, "y\n");
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(BoardUpdate, ChoosesAnAnyBoardEntryAheadOfTheBoardsOwn)
{
    session->cardcount = 2;
    // Copied before entry 0 changes, so entry 1 keeps type 28 and both entries match the board.
    session->cards[1] = session->cards[0];
    session->cards[0].devtype = BS_ANY_BOARD;
    session->bnoprompt = 1;
    int result = -1;
    update("", &result);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].setup, &session->cards[0]);
}

TEST_F(BoardUpdate, ReturnsTheRoutinesFailureWithoutClosingAdvice)
{
    session->bnoprompt = 1;
    routine_result = KU_ERROR_FLASH_VERIFY;
    int result = -1;
    EXPECT_EQ(update("", &result), header);
    EXPECT_EQ(result, KU_ERROR_FLASH_VERIFY);
}

TEST_F(BoardUpdate, WaitsForOneLineWhenTheUpgradeIsIncomplete)
{
    session->bnoprompt = 1;
    routine_sets_rerun = true;
    int result = -1;
    std::string rest;
    // The wait takes "anything" and its newline even though bnoprompt is set, and leaves the next
    // line alone.
    EXPECT_EQ(update("anything\nnext\n", &result, &rest), header + incomplete);
    EXPECT_EQ(result, KU_OK);
    EXPECT_EQ(rest, "next\n");

    // brerun stays set: a later board that updates cleanly is incomplete too.
    routine_sets_rerun = false;
    EXPECT_EQ(update("\n", &result, &rest), header + incomplete);
    EXPECT_EQ(rest, "");
}

TEST_F(BoardUpdate, RefusesAnEntryWithoutRoutineBeforeAsking)
{
    session->cards[0].update = nullptr;
    int result = -1;
    std::string rest;
    // Not even the header is printed.
    EXPECT_EQ(update("y\n", &result, &rest), "");
    EXPECT_EQ(result, KU_ERROR_NOTIMPLEMENTED);
    EXPECT_EQ(rest, "y\n");
}

TEST(SilentUpdate, ChecksSessionAndHandleFirst)
{
    ku_handle handle{};
    bs_handle *pbs = nullptr;
    ASSERT_EQ(bs_new_session(&pbs), KU_OK);
    bs_session session(pbs);
    // The handle is not null here, so only the missing session can cause the refusal.
    EXPECT_EQ(bs_update_device(nullptr, &handle), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_update_device(session.get(), nullptr), KU_ERROR_KUNULL);
    EXPECT_EQ(bs_update_device_chip(nullptr, &handle, 0), KU_ERROR_PARAMETER);
    EXPECT_EQ(bs_update_device_chip(session.get(), nullptr, 0), KU_ERROR_KUNULL);
    EXPECT_EQ(session->ku, nullptr);
}

} // namespace
