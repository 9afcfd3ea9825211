/*
 * Goes through the registry entry by entry, aborting when a listing call fails or a returned text
 * has no end. Each entry is first listed through the session calls, then queried through its own
 * bitfile callback. Images that come back are run through crc32, which touches all their bytes.
 */
#include "registry_walk.h"

#include <cstdlib>
#include <cstring>

namespace zorfuzz {

namespace {

// The catalogue writes descriptions of up to 256 bytes.
constexpr size_t description_size = 256;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Being volatile, it forces each checksum to be stored, so the compiler can't drop the reads that
// produce it.
volatile uint32_t image_sum;

} // namespace

void walk_registry(bs_handle *pbs)
{
    unsigned int cards = bs_get_supported_count(pbs);
    // Must hold before the loop, which uses the count to index pbs->cards.
    check(cards <= BS_MAX_CARDS);
    for (unsigned int card = 0; card < cards; ++card) {
        char name[description_size] = {};
        int devtype = 0;
        check(bs_get_supported_info(pbs, card, name, &devtype) == KU_OK);
        check(std::memchr(name, '\0', sizeof name) != nullptr);

        unsigned int chips = bs_get_supported_chip_count(pbs, card);
        // The bound is inclusive, to ask for one index past the reported count as well; the result
        // isn't checked.
        for (unsigned int chip = 0; chip <= chips; ++chip) {
            char description[description_size];
            unsigned int version = 0;
            bs_get_supported_chip_info(pbs, card, chip, &version, description);
        }

        bs_device_setup *setup = &pbs->cards[card];
        if (!setup->bitfile)
            continue;
        for (unsigned int chipid = 0; chipid <= BS_MAX_CHIPS; ++chipid) {
            char description[description_size];
            unsigned int type = 0, version = 0, size = 0;
            unsigned char *buffer = nullptr;
            int result = setup->bitfile(setup, chipid, &type, &version, description, &buffer, &size);
            // An id may be refused; description starts uninitialised, so it is examined only after
            // KU_OK.
            if (result != KU_OK)
                continue;
            check(std::memchr(description, '\0', sizeof description) != nullptr);
            // Every byte the catalogue hands out must be readable; the
            // sanitizer stops the run at the first one that is not.
            if (buffer != nullptr && size > 0)
                image_sum = crc32(buffer, size);
        }
    }
}

} // namespace zorfuzz
