// Ownership helpers and the container loader shared by the session and
// container files.
#ifndef ZORBOOTSTRAP_SESSION_INTERNAL_H
#define ZORBOOTSTRAP_SESSION_INTERNAL_H

#include <memory>

#include "bootstrap.h"
#include "read_file.h"

struct bs_session_deleter {
    void operator()(bs_handle *pbs) const noexcept { bs_free(pbs); }
};
// A session owned until bs_free.
using bs_session = std::unique_ptr<bs_handle, bs_session_deleter>;

// Allocates a zeroed session and stores it in *ppbs (the caller owns it
// from then on).  KU_ERROR_PARAMETER, KU_ERROR_MALLOC or KU_OK.
int bs_new_session(bs_handle **ppbs);

// Builds the registry of a new, empty session from container data, which
// the session takes over as its own copy (results as bs_init_data).
int bs_load_container(bs_handle *pbs, bs_bytes data, unsigned int datasize);

// Files one container entry, whose image starts at image, into the
// registry: the registry entry of its device type (created when missing),
// the slot of its chip id, the checksum.
int bs_store_entry(bs_handle *pbs, const bs_file_entry &entry, unsigned char *image);

// The registry entry that serves the open board in bs_update: the first
// of its device type or of any board; null when none does.
bs_device_setup *bs_setup_for_board(bs_handle *pbs);

// The open board's type, serial number, hardware version and module
// versions into the session, as bs_get_device_info but silent: a failed
// identity query names itself in *pfailed.
int bs_read_device_info(bs_handle *pbs, const char **pfailed);

#endif
