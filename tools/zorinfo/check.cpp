// The dry run: every board the updater would open, each chip with the
// decision the updater's own update sequence reaches for it.
#include <array>
#include <cstdio>

#include "kestrel.h"
#include "open_program.h"
#include "session_internal.h"
#include "version_text.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

// The card indexes the updater walks.
constexpr unsigned int card_indexes = 8;

// Tells how one verdict is shown and counted. work and failed are copied to the chip and later
// decide the exit status of the check; failed also ends the walk over the board's chips.
struct VerdictRow {
    kestrel_verdict verdict;
    const char *text; // null: the chip is not listed
    bool work;
    bool failed;
};

// Two verdicts share the text about a switch revision without an image, but KESTREL_UNKNOWN_SWITCH
// counts as a failure and the other does not. The last row doubles as the fallback of row_of, so a
// row with null text has to stay there.
constexpr std::array<VerdictRow, 9> verdict_rows = {{
    {KESTREL_WRITE, "would be written", true, false},
    {KESTREL_UP_TO_DATE, "up to date", false, false},
    {KESTREL_WAITS_FOR_FPGA, "waits for newer FPGA firmware", true, false},
    {KESTREL_DIP_SWITCHES, "waits for the module's DIP switches to be OFF", true, false},
    {KESTREL_NOT_FITTED, "module not fitted", false, false},
    {KESTREL_SWITCH_WITHOUT_IMAGE, "switch revision without an image", false, false},
    {KESTREL_UNKNOWN_SWITCH, "switch revision without an image", false, true},
    {KESTREL_OTHER_SWITCH, nullptr, false, false},
    {KESTREL_NO_IMAGE, nullptr, false, false},
}};

// Searches the table in order. A verdict without a row gets the last one, whose null text keeps
// the chip out of the list.
const VerdictRow &row_of(kestrel_verdict verdict)
{
    for (const VerdictRow &row : verdict_rows)
        if (row.verdict == verdict)
            return row;
    return verdict_rows.back();
}

// Empty for 0, which stands for no version.
std::string dotted(unsigned int word) { return word == 0 ? std::string() : zortools::version_text(word); }

// Asks kestrel_decide about each chip in turn and turns the decision into a row of the listing. An
// error from it ends the walk, but the chips listed before stay in the board.
void check_chips(bs_handle *pbs, BoardCheck &board)
{
    bs_device_setup *setup = bs_setup_for_board(pbs);
    if (!setup)
        return; // the updater passes the board over
    // kestrel_decide speaks for the update sequence of kestrel_update alone. A set with another
    // update function is reported as a failure rather than judged by the wrong rules.
    if (setup->update != kestrel_update) {
        board.failure = Failure{"image set for the board", KU_ERROR_NOTIMPLEMENTED};
        return;
    }
    board.setup = setup->name ? setup->name : "";
    for (unsigned int chipid = 0; chipid < kestrel_chip_count(); ++chipid) {
        // Starts zeroed for each chip, so nothing from the previous decision can show through.
        kestrel_decision d{};
        if (int res = kestrel_decide(pbs, setup, chipid, &d); res != KU_OK) {
            board.failure = Failure{"image of chip " + std::to_string(chipid), res};
            return;
        }
        const VerdictRow &row = row_of(d.verdict);
        // Must come before the verdict is copied below, as a std::string cannot be made from a
        // null pointer.
        if (!row.text)
            continue;
        ChipCheck chip;
        chip.chip = chipid;
        chip.module = d.module;
        chip.description = d.description;
        chip.board = dotted(d.current);
        chip.image = dotted(d.image);
        chip.verdict = row.text;
        chip.work = row.work;
        chip.failed = row.failed;
        board.chips.push_back(std::move(chip));
        // The failing chip has been added already, so it is the last one listed.
        if (row.failed)
            return; // the update of the board stops at this chip
    }
}

// Expects pbs->ku to be open. bs_read_device_info has to succeed first, because the type, serial
// number and version are then taken from pbs, and check_chips picks the image set for that same
// handle.
void check_board(bs_handle *pbs, BoardCheck &board)
{
    char node[64] = {};
    if (ku_devicename(pbs->ku, node, sizeof node) == KU_OK)
        board.node = node;
    const char *failed = nullptr;
    // On a failing query its name comes back in failed; when that stays null, the failure is put
    // down to the version status.
    if (int res = bs_read_device_info(pbs, &failed); res != KU_OK) {
        board.failure =
            Failure{failed ? std::string("ku_query(") + failed + ")" : std::string("ku_version_status"), res};
        return;
    }
    board.identified = true;
    board.devtype = pbs->devtype;
    board.serialnumber = pbs->serial;
    board.hwversion = dotted(static_cast<unsigned int>(pbs->version));
    // dotted leaves 0 empty, which suits a chip without a version, but the hardware version of an
    // identified board is always printed.
    if (board.hwversion.empty())
        board.hwversion = "0.0.0.0";
    check_chips(pbs, board);
}

} // namespace

// One bs_handle with its image set serves all cards; its ku is opened and closed anew for each.
// The returned failure concerns the image set alone, while trouble with a single board goes into
// that board's entry.
std::optional<Failure> check_boards(const char *container, std::vector<BoardCheck> &boards)
{
    bs_handle *raw = nullptr;
    int res = container ? bs_init(&raw, container) : bs_init_data(&raw, nullptr, 0);
    // Takes over the handle before the status is tested, so the early return leaves the cleanup to
    // the session.
    bs_session session(raw);
    if (res != KU_OK)
        return Failure{container ? "reading the container" : "building the image set", res};
    bs_handle *pbs = session.get();

    for (unsigned int card = 0; card < card_indexes; ++card) {
        char setup[32];
        std::snprintf(setup, sizeof setup, "PCI,card:%u", card);
        res = ku_openex(&pbs->ku, setup, zortools::open_program, 0, 0, 0);
        if (res == KU_ERROR_DEVICENOTFOUND)
            break;
        BoardCheck board;
        board.card = static_cast<int>(card);
        if (res != KU_OK) {
            board.failure = Failure{"ku_openex", res};
        } else {
            pbs->cardindex = static_cast<int>(card);
            check_board(pbs, board);
            // Closes this card before the next round opens another into the same pbs->ku. A failed
            // open skips it.
            bs_close(pbs);
        }
        boards.push_back(std::move(board));
    }
    return std::nullopt;
}

} // namespace zorinfo
