// The updater session: creation from the built-in registry or from
// container data, and its release.
#include <cstdlib>
#include <cstring>

#include "session_internal.h"

// Creates the updater session, fills its registry of board setups and tears it down again. A
// session starts as zeroed memory; bs_init_data then copies in the first built-in setup, or hands
// the loader a private copy of the caller's data. The caller owns the session from the moment
// *ppbs is set, so bs_free is due even after a failed copy.
int bs_new_session(bs_handle **ppbs)
{
    if (!ppbs)
        return KU_ERROR_PARAMETER;
    auto *pbs = static_cast<bs_handle *>(std::calloc(1, sizeof(bs_handle)));
    if (!pbs)
        return KU_ERROR_MALLOC;
    *ppbs = pbs;
    return KU_OK;
}

extern "C" int bs_init_data(bs_handle **ppbs, unsigned char *data, unsigned int datasize)
{
    int result = bs_new_session(ppbs);
    if (result != KU_OK)
        return result;
    bs_handle *pbs = *ppbs;
    if (!data || datasize == 0) {
        pbs->cards[0] = gcards[0];
        pbs->cardcount = 1;
        return KU_OK;
    }
    bs_bytes copy(static_cast<unsigned char *>(std::malloc(datasize)));
    if (!copy)
        return KU_ERROR_MALLOC;
    std::memcpy(copy.get(), data, datasize);
    return bs_load_container(pbs, std::move(copy), datasize);
}

extern "C" void bs_release_converted(bs_device_setup *psetup)
{
    if (!psetup)
        return;
    for (bs_image_slot &slot : psetup->converted) {
        std::free(slot.buffer);
        // Clearing the slot lets a second release pass, since free accepts null.
        slot = bs_image_slot{};
    }
}

extern "C" void bs_free(bs_handle *pbs)
{
    if (!pbs)
        return;
    // Converted images are buffers of their own, so they go before the session that holds their
    // pointers.
    for (bs_device_setup &setup : pbs->cards)
        bs_release_converted(&setup);
    std::free(pbs->data);
    std::free(pbs);
}

extern "C" int bs_progress_callback(bs_handle *pbs, bs_progress_cb callback)
{
    if (!pbs || !callback)
        return KU_ERROR_PARAMETER;
    pbs->progress = callback;
    return KU_OK;
}
