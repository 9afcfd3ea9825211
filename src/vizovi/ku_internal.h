// Private declarations of the device access library: the full handle record
// behind a ku_handle pointer and the internal request, transport, open and
// mapping functions.  Not installed; tests reach it through vizovi_internal_for_tests.
#ifndef KU_INTERNAL_H
#define KU_INTERNAL_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vizovi.h"

// Request codes known only to the lock selection and to internal services.
enum ku_internal_request : int {
    OXLINK_REQ_TICK = 16,
    OXLINK_REQ_FIFO = 54,
    OXLINK_REQ_RS422 = 65,
    OXLINK_REQ_QUEUE_VSYNCWAIT = 89,
    OXLINK_REQ_CAPTURE = 95,
    OXLINK_REQ_CAPTUREINFO = 105,
    OXLINK_REQ_CAPTURE_WAIT = 146,
    OXLINK_REQ_DIRECT = 150,
    OXLINK_REQ_NOLOCK = 152,
};

// The driver gives up on a sleeping board after this many sends, 100 ms apart.
inline constexpr int ku_sleeping_sends = 150;
inline constexpr int ku_sleeping_pause_us = 100000;

// Size the completion requests (154, 34) announce in their header.
inline constexpr uint32_t ku_completion_size = 256;

// Open types and program numbers of the open string.
inline constexpr uint32_t ku_opentype_vtrslave = 0xF0;
inline constexpr int ku_openprogram_fromstring = 0x1000000;

// Number of fifo and direct slots in the lock table.
inline constexpr int ku_slot_count = 16;

struct ku_lockslot {
    pthread_mutex_t lock;
    ku_overlapped_internal overlapped;
    int initialized;
};

struct ku_openstate {
    char devicename[64];
    int opentype;
    int drivermagic;
    int driverversion;
    int serialnumber;
    int cardtype;
    int cardflags;
    int cardindex;
    int channelid;
    uint32_t openirp[16]; // the open request stays pending here while the node is open
};

struct ku_locktable {
    ku_lockslot dmaread;
    ku_lockslot dmawrite;
    ku_lockslot vsyncdis;
    ku_lockslot vsyncrec;
    ku_lockslot drivercall;
    ku_lockslot openirp;
    ku_lockslot capture;
    ku_lockslot rs422port;
    ku_lockslot fifo[ku_slot_count];
    ku_lockslot mmap;
    ku_lockslot membarrier;
    ku_lockslot audioapi;
    ku_lockslot direct[ku_slot_count];
};

struct ku_fifomap {
    void *addr;
    int size;
};

struct ku_fifomaps {
    ku_fifomap map;
    ku_fifomap audiomap;
    ku_fifomap statusmap;
};

struct ku_qmalloc {
    int lastframe[3];
};

// One area of ku_mapmem_init: video, audio or status.
struct ku_mapslot {
    int bstatusinfo;
    int bmapped;
    int usagecount;
    char *bufferaddr;
    int buffersize;
    int bufferoffset;
    int alignment;
    int minaddr;
    int maxaddr;
    char *mappedaddr;
    int mappedsize;
};

enum ku_mapslot_index : int {
    KU_MAP_VIDEO = 0,
    KU_MAP_AUDIO = 1,
    KU_MAP_STATUS = 2
};

struct ku_vdcpmap {
    uintptr_t addr;
    uint32_t size;
    uint32_t type;
};

struct ku_streambuffer_entry {
    uintptr_t addr;
    uint32_t size;
};

struct ku_streambuffers {
    uint32_t buffer_cnt;
    ku_streambuffer_entry entry[8];
};

// Stream buffers that have a map type (7 to 10).
inline constexpr int ku_streambuffer_mappable = 4;

struct ku_mapmem {
    ku_mapslot map[3];
    ku_vdcpmap vdcp;
    ku_streambuffers shared_streambuffer;
};

struct ku_renderpoll {
    pthread_mutex_t issuelock;
    pthread_mutex_t lock;
    pthread_cond_t cond;
    int magic; // id of a completion seen by a poller and not yet handed over
    // Completions collected so far: a poller records what it saw only when
    // nothing was collected while it waited, so the id cannot be stale.
    uint64_t collections;
};

// The full record behind a ku_handle pointer.  Its first sixteen words are
// the public head.
struct ku_handle_state {
    int32_t magic;
    int32_t size;
    int32_t version;
    int32_t vgui;
    int32_t larkvideo;
    int32_t debug;
    int32_t trace;
    int32_t id;
    int32_t usbdriver;
    int32_t pad[7];
    int fd;
    void *usbhandle;
    int dmaback2back;
    ku_openstate vizovi;
    ku_locktable locked;
    ku_fifomaps fifo;
    ku_qmalloc qmalloc[2];
    ku_mapmem mapmem;
    ku_renderpoll renderpoll;
};

