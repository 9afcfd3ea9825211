// Public open and close calls and the lock helpers.  Nothing thrown below
// may leave through the C interface.
#include <new>

#include "ku_internal.h"

extern "C" int ku_openex(ku_handle **pku, const char *setup, int openprogram, int opentype, int /*timeout*/,
                         int /*spare*/)
{
    try {
        return internal_ku_internal_openex(pku, setup, openprogram, opentype);
    } catch (const std::bad_alloc &) {
        // Clears the handle so that the caller is not left with an old or half-made one.
        if (pku != nullptr)
            *pku = nullptr;
        return KU_ERROR_MALLOC;
    }
}

extern "C" ku_handle *ku_open(const char *setup)
{
    try {
        return internal_ku_internal_open(setup);
    } catch (const std::bad_alloc &) {
        // This form has no status to return, so running out of memory shows only as a null handle.
        return nullptr;
    }
}

extern "C" int ku_close(ku_handle *ku)
{
    if (int st = ku_check_handle(ku); st != KU_OK)
        return st;
    return ox_driver_close(ku_internal(ku));
}

extern "C" void zorlib_setup(ku_handle *, int) {}

int ox_driver_lock(ku_handle *, void *plock)
{
    // The handle plays no part; plock must point to an initialised pthread mutex.
    pthread_mutex_lock(static_cast<pthread_mutex_t *>(plock));
    return KU_OK;
}

int ox_driver_unlock(ku_handle *, void *plock)
{
    // To be called by the thread that holds the lock, as pthread mutexes require.
    pthread_mutex_unlock(static_cast<pthread_mutex_t *>(plock));
    return KU_OK;
}
