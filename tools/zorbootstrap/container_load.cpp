// Building a session's registry from container entries.
#include <utility>

#include "belmar2_chips.h"
#include "container_format.h"
#include "kestrel.h"
#include "session_internal.h"

namespace {

// Fills a session's registry from container bytes: bs_load_container walks the buffer and passes
// each entry to bs_store_entry, which finds or appends the row of the board type and sets the slot
// of the chip. bs_add_bitfile enters at the same point with one entry from the caller. Slots keep
// the image pointer they are given, so the image memory must outlive them.
constexpr unsigned int invalid_index = ~0u;

unsigned int find_entry(const bs_handle *pbs, int devtype)
{
    for (unsigned int i = 0; i < pbs->cardcount && i < BS_MAX_CARDS; ++i)
        if (pbs->cards[i].devtype == devtype)
            return i;
    return invalid_index;
}

// Board types with a built-in setup: only the Belmar2.
int set_board(bs_device_setup &setup, int devtype)
{
    setup.devtype = devtype;
    if (devtype != belmar2::device_type)
        return KU_ERROR_NOTIMPLEMENTED;
    setup.name = "Belmar2";
    setup.bitfile = kestrel_bitfile_data;
    setup.update = kestrel_update;
    return KU_OK;
}

} // namespace

int bs_store_entry(bs_handle *pbs, const bs_file_entry &entry, unsigned char *image)
{
    int devtype = bs_entry_devtype(entry.magic);
    unsigned int index = find_entry(pbs, devtype);
    bool added = index == invalid_index;
    if (added) {
        // The registry holds 16 board types; a seventeenth is refused
        // before anything is stored.
        if (pbs->cardcount >= BS_MAX_CARDS)
            return KU_ERROR_PARAMETER;
        index = pbs->cardcount;
    }
    bs_device_setup &setup = pbs->cards[index];
    // This result does not stop the store: an entry for another board type still gets its slot and
    // returns KU_ERROR_NOTIMPLEMENTED, unless a chip id or checksum error replaces that.
    int result = set_board(setup, devtype);
    if (entry.chipid >= BS_MAX_CHIPS) {
        result = KU_ERROR_PROGRAM;
    } else {
        setup.data[entry.chipid] = bs_image_slot{image, entry.datasize, entry.version, entry.type};
        if (crc32(image, entry.datasize) != entry.checksum)
            result = KU_ERROR_CHECKWORD;
    }
    // Counted last, since find_entry looks only below cardcount; the next entry of the same type
    // then reuses this row.
    if (added)
        ++pbs->cardcount;
    return result;
}

int bs_load_container(bs_handle *pbs, bs_bytes data, unsigned int datasize)
{
    // Ownership moves to the session before parsing, because the slots will point into this
    // buffer.
    pbs->data = reinterpret_cast<char *>(data.release());
    auto *bytes = reinterpret_cast<unsigned char *>(pbs->data);
    size_t offset = 0;
    int result = KU_OK;
    while (result == KU_OK && offset < datasize) {
        bs_container_entry entry;
        result = bs_container_next(bytes, datasize, &offset, &entry);
        if (result == KU_OK)
            result = bs_store_entry(pbs, entry.header, entry.data);
    }
    return result;
}

extern "C" int bs_add_bitfile(bs_handle *pbs, bs_file_entry *pentry)
{
    if (!pbs || !pentry)
        return KU_ERROR_PARAMETER;
    // The image follows the caller's header in memory.
    return bs_store_entry(pbs, *pentry, reinterpret_cast<unsigned char *>(pentry + 1));
}
