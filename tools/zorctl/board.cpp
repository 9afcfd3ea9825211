// Opening the board a verb works on.
#include <cstdio>

#include "zorctl.h"

namespace zorctl {

// Opens the board a command works on, by card number or by device node. open_target goes straight
// to the numbered card, or opens the cards in turn until one's node matches; open_card does each
// opening and records handle, number and node in the Board. A failure is printed to err and
// becomes the return value.
int failure(std::FILE *err, const char *call, int code)
{
    std::fprintf(err, "zorctl: %s failed: '%s'\n", call, ku_geterrortext(code));
    return failed;
}

int open_card(int card, Board &board)
{
    char setup[32];
    std::snprintf(setup, sizeof setup, "PCI,card:%d", card);
    ku_handle *raw = nullptr;
    // Program number 1 and the default open type: an ordinary video program.
    int res = ku_openex(&raw, setup, 1, 0, 0, 0);
    // Handed to the board before the result is checked, so a handle that comes with an error has
    // an owner too.
    board.ku.reset(raw);
    board.card = card;
    board.node.clear();
    if (res != KU_OK)
        return res;
    char node[64] = {};
    if (ku_devicename(board.ku.get(), node, sizeof node) == KU_OK)
        board.node = node;
    return KU_OK;
}

int open_target(const Target &target, Board &board, std::FILE *err)
{
    if (target.device.empty()) {
        int res = open_card(target.card, board);
        return res == KU_OK ? done : failure(err, "ku_openex", res);
    }
    for (int card = 0; card < max_cards; ++card) {
        int res = open_card(card, board);
        // The first missing card number ends the search; a card that fails to open for another
        // reason is passed over.
        if (res == KU_ERROR_DEVICENOTFOUND)
            break;
        if (res == KU_OK && board.node == target.device)
            return done;
    }
    board.ku.reset();
    std::fprintf(err, "zorctl: no board at %s\n", target.device.c_str());
    return failed;
}

} // namespace zorctl
