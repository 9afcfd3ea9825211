// Per-board update: the choice of registry entry, the operator's
// confirmation, the board routine and the closing advice.
#include <cstdio>

#include "session_internal.h"

namespace {

// Matches the open board to a registry entry and runs that entry's update routine on it. bs_update
// works from board details already in the session, accepts wildcard entries and talks to the
// operator. The two device calls take a handle, read the details themselves, accept exact device
// types and ask nothing. An answer for all cards is kept in the session's bnoprompt, so it carries
// over to later bs_update calls.
bool serves(const bs_device_setup &setup, int devtype, bool any_board)
{
    return setup.devtype == devtype || (any_board && setup.devtype == BS_ANY_BOARD);
}

bs_device_setup *find_setup(bs_handle *pbs, bool any_board)
{
    // The first match wins, so with any_board set a wildcard entry placed before an exact one is
    // taken. The index stays below BS_MAX_CARDS even if cardcount is larger.
    for (unsigned int i = 0; i < pbs->cardcount && i < BS_MAX_CARDS; ++i)
        if (serves(pbs->cards[i], pbs->devtype, any_board))
            return &pbs->cards[i];
    return nullptr;
}

// Entries of board types without a built-in setup have no routine.
int run_update(bs_handle *pbs, bs_device_setup *setup, unsigned int chipid)
{
    if (!setup->update)
        return KU_ERROR_NOTIMPLEMENTED;
    return setup->update(pbs, setup, chipid);
}

enum class answer {
    one,
    all,
    abort
};

answer ask_operator()
{
    std::printf("\nAre you sure that you want to continue?\n"
                "Press 'y' (one card) or 'a' (all cards) and 'Enter' to continue,\n"
                "or any other key and 'Enter' to abort:");
    // The prompt has no closing newline, so a line-buffered stdout could hold it back while the
    // program waits for the key.
    std::fflush(stdout);
    switch (bs_get_input()) {
    case 'y':
    case 'Y':
        return answer::one;
    case 'a':
    case 'A':
        return answer::all;
    default:
        return answer::abort;
    }
}

int open_device(bs_handle *pbs, ku_handle *ku)
{
    if (!pbs)
        return KU_ERROR_PARAMETER;
    if (!ku)
        return KU_ERROR_KUNULL;
    // Stored first, because bs_get_device_info is passed nothing but the session.
    pbs->ku = ku;
    return bs_get_device_info(pbs);
}

} // namespace

bs_device_setup *bs_setup_for_board(bs_handle *pbs)
{
    return pbs->cardcount == 0 ? nullptr : find_setup(pbs, true);
}

extern "C" int bs_update(bs_handle *pbs)
{
    if (!pbs)
        return KU_ERROR_PARAMETER;
    bs_device_setup *setup = bs_setup_for_board(pbs);
    if (!setup) {
        std::printf("\nSkipped %s\n", ku_support_devtype2string(pbs->devtype));
        return KU_OK;
    }
    // Tested before the prompt, so the operator is not asked to confirm an update that cannot run.
    if (!setup->update)
        return KU_ERROR_NOTIMPLEMENTED;

    auto version = static_cast<uint32_t>(pbs->version);
    std::printf("\n '%s' (%d) Current Firmware: %d.%d.%d.%d\n", setup->name ? setup->name : "", pbs->serial,
                static_cast<int>(KU_VERSION_MAJOR(version)), static_cast<int>(KU_VERSION_MINOR(version)),
                static_cast<int>(KU_VERSION_PATCH(version)), static_cast<int>(KU_VERSION_FIX(version)));
    if (!pbs->bnoprompt) {
        answer reply = ask_operator();
        if (reply == answer::abort) {
            std::printf("\nUpdate aborted\n");
            return KU_OK;
        }
        if (reply == answer::all)
            pbs->bnoprompt = 1;
    }

    int result = run_update(pbs, setup, BS_ALL_CHIPS);
    if (result != KU_OK)
        return result;

    std::printf("\n");
    if (pbs->brerun) {
        std::printf("Firmware upgrade incomplete!\n"
                    "Please cold reboot the system and run the firmware updater again to "
                    "complete the firmware upgrade process.\n");
        std::fflush(stdout);
        bs_get_input();
        return KU_OK;
    }
    std::printf("Firmware upgrade finished.\n"
                "Please completely power down and then restart the system.\n");
    return KU_OK;
}

extern "C" int bs_update_device(bs_handle *pbs, ku_handle *ku)
{
    int result = open_device(pbs, ku);
    if (result != KU_OK)
        return result;
    bs_device_setup *setup = find_setup(pbs, false);
    // No entry of this device type means nothing to do, which counts as success.
    return setup ? run_update(pbs, setup, BS_ALL_CHIPS) : KU_OK;
}

extern "C" int bs_update_device_chip(bs_handle *pbs, ku_handle *ku, unsigned int chipindex)
{
    int result = open_device(pbs, ku);
    if (result != KU_OK)
        return result;
    result = KU_OK;
    // Several entries may share the device type, so the search goes on past one without this chip.
    // KU_OK comes back when the type has no entry, KU_ERROR_PARAMETER when it has entries but
    // chipindex fits none of them.
    for (unsigned int i = 0; i < pbs->cardcount && i < BS_MAX_CARDS; ++i) {
        bs_device_setup &setup = pbs->cards[i];
        if (!serves(setup, pbs->devtype, false))
            continue;
        unsigned int chipid = 0;
        if (bs_chipindex2chipid(&setup, chipindex, &chipid))
            return run_update(pbs, &setup, chipid);
        result = KU_ERROR_PARAMETER;
    }
    return result;
}