static_assert(std::is_standard_layout_v<ku_handle_state>, "the head overlays the record");
static_assert(offsetof(ku_handle_state, trace) == offsetof(ku_handle, pad), "head word 7");
static_assert(offsetof(ku_handle_state, fd) == sizeof(ku_handle), "record follows the head");
static_assert(sizeof(ku_openstate::openirp) == sizeof(oxlink_open), "open request storage");

inline ku_handle_state *ku_internal(ku_handle *ku) { return reinterpret_cast<ku_handle_state *>(ku); }

inline ku_handle *ku_public(ku_handle_state *h) { return reinterpret_cast<ku_handle *>(h); }

// Null → KU_ERROR_KUNULL, wrong tag → KU_ERROR_KUMAGIC, else KU_OK.
inline int ku_check_handle(ku_handle *ku)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    if (ku_internal(ku)->magic != KU_HANDLE_MAGIC)
        return KU_ERROR_KUMAGIC;
    return KU_OK;
}

// Zero-fills a record and gives it its size and the idle tag.
template <typename Record>
inline void ku_record_init(Record *r)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    *r = Record{};
    r->base.cmd_size = sizeof(Record);
    r->base.cmd_magic = OXLINK_IDLE_MAGIC;
}

// Lock helpers (ku_shared).
int ox_driver_lock(ku_handle *ku, void *plock);
int ox_driver_unlock(ku_handle *ku, void *plock);

// Transport on the device node (ku_unix): the only code that touches the
// node; errno becomes a status here.
int ox_driver_unix_open(const char *devicename, int *pfd);
int ox_driver_unix_close(int fd);
int ox_driver_unix_ioctl(int fd, int code, oxlink_base *p);
int ox_driver_unix_asyncioctl(int fd, int code, oxlink_base *p, int *pmagic);
int ox_driver_unix_asyncpoll(int fd, int magic, int *pmagic, int timeout);
int ox_driver_unix_asyncready(int fd, int magic, oxlink_base *p, int size, int drivermagic, int *pres);
int ox_driver_unix_asynccancel(int fd, int magic);
int ox_driver_unix_mmap(int fd, int type, char **addr, int *size, int preferedsize, int bmirror);
int ox_driver_unix_munmap(int fd, int type, char *addr, int size, int bmirror);

// Map types of the device node.
inline constexpr int ku_maptype_status = 2;
inline constexpr int ku_maptype_vdcp = 3;
inline constexpr int ku_maptype_streambuffer = 7;
inline constexpr int ku_maptype_last = 10;

// Lock selection of the request classes (ku_sys_lock).  Gives the mutex
// the request needs, or null for the classes that take none.
int ox_driver_select_lock(ku_handle_state *h, int code, const oxlink_base *p, pthread_mutex_t **plock);

// Driver families of the open string.
enum ku_devtype : int {
    KU_DEVTYPE_USB = -1,
    KU_DEVTYPE_PCI = 0,
    KU_DEVTYPE_RAW = 23,
    KU_DEVTYPE_RED = 24,
};

// setup_parameter: one key=value parameter of the open string.
struct setup_parameter {
    char key[16];
    char value[64];
};

inline constexpr int ku_setup_parameter_count = 2; // "desc" and the end entry

// What an open string asks for.
struct ku_openrequest {
    int devtype;
    int card;
    int channel; // channel number + 1, 0 when none was named
    int opentype;
    int openprogram;
    setup_parameter parameter[ku_setup_parameter_count];
};

// Open string (ku_shared_openstring).
const char *ku_choose_openstring(const char *setup);
int ku_parse_init(const char *setup, ku_openrequest *req);

// Node search (ku_shared_node).
int ox_check_card_unix(ku_handle_state *h, int *cards, int *current);
int ox_driver_open_unix(ku_handle_state *h, int card, int opentype, int devtype);

// Open and close (ku_sys_open).
int internal_ku_internal_openex(ku_handle **pku, const char *setup, int openprogram, int opentype);
ku_handle *internal_ku_internal_open(const char *setup);
int ox_driver_open_ctl(ku_handle_state *h, const ku_openrequest *req);
int ox_driver_close(ku_handle_state *h);

// The value of a hexadecimal digit, or -1 for any other character
// (ku_supp_hexdigit).
int ku_hex_digit(char c);

// One frame memory command (request 41) with a 64-bit value (ku_clib_memory).
int ox_memory_command(ku_handle *ku, uint32_t command, uint64_t value, uint32_t flags = 0);

#endif // KU_INTERNAL_H
