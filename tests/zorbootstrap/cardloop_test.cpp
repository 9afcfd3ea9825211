/*
 * Runs bs_run_cards against simulated boards and compares everything it leaves behind: the exact
 * output, exit status, unread input, updated serials and the boards its open requests reached.
 * Each LoopCase describes the boards, options and typed input; the fixture installs a single card
 * entry whose update routine is record_update. That routine notes the handle's state in a global
 * list and reports success, failure or an incomplete upgrade depending on the serial number. A
 * separate test checks how the options decide whether the user is asked.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "../support/test_names.h"
#include "frontend.h"
#include "testing/sim_dir.h"
#include "updater_support.h"

using zor::test::StdinFeed;
using zor::test::StreamCapture;
using zorsim::testing::KeyValues;
using zorsim::testing::SimDir;

namespace {

// A copy of the handle's fields at the moment the update routine runs, because the loop goes on to
// use the same handle for the next card.
struct Updated {
    int cardindex;
    int serial;
    int bnoprompt;
    int bforce;
};

// Global because record_update is installed as a plain function pointer and has no other place to
// put its results. SetUp empties it, or entries of the previous case would be counted again.
std::vector<Updated> updated;
int failing_serial = -1;
constexpr int incomplete_serial = 4242; // its board needs a second run

// Stands in the card entry as the board's update routine. It sets brerun but does not clear it, so
// once serial 4242 has been handled, a following good board is reported as incomplete too.
int record_update(bs_handle *pbs, bs_device_setup *, unsigned int)
{
    updated.push_back({pbs->cardindex, pbs->serial, pbs->bnoprompt, pbs->bforce});
    if (pbs->serial == incomplete_serial)
        pbs->brerun = 1;
    return pbs->serial == failing_serial ? KU_ERROR_FLASH_VERIFY : KU_OK;
}

// The version comes from the simulated answer to query 81, 0x01020616, and the name from the card
// entry made in SetUp.
std::string board(int serial)
{
    return "\n 'Testboard' (" + std::to_string(serial) + ") Current Firmware: 2.6.22.1\n";
}
const std::string question = "\nAre you sure that you want to continue?\n"
                             "Press 'y' (one card) or 'a' (all cards) and 'Enter' to continue,\n"
                             "or any other key and 'Enter' to abort:";
const std::string finished = "\nFirmware upgrade finished.\n"
                             "Please completely power down and then restart the system.\n";
const std::string incomplete =
    "\nFirmware upgrade incomplete!\nPlease cold reboot the system and run the firmware updater "
    "again to complete the firmware upgrade process.\n";
const std::string no_board = "\nNo board found.\n\n";
const std::string update_failed =
    std::string("\nUpdate failed: '") + ku_geterrortext(KU_ERROR_FLASH_VERIFY) + "'\n\n";
// Printed once after the last card, not after the card that failed, and only when questions are
// being asked.
const std::string confirm = "\nAn error occured, please confirm with Enter before proceeding.\n";

// One simulated board per card index; settings beyond the Belmar2 identity.
struct Board {
    int serial;
    // Added to the identity settings; an empty value removes the setting of that name instead.
    KeyValues extra;
};

struct LoopCase {
    const char *what;
    std::vector<Board> boards;
    bs_options options;
    std::string input;
    std::string out;
    int status;
    // In the order in which the update routine ran. Declined boards and boards that were not
    // selected are missing here.
    std::vector<int> updated_serials;
    std::vector<int> reached; // card indexes whose open request reached the board
    std::string rest;         // input left unread
};

// Names the case in test listings.
void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.what; }

// With the defaults no board is singled out: serial 0 and card id -1 both stand for no choice.
// Card id 0 is a real index, so it could not serve as the default.
bs_options opts(bool all = false, bool force = false, uint32_t serial = 0, int cardid = -1)
{
    // Filled by position, so the values have to follow the field order of bs_options.
    return bs_options{false, all, force, serial, cardid};
}

std::vector<LoopCase> loop_cases()
{
    // A busy board refuses before an open request gets to it, so its index is missing from the
    // reached list. With openstatus the request does arrive and is answered with an error, so that
    // index is listed.
    const KeyValues busy = {{"busy", "1"}};
    const KeyValues denied = {{"busy", "1"}, {"busy.errno", "13"}};
    const KeyValues resources = {{"openstatus", "79"}};
    // The empty value makes the test drop the version setting, so the board opens but its identity
    // cannot be read.
    const KeyValues no_version = {{"query.81", ""}};
    // The unread "rest" shows how many lines were consumed. With "y\ny\n\nrest" two questions take
    // a line each and the final confirmation takes the empty one. With all cards selected a
    // failure reads nothing, but each incomplete upgrade still waits for Enter. When both occur,
    // the failure decides the exit status.
    return {
        {"no board", {}, opts(), "", no_board, BS_EXIT_NO_BOARD, {}, {}, ""},
        {"every board after its own question",
         {{5, {}}, {77, {}}},
         opts(),
         "y\ny\nrest",
         board(5) + question + finished + board(77) + question + finished,
         0,
         {5, 77},
         {0, 1},
         "rest"},
        {"all cards answer stops the questions",
         {{5, {}}, {77, {}}, {9, {}}},
         opts(),
         "a\nrest",
         board(5) + question + finished + board(77) + finished + board(9) + finished,
         0,
         {5, 77, 9},
         {0, 1, 2},
         "rest"},
        {"declined board counts as updated",
         {{5, {}}},
         opts(),
         "n\n",
         board(5) + question + "\nUpdate aborted\n",
         0,
         {},
         {0},
         ""},
        {"serial selects without question",
         {{5, {}}, {77, {}}},
         opts(false, false, 77),
         "rest",
         board(77) + finished,
         0,
         {77},
         {0, 1},
         "rest"},
        {"serial that matches no board",
         {{5, {}}, {77, {}}},
         opts(false, false, 99),
         "",
         no_board,
         BS_EXIT_NO_BOARD,
         {},
         {0, 1},
         ""},
        {"card id opens that index only",
         {{5, {}}, {77, {}}, {9, {}}},
         opts(false, false, 0, 1),
         "rest",
         board(77) + finished,
         0,
         {77},
         {1},
         "rest"},
        {"card id beats serial",
         {{5, {}}, {77, {}}, {9, {}}},
         opts(false, false, 77, 2),
         "",
         board(9) + finished,
         0,
         {9},
         {2},
         ""},
        {"card id above seven opens nothing",
         {{5, {}}},
         opts(false, false, 0, 9),
         "",
         no_board,
         BS_EXIT_NO_BOARD,
         {},
         {},
         ""},
        {"force reaches the board routine",
         {{5, {}}},
         opts(true, true),
         "",
         board(5) + finished,
         0,
         {5},
         {0},
         ""},
        {"failure asks for confirmation",
         {{666, {}}, {77, {}}},
         opts(),
         "y\ny\n\nrest",
         board(666) + question + update_failed + board(77) + question + finished + confirm,
         1,
         {666, 77},
         {0, 1},
         "rest"},
        {"failure with all cards asks nothing",
         {{666, {}}},
         opts(true),
         "rest",
         board(666) + update_failed,
         1,
         {666},
         {0},
         "rest"},
        {"busy board is passed over",
         {{5, busy}, {77, {}}},
         opts(true),
         "",
         std::string("ku_openex(PCI,card:0) failed: ") + ku_geterrortext(KU_ERROR_DEVICEINUSE) + "\n" +
             board(77) + finished,
         0,
         {77},
         {1},
         ""},
        {"incomplete upgrade asks for a second run",
         {{incomplete_serial, {}}, {77, {}}},
         opts(true),
         "\n\nrest",
         board(incomplete_serial) + incomplete + board(77) + incomplete,
         BS_EXIT_RERUN,
         {incomplete_serial, 77},
         {0, 1},
         "rest"},
        {"a failure outweighs an incomplete upgrade",
         {{incomplete_serial, {}}, {666, {}}},
         opts(true),
         "\n",
         board(incomplete_serial) + incomplete + board(666) + update_failed,
         BS_EXIT_FAILED,
         {incomplete_serial, 666},
         {0, 1},
         ""},
        {"no board that could be opened",
         {{5, denied}, {77, busy}},
         opts(true),
         "",
         std::string("ku_openex(PCI,card:0) failed: ") + ku_geterrortext(KU_ERROR_USERNOTALLOWED) +
             "\nku_openex(PCI,card:1) failed: " + ku_geterrortext(KU_ERROR_DEVICEINUSE) + "\n" + no_board,
         BS_EXIT_NO_BOARD,
         {},
         {},
         ""},
        {"identity that cannot be read is closed and passed over",
         {{5, no_version}, {77, {}}},
         opts(true),
         "",
         std::string("ku_query(KU_QUERY_HW_EPLDVERSION) failed: ") + ku_geterrortext(KU_ERROR_NOTSUPPORTED) +
             "\n" + board(77) + finished,
         0,
         {77},
         {0, 1},
         ""},
        {"driver out of resources ends the loop",
         {{5, resources}, {77, {}}},
         opts(true),
         "",
         std::string("ku_openex(PCI,card:0) failed: ") + ku_geterrortext(KU_ERROR_DRIVER_RESOURCES) +
             "\n\nTo flash firmware on Mac OS X > 10.9, you have to unload the "
             "\"com.apple.driver.AppleUSBFTDI\" first.\n Please execute: \"sudo kextunload -b "
             "com.apple.driver.AppleUSBFTDI\"\n\n" +
             no_board,
         BS_EXIT_NO_BOARD,
         {},
         {0},
         ""},
    };
}

class CardLoop : public testing::TestWithParam<LoopCase> {
protected:
    void SetUp() override
    {
        updated.clear();
        // Set for each test, because it is a global like the list above; 666 is the serial that
        // the failure cases give their board.
        failing_serial = 666;
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_new_session(&pbs), KU_OK);
        session.reset(pbs);
        session->cardcount = 1;
        // The only entry in the table. Its device type 28 has to match the devtype setting of the
        // simulated boards, or none of them would be recognised. There is no image function, as
        // record_update asks for no image.
        session->cards[0] = bs_device_setup{"Testboard", 28, nullptr, record_update, {}, {}};
    }

    // Declared before the session and so destroyed after it: the simulated boards outlast the
    // session that uses them.
    SimDir sim;
    bs_session session;
};

TEST_P(CardLoop, UpdatesTheSelectedBoardsAndClosesEveryOne)
{
    const LoopCase &c = GetParam();
    // The position in the list becomes the card index, which is also the number used in the
    // reached list.
    for (size_t i = 0; i < c.boards.size(); ++i) {
        KeyValues settings = {
            {"devtype", "28"}, {"serial", std::to_string(c.boards[i].serial)}, {"query.81", "0x01020616"}};
        for (const auto &kv : c.boards[i].extra) {
            if (kv.second.empty())
                std::erase_if(settings, [&](const auto &s) { return s.first == kv.first; });
            else
                settings.push_back(kv);
        }
        sim.add_node("belmar", static_cast<int>(i), settings);
    }

    // Input and output are both redirected before the loop starts, so it can neither wait for a
    // real keyboard nor print past the comparison.
    StdinFeed feed(c.input);
    StreamCapture out(stdout);
    int status = bs_run_cards(session.get(), c.options);
    EXPECT_EQ(out.take(), c.out);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(feed.rest(), c.rest);

    std::vector<int> serials;
    for (const Updated &u : updated) {
        serials.push_back(u.serial);
        EXPECT_EQ(u.bforce, c.options.force ? 1 : 0);
    }
    EXPECT_EQ(serials, c.updated_serials);
    // The loop must not leave the last board's handle in the session.
    EXPECT_EQ(session->ku, nullptr);

    std::vector<int> reached;
    for (size_t i = 0; i < c.boards.size(); ++i) {
        zorsim::NodeStats stats = sim.stats("belmar", static_cast<int>(i));
        if (stats.code(OXLINK_REQ_OPEN) != 0)
            reached.push_back(static_cast<int>(i));
        // Also holds for boards that are opened and then passed over, such as one with another
        // serial or an unreadable identity.
        EXPECT_EQ(stats.opens, stats.closes) << "card " << i << " left open";
    }
    EXPECT_EQ(reached, c.reached);
}

INSTANTIATE_TEST_SUITE_P(Boards, CardLoop, testing::ValuesIn(loop_cases()), zor::test_names::NamedByWhat());

TEST(CardLoopPrompt, AsksFromTheOptionsAndKeepsAnAllCardsAnswer)
{
    struct Case {
        bs_options options;
        int bnoprompt;
    };
    // Choosing all cards, a serial or a card id turns the questions off. Card id 0 counts as a
    // choice although it is zero, and so does 12, which can match no card.
    for (Case c : {Case{opts(), 0}, Case{opts(true), 1}, Case{opts(false, false, 3), 1},
                   Case{opts(false, false, 0, 0), 1}, Case{opts(false, false, 0, 12), 1}}) {
        // No boards are added, so the loop ends without reading input and only the setting made
        // from the options remains to be checked.
        SimDir sim;
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_new_session(&pbs), KU_OK);
        bs_session session(pbs);
        // Starts from the opposite value, so the check passes only if bs_run_cards sets the field
        // itself.
        session->bnoprompt = 1 - c.bnoprompt;
        StreamCapture out(stdout);
        EXPECT_EQ(bs_run_cards(session.get(), c.options), BS_EXIT_NO_BOARD);
        EXPECT_EQ(session->bnoprompt, c.bnoprompt);
    }
}

} // namespace
