// Stands in for the Belmar2 update sequence until the board code is in.
#include "kestrel.h"

extern "C" int kestrel_update(bs_handle *, bs_device_setup *, unsigned int)
{
    return KU_ERROR_NOTIMPLEMENTED;
}
