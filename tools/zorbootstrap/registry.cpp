// The board registry: the built-in entry, chip counts per device type and
// the queries over a session's registry.
#include <array>
#include <cstring>

#include "belmar2_chips.h"
#include "bootstrap.h"
#include "kestrel.h"

// Holds the built-in board row and answers queries over a session's rows. Two chip numberings meet
// here: a chip id is a position in the data slots, while a chip index counts only the filled ones,
// and bs_chipindex2chipid turns the index into the id. Callers take their ranges from the two
// supported-count functions and pass the indexes on to the info queries.
extern "C" const bs_device_setup gcards[1] = {
    {"Belmar2", belmar2::device_type, belmar2_bitfile, kestrel_update, {}, {}},
};

namespace {

struct chipcount_row {
    int devtype;
    unsigned int chips;
};

// The size is spelled out, so a seventh row does not compile until the 6 is raised.
constexpr std::array<chipcount_row, 6> chipcounts = {{
    {24, 3},
    {25, 3},
    {26, 3},
    {belmar2::device_type, belmar2::chip_count},
    {30, 10},
    {31, 10},
}};

bool slot_filled(const bs_image_slot &slot) { return slot.buffer && slot.buffersize != 0; }

bs_device_setup *registry_entry(bs_handle *pbs, unsigned int index)
{
    if (!pbs || index >= pbs->cardcount || index >= BS_MAX_CARDS)
        return nullptr;
    return &pbs->cards[index];
}

} // namespace

extern "C" unsigned int bs_get_chipcount(bs_handle *, int devtype)
{
    for (const chipcount_row &row : chipcounts)
        if (row.devtype == devtype)
            return row.chips;
    return 0;
}

// Returns 1 when found and 0 when not, unlike the KU_ result codes. With slots 0, 2 and 3 filled,
// index 1 passes slot 0, skips the empty slot 1 and yields chip id 2; index 3 finds nothing.
extern "C" int bs_chipindex2chipid(bs_device_setup *psetup, unsigned int chipindex, unsigned int *pchipid)
{
    if (!psetup)
        return 0;
    unsigned int count = 0;
    for (unsigned int chipid = 0; chipid < BS_MAX_CHIPS; ++chipid) {
        if (!slot_filled(psetup->data[chipid]))
            continue;
        if (count == chipindex) {
            if (pchipid)
                *pchipid = chipid;
            return 1;
        }
        ++count;
    }
    return 0;
}

extern "C" unsigned int bs_get_supported_count(bs_handle *pbs) { return pbs ? pbs->cardcount : 0; }

// No buffer length is passed: pname must have room for the whole name and its terminator.
extern "C" int bs_get_supported_info(bs_handle *pbs, unsigned int index, char *pname, int *pdevtype)
{
    bs_device_setup *setup = registry_entry(pbs, index);
    if (!setup)
        return KU_ERROR_PARAMETER;
    // Entries of board types without a built-in setup have no name.
    if (pname)
        std::strcpy(pname, setup->name ? setup->name : "");
    if (pdevtype)
        *pdevtype = setup->devtype;
    return KU_OK;
}

extern "C" unsigned int bs_get_supported_chip_count(bs_handle *pbs, unsigned int deviceindex)
{
    const bs_device_setup *setup = registry_entry(pbs, deviceindex);
    if (!setup)
        return 0;
    unsigned int count = 0;
    // The same slot_filled test as in bs_chipindex2chipid keeps this count and the valid chip
    // indexes in step.
    for (const bs_image_slot &slot : setup->data)
        count += slot_filled(slot) ? 1 : 0;
    return count;
}

extern "C" int bs_get_supported_chip_info(bs_handle *pbs, unsigned int deviceindex, unsigned int chipindex,
                                          unsigned int *pversion, char *pdescription)
{
    bs_device_setup *setup = registry_entry(pbs, deviceindex);
    unsigned int chipid = 0;
    if (!setup || !bs_chipindex2chipid(setup, chipindex, &chipid))
        return KU_ERROR_PARAMETER;
    if (!setup->bitfile)
        return KU_ERROR_NOTIMPLEMENTED;
    // Type, image and size are not wanted here, so a bitfile callback has to accept null for them.
    int result = setup->bitfile(setup, chipid, nullptr, pversion, pdescription, nullptr, nullptr);
    // BS_NO_IMAGE is a signal between callback and caller; outside it becomes an ordinary error
    // code.
    return result == BS_NO_IMAGE ? KU_ERROR_NODATA : result;
}
