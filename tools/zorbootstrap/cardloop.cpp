// The card loop: every card index in turn, opened, updated when selected,
// closed again; then the closing lines.
#include <cstdio>

#include "frontend.h"

namespace {

// Tries indexes 0 to 7, or just options.cardid, and closes each card before opening the next,
// because all of them share the one session. A failed update does not stop the loop; flags collect
// the outcomes and choose the exit code at the end.
constexpr unsigned int card_indexes = 8;

// Needs an open card, as the serial is read from the session. The card index outranks the serial:
// when both are given, the serial is not compared.
bool selected(const bs_handle *pbs, const bs_options &options)
{
    if (options.cardid >= 0)
        return true; // the only index opened
    if (options.serial != 0)
        return static_cast<uint32_t>(pbs->serial) == options.serial;
    return true;
}

} // namespace

int bs_run_cards(bs_handle *pbs, const bs_options &options)
{
    pbs->bnoprompt = options.serial != 0 || options.updateall || options.cardid >= 0 ? 1 : 0;
    pbs->bforce = options.force ? 1 : 0;

    bool updated = false;
    bool failed = false;
    bool rerun = false;
    for (unsigned int index = 0; index < card_indexes; ++index) {
        // A cardid of 8 or more matches no index and ends as "No board found".
        if (options.cardid >= 0 && index != static_cast<unsigned int>(options.cardid))
            continue;
        int result = bs_open(pbs, index, 0);
        if (result != KU_OK) {
            // The device may be open although reading its identity failed.
            if (pbs->ku)
                bs_close(pbs);
            if (result == KU_ERROR_DRIVER_RESOURCES) {
                std::printf("\nTo flash firmware on Mac OS X > 10.9, you have to unload the "
                            "\"com.apple.driver.AppleUSBFTDI\" first.\n Please execute: \"sudo "
                            "kextunload -b com.apple.driver.AppleUSBFTDI\"\n\n");
                break;
            }
            // The first index without a device ends the search, so a card behind a gap is not
            // reached; other open errors skip just that index.
            if (result == KU_ERROR_DEVICENOTFOUND)
                break;
            continue;
        }
        if (selected(pbs, options)) {
            result = bs_update(pbs);
            if (result != KU_OK) {
                std::printf("\nUpdate failed: '%s'\n\n", ku_geterrortext(result));
                failed = true;
            } else if (pbs->brerun) {
                rerun = true; // bs_update ended with "Firmware upgrade incomplete!"
            }
            // Set after a failed update too: it records that a card was tried.
            updated = true;
        }
        bs_close(pbs);
    }

    if (!updated)
        std::printf("\nNo board found.\n\n");
    if (failed && !options.updateall) {
        std::printf("\nAn error occured, please confirm with Enter before proceeding.\n");
        std::fflush(stdout);
        bs_get_input();
    }
    // Failure outranks rerun when different cards report both.
    if (failed)
        return BS_EXIT_FAILED;
    if (!updated)
        return BS_EXIT_NO_BOARD;
    return rerun ? BS_EXIT_RERUN : BS_EXIT_OK;
}
