/*
 * container_entry.h - the header of one firmware container entry, as the
 * updater's C interface and the tools see it.
 */
#ifndef ZORTOOLS_CONTAINER_ENTRY_H
#define ZORTOOLS_CONTAINER_ENTRY_H

#include <stdint.h>

#define BS_MAX_CHIPS 32    /* chip ids 0 to 31: image slots per registry entry */
#define BS_ANY_BOARD 0xFFF /* device type of an entry that serves any board */

/* Container entry header: 24 bytes, little-endian, followed by datasize bytes. */
typedef struct bs_file_entry {
    uint32_t magic; /* 0xDEA78000 | device type */
    uint32_t chipid;
    uint32_t version;
    uint32_t type;
    uint32_t checksum;
    uint32_t datasize;
} bs_file_entry;

#endif /* ZORTOOLS_CONTAINER_ENTRY_H */
