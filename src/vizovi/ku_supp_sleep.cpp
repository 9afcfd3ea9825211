// Sleeping: the request layer's retry pause and the board code's waits.
// Alone in its file, so that a test program can link its own in its place.
#include <cerrno>
#include <ctime>

#include "ku_internal.h"

extern "C" int ku_usleep(ku_handle *, int usec)
{
    if (usec <= 0)
        return KU_OK;
    timespec left{usec / 1000000, static_cast<long>(usec % 1000000) * 1000};
    // A signal does not shorten the pause.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return KU_OK;
}
