/*
 * bootstrap.h - the updater session, its board registry and the updater's
 * functions.  Everything here returns KU_OK or a KU_ERROR_* code of the
 * device access library (vizovi.h), which the updater reuses.
 */
#ifndef ZORBOOTSTRAP_BOOTSTRAP_H
#define ZORBOOTSTRAP_BOOTSTRAP_H

#include <stddef.h>
#include <stdint.h>

#include "container_entry.h"
#include "vizovi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BS_MAX_CARDS 16 /* registry entries */
#define BS_MAX_CHIPVERSIONS 32
#define BS_ALL_CHIPS 0xFFFFFFFFu

struct bs_handle;
struct bs_device_setup;

/* A catalogue's result for a chip id it holds no image for. */
#define BS_NO_IMAGE (-1)

/* Catalogue: 0 and the outputs filled, BS_NO_IMAGE, else an error code.  Any output pointer may be null where the Part allows it. */
typedef int (*bs_bitfile_cb)(struct bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                             unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                             unsigned int *pbuffersize);
/* Board update routine; chipid BS_ALL_CHIPS asks for every chip. */
typedef int (*bs_update_cb)(struct bs_handle *pbs, struct bs_device_setup *psetup, unsigned int chipid);
/* Progress observer; its result is ignored. */
typedef int (*bs_progress_cb)(struct bs_handle *pbs, size_t current, size_t maximum);

typedef struct bs_image_slot {
    unsigned char *buffer; /* not owned by the slot */
    unsigned int buffersize;
    unsigned int version;
    unsigned int type;
} bs_image_slot;

typedef struct bs_device_setup {
    const char *name;
    int devtype;
    bs_bitfile_cb bitfile;
    bs_update_cb update;
    bs_image_slot data[BS_MAX_CHIPS];
    /* Images the catalogue made for this entry (converted CPLD fuse maps),
     * indexed by chip id: owned by the entry, released by bs_free (or by
     * bs_release_converted for an entry that lives outside a session). */
    bs_image_slot converted[BS_MAX_CHIPS];
} bs_device_setup;

typedef struct bs_chipversion {
    char name[256];
    int version;
} bs_chipversion;

typedef struct bs_handle {
    ku_handle *ku;
    int cardindex;
    int devtype;
    int serial;
    int version;
    int bnoprompt;
    int bforce;
    int brerun;
    bs_chipversion chipversions[BS_MAX_CHIPVERSIONS];
    int chipversioncount;
    bs_progress_cb progress;
    unsigned int cardcount;
    bs_device_setup cards[BS_MAX_CARDS];
    char *data; /* the session's own copy of container data, or null */
} bs_handle;

/* The built-in registry: one Belmar2 entry (registry.cpp). */
extern const bs_device_setup gcards[1];

/* Session and registry (session.cpp, registry.cpp, device.cpp). */
int bs_init_data(bs_handle **ppbs, unsigned char *data, unsigned int datasize);
void bs_free(bs_handle *pbs);
int bs_open(bs_handle *pbs, unsigned int cardindex, unsigned int cardtype);
void bs_close(bs_handle *pbs);
int bs_get_device_info(bs_handle *pbs);
unsigned int bs_get_chipcount(bs_handle *pbs, int devtype);
unsigned int bs_get_chip_version(bs_handle *pbs, const char *name);
int bs_progress_callback(bs_handle *pbs, bs_progress_cb callback);
unsigned int bs_get_supported_count(bs_handle *pbs);
int bs_get_supported_info(bs_handle *pbs, unsigned int index, char *pname, int *pdevtype);
unsigned int bs_get_supported_chip_count(bs_handle *pbs, unsigned int deviceindex);
int bs_get_supported_chip_info(bs_handle *pbs, unsigned int deviceindex, unsigned int chipindex,
                               unsigned int *pversion, char *pdescription);
/* 1 when the chip index names a filled slot (its chip id stored), else 0. */
int bs_chipindex2chipid(bs_device_setup *psetup, unsigned int chipindex, unsigned int *pchipid);
/* Releases the images the catalogue converted for this entry. */
void bs_release_converted(bs_device_setup *psetup);

/* Firmware container (container_write.cpp, container_read.cpp). */
int bs_write_file(bs_handle *pbs, const char *filename);
int bs_init(bs_handle **ppbs, const char *filename);
int bs_add_bitfile(bs_handle *pbs, bs_file_entry *pentry);
int bs_flash_chip(bs_handle **ppbs, const char *filename, int chipid);

/* Update orchestration (update.cpp). */
int bs_update(bs_handle *pbs);
int bs_update_device(bs_handle *pbs, ku_handle *ku);
int bs_update_device_chip(bs_handle *pbs, ku_handle *ku, unsigned int chipindex);

/* Console input (input.cpp) and signals (main.cpp). */
int bs_get_input(void);
void bs_signal_handler(int signal);

/* Progress display (progress.cpp).  The bar's state is shared by the whole
 * process: cells in the bar, blocks drawn last (-1: nothing drawn in this
 * phase) and the phase name drawn last (the caller's pointer). */
extern const int progress_width;
extern int progress_blocks_old;
extern const char *progress_name_old;
void bs_progress(bs_handle *pbs, const char *name, size_t current, size_t maximum);
void bs_progress_next(bs_handle *pbs, const char *name, size_t maximum);

/* JEDEC fuse-map conversion (jedec.cpp). */
void bs_jed_to_bit(const unsigned char *input, size_t input_size, unsigned char *output,
                   size_t output_allocated, unsigned int *output_filled);

/* Built-in catalogue and container catalogue (catalogue.cpp). */
int belmar2_bitfile(bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype, unsigned int *pversion,
                    char *pdescription, unsigned char **pbuffer, unsigned int *pbuffersize);
int kestrel_bitfile_data(bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                         unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                         unsigned int *pbuffersize);
extern const char belmar2_machxo2_version[];
extern const char belmar2_virtex7_version[];
extern const char belmar2_plx_version[];
extern const char belmar2_plxca_version[];
extern const char belmar2_jed_sdi3g_version[];
extern const char belmar2_svf_sdi3g_version[];
extern const char belmar2_svf_jtag_version[];
extern const char belmar2_svf_hotplug_version[];
extern const char belmar2_svf_pgood_version[];
extern const char belmar2_svf_powerup_version[];

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
#include "crc32.h"
#endif

#endif /* ZORBOOTSTRAP_BOOTSTRAP_H */
