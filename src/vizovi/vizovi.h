/*
 * vizovi.h - device access library for the Belmar2 board family.
 *
 * Plain C interface.  Every call returns an int status: KU_OK (0),
 * KU_ACTIVE (-1, an asynchronous request is still pending) or a positive
 * KU_ERROR_* code whose text ku_geterrortext() gives.  No call throws.
 *
 * Records named oxlink_* are the wire formats exchanged with the kernel
 * driver: fixed-width little-endian fields, each record exactly the size
 * its cmd_size field announces.  Their layout is checked at compile time
 * below; change a record only together with the simulated driver in sim/.
 *
 * Ownership: a handle returned by ku_openex()/ku_open() belongs to the
 * caller and is released with ku_close().  Texts returned by the library
 * (error texts, value names) are static and must not be freed.
 *
 * Threads: one handle may be used from several threads; each class of
 * driver request is serialised by its own lock inside the handle.
 * Opening and closing must not race with other calls on the same handle.
 */
#ifndef VIZOVI_H
#define VIZOVI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KU_API __attribute__((visibility("default")))
#else
#define KU_API
#endif

/* ------------------------------------------------------------------ */
/* Status codes                                                         */
/* ------------------------------------------------------------------ */

enum ku_status {
    KU_ACTIVE = -1,
    KU_OK = 0,
    KU_ERROR_PARAMETER = 1,
    KU_ERROR_MALLOC = 2,
    KU_ERROR_NOTIMPLEMENTED = 3,
    KU_ERROR_BUFFERSIZE = 4,
    KU_ERROR_NOTEXTSYNC = 5,
    KU_ERROR_VIDEOMODE = 6,
    KU_ERROR_FILEOPEN = 7,
    KU_ERROR_FILECREATE = 8,
    KU_ERROR_DATALOST = 9,
    KU_ERROR_KUNULL = 10,
    KU_ERROR_KUMAGIC = 11,
    KU_ERROR_FILEREAD = 12,
    KU_ERROR_FILEWRITE = 13,
    KU_ERROR_FILECLOSE = 14,
    KU_ERROR_FILEDIRECT = 15,
    KU_ERROR_FILESEEK = 16,
    KU_ERROR_FILETRUNCATE = 17,
    KU_ERROR_KUJ_FRAMENR = 18,
    KU_ERROR_KUJ_NULL = 19,
    KU_ERROR_SCSI = 20,
    KU_ERROR_TIMECODE = 21,
    KU_ERROR_MASTER = 22,
    KU_ERROR_MEM_NULL = 23,
    KU_ERROR_MEM_BUFFERSIZE = 24,
    KU_ERROR_VIDEOPAGE = 25,
    KU_ERROR_TRANSFER = 26,
    KU_ERROR_NOCARRIER = 27,
    KU_ERROR_NOGENLOCK = 28,
    KU_ERROR_NODRAM = 29,
    KU_ERROR_FIRMWARE = 30,
    KU_ERROR_QUANTLOSS = 31,
    KU_ERROR_RECORD = 32,
    KU_ERROR_SLAVE = 33,
    KU_ERROR_DISKFORMAT = 34,
    KU_ERROR_PROGRAM = 35,
    KU_ERROR_TIMELINE = 36,
    KU_ERROR_SCSIDEVICE = 37,
    KU_ERROR_SCSIWRITE = 38,
    KU_ERROR_SCSIREAD = 39,
    KU_ERROR_DTM_TIMEOUT = 40,
    KU_ERROR_NOTSUPPORTED = 41,
    KU_ERROR_CLIP_NOTFOUND = 42,
    KU_ERROR_CLIP_NAMEEXISTS = 43,
    KU_ERROR_CLIP_NOENTRY = 44,
    KU_ERROR_CLIP_OVERLAP = 45,
    KU_ERROR_CLIPDIR_NOTFOUND = 46,
    KU_ERROR_CLIPDIR_NAMEEXISTS = 47,
    KU_ERROR_CLIPDIR_NOENTRY = 48,
    KU_ERROR_CLIPDIR_OVERLAP = 49,
    KU_ERROR_FRAME_NOACCESS = 51,
    KU_ERROR_PARTITION_NOENTRY = 52,
    KU_ERROR_PARTITION_NOSPACE = 53,
    KU_ERROR_PARTITION_NOTLAST = 54,
    KU_ERROR_PARTITION_NOTFOUND = 55,
    KU_ERROR_PARTITION_INVALID = 56,
    KU_ERROR_AUDIO_SEGMENT = 57,
    KU_ERROR_POLL_TASK_ACTIVE = 58,
    KU_ERROR_HARDWARELOAD = 59,
    KU_ERROR_CLIPDIR_NOTEMPTY = 60,
    KU_ERROR_DISABLED = 61,
    KU_ERROR_WRONG_HARDWARE = 62,
    KU_ERROR_SYNCMODE = 63,
    KU_ERROR_IOMODE = 64,
    KU_ERROR_VIDEO_RASTER_TABLE = 65,
    KU_ERROR_VIDEO_RASTER_FILE = 66,
    KU_ERROR_SYNC_CALCULATION = 67,
    KU_ERROR_SYNC_OUTPUT = 68,
    KU_ERROR_FLASH_ERASETIMEOUT = 69,
    KU_ERROR_FLASH_VERIFY = 70,
    KU_ERROR_EPLD_MAGIC = 71,
    KU_ERROR_EPLD_PRODUCT = 72,
    KU_ERROR_EPLD_CHIP = 73,
    KU_ERROR_EPLD_VERSION = 74,
    KU_ERROR_NOTREADY = 75,
    KU_ERROR_NOTDEBUGDRIVER = 76,
    KU_ERROR_DRIVER_CONNECTIRQ = 77,
    KU_ERROR_DRIVER_MAPIOSPACE = 78,
    KU_ERROR_DRIVER_RESOURCES = 79,
    KU_ERROR_DRIVER_MALLOC = 80,
    KU_ERROR_VSYNCPASSED = 81,
    KU_ERROR_VSYNCFUTURE = 82,
    KU_ERROR_IOCTL_FAILED = 83,
    KU_ERROR_FIFO_TIMEOUT = 84,
    KU_ERROR_FIFO_PUTBUFFER = 85,
    KU_ERROR_SAMPLINGFREQ = 86,
    KU_ERROR_MMAPFAILED = 87,
    KU_ERROR_TIMEOUT = 88,
    KU_ERROR_CANCELED = 89,
    KU_ERROR_UNKNOWNFLASH = 90,
    KU_ERROR_WRONG_COLORMODE = 91,
    KU_ERROR_DRIVER_HWPATH = 92,
    KU_ERROR_DISPLAYONLY = 93,
    KU_ERROR_VTR_OFFLINE = 94,
    KU_ERROR_VTR_LOCAL = 95,
    KU_ERROR_VTR_SERIAL = 96,
    KU_ERROR_VTR_NAK = 97,
    KU_ERROR_VTR_GOTOERROR = 98,
    KU_ERROR_VTR_NOSTATUS = 99,
    KU_ERROR_VTR_NOACK = 100,
    KU_ERROR_VTR_NOTIMECODE = 101,
    KU_ERROR_VTR_NOTIMECODECHANGE = 102,
    KU_ERROR_VTR_TCORDER = 103,
    KU_ERROR_VTR_TICKORDER = 104,
    KU_ERROR_VTR_EDIT = 105,
    KU_ERROR_BUFFER_NOTALIGNED = 106,
    KU_ERROR_BUFFER_NULL = 107,
    KU_ERROR_BUFFER_TOLARGE = 108,
    KU_ERROR_NOTFRAMESTORAGE = 109,
    KU_ERROR_NOTRUNNING = 110,
    KU_ERROR_NOHSWTRANSFER = 111,
    KU_ERROR_INPUT_VIDEO_NOSIGNAL = 112,
    KU_ERROR_INPUT_VIDEO_RASTER = 113,
    KU_ERROR_INPUT_KEY_NOSIGNAL = 114,
    KU_ERROR_INPUT_KEY_RASTER = 115,
    KU_ERROR_INPUT_AUDIO_NOAESEBU = 116,
    KU_ERROR_TRANSFER_NOAUDIO = 117,
    KU_ERROR_FLASH_ERASEVERIFY = 118,
    KU_ERROR_INPUT_AUDIO_FREQUENCY = 119,
    KU_ERROR_INPUT_AUDIO_NOAIV = 120,
    KU_ERROR_CHECKWORD = 121,
    KU_ERROR_CLIPDIR_NOTSELECT = 122,
    KU_ERROR_EPLD_NOTFOUND = 123,
    KU_ERROR_PARAMETER_NEGATIVE = 124,
    KU_ERROR_PARAMETER_TOLARGE = 125,
    KU_ERROR_ALREADY_RUNNING = 126,
    KU_ERROR_WRONG_OS = 127,
    KU_ERROR_TOMANYAUDIOCHANNELS = 128,
    KU_ERROR_CLIP_BLOCKED = 137,
    KU_ERROR_CLIP_INVALID = 138,
    KU_ERROR_FILEFORMAT = 139,
    KU_ERROR_VTR_UNDEFINEDCOMMAND = 140,
    KU_ERROR_NOTASYNCCALL = 142,
    KU_ERROR_ASYNCNOTFOUND = 143,
    KU_ERROR_OBSOLETE = 146,
    KU_ERROR_DRIVER_MISMATCH = 147,
    KU_ERROR_TOLERANCE = 148,
    KU_ERROR_NOTAVAILABLE = 149,
    KU_ERROR_DATARATE = 150,
    KU_ERROR_WRONGMODE = 151,
    KU_ERROR_FIFOOPENED = 152,
    KU_ERROR_NOINPUTANDOUTPUT = 153,
    KU_ERROR_FIFOCLOSED = 154,
    KU_ERROR_ALREADY_OPENED = 155,
    KU_ERROR_ALREADY_CLOSED = 156,
    KU_ERROR_ANCONSWITCHINGLINE = 157,
    KU_ERROR_WRONG_BITDEPTH = 158,
    KU_ERROR_NOTFORDDR = 159,
    KU_ERROR_KUOPENSTRING = 160,
    KU_ERROR_DEVICEINUSE = 161,
    KU_ERROR_DEVICENOTFOUND = 162,
    KU_ERROR_FLASH_WRITE = 163,
    KU_ERROR_CLIP_NOTCREATED = 164,
    KU_ERROR_CLIP_TOOBIG = 165,
    KU_ERROR_INTERNALMAGIC = 166,
    KU_ERROR_OPENTYPE = 167,
    KU_ERROR_DRIVER_MEMORY = 168,
    KU_ERROR_DRIVER_MEMORYMATCH = 169,
    KU_ERROR_CLIP_PROTECTED = 170,
    KU_ERROR_SYNCDELAY = 171,
    KU_ERROR_DRIVER_BADPCIMAPPING = 172,
    KU_ERROR_SERIALNUMBER = 176,
    KU_ERROR_FILEEXISTS = 177,
    KU_ERROR_DIRCREATE = 178,
    KU_ERROR_USERNOTALLOWED = 179,
    KU_ERROR_MALLOC_FRAGMENTED = 183,
    KU_ERROR_HIGH_MEMORY = 184,
    KU_ERROR_INPUT_VIDEO_DETECTING = 186,
    KU_ERROR_WRONG_PCISPEED = 189,
    KU_ERROR_FIFO_STOPPED = 190,
    KU_ERROR_INF_MISMATCH = 194,
    KU_ERROR_SYNC_MISSING = 195,
    KU_ERROR_JACK_INVALID = 196,
    KU_ERROR_JACK_ASSIGNMENT = 197,
    KU_ERROR_JACK_NOTASSIGNED = 198,
    KU_ERROR_JPEG2K_CODESTREAM = 199,
    KU_ERROR_NODATA = 200,
    KU_ERROR_JACK_NOBYPASS = 201,
    KU_ERROR_VERSION = 202,
    KU_ERROR_VOLTAGE_TOOLOW = 203,
    KU_ERROR_VOLTAGE_TOOHIGH = 204,
    KU_ERROR_FANSPEED = 205,
    KU_ERROR_TEMPERATURE = 206,
    KU_ERROR_IOCHANNEL_INVALID = 208,
    KU_ERROR_DRIVER_MAPPEDSIZE = 209,
    KU_ERROR_MULTICHANNEL_RASTER = 212,
    KU_ERROR_DRIVER_HWCHECK = 215,
    KU_ERROR_DRIVER_MEMORYINIT = 216,
    KU_ERROR_SLEEPING = 219,
    KU_ERROR_MISSING_SLAVE_TASK = 222,
    KU_ERROR_RESOURCENOTAVAILABLE = 223,
    KU_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5 = 224,
    KU_ERROR_JPEG2K_DECODE = 225,
    KU_ERROR_WRONG_TIME = 226,
    KU_ERROR_DIRECT_NULL = 227,
    KU_ERROR_DIRECT_INVALID = 228,
    KU_ERROR_DIRECT_BUFFER_INDEX = 229,
    KU_ERROR_DIRECT_BUFFER_ALREADY_BOUND = 230,
    KU_ERROR_DIRECT_BUFFER_NOT_BOUND = 231,
    KU_ERROR_DIRECT_BUFFER_SYNC = 232,
    KU_ERROR_DIRECT_TIMECODE_ALREADY_BOUND = 233,
    KU_ERROR_DIRECT_TIMECODE_NOT_BOUND = 234,
    KU_ERROR_DIRECT_TEXTURE_INVALID = 235,
    KU_ERROR_DIRECT_OPENED = 236,
    KU_ERROR_DIRECT_CLOSED = 237,
    KU_ERROR_DIRECT_STARTED = 238,
    KU_ERROR_DIRECT_STOPPED = 239,
    KU_ERROR_DIRECT_STORAGEMODE_INVALID = 240,
    KU_ERROR_DIRECT_CUDA_PTR_INVALID = 241,
    KU_ERROR_DIRECT_CUDA_ARRAY_INVALID = 242,
    KU_ERROR_DIRECT_DIRECT3D_INVALID = 243,
    KU_ERROR_WRONGMODE_ROUTING = 244,
    KU_ERROR_WRONGMODE_MULTICHANNEL = 245,
    KU_ERROR_DIRECT_ANC_ALREADY_BOUND = 246,
    KU_ERROR_VIDEOINIT = 247,
    KU_ERROR_DEVICELOST = 248,
    KU_ERROR_JPEG2K_RATECONTROL = 249,
    KU_ERROR_INPUT_VIDEO_INSTABLE = 250,
    KU_ERROR_32BITOVERFLOW = 251,
    MAXERRCODE = 253,
};

/* ------------------------------------------------------------------ */
/* Tags and version words                                               */
/* ------------------------------------------------------------------ */

/* Held in ku_handle.magic while a handle is live; 0 after ku_close(). */
#define KU_HANDLE_MAGIC 0x47615743
/* Held in oxlink_base.cmd_magic whenever a record is not in flight. */
#define OXLINK_IDLE_MAGIC 0x2BC3

/* Firmware version word: major bits 16-23, minor 8-15, patch 0-7, fix 24-31
 * (2.6.22.1 is 0x01020616). */
#define KU_VERSION_MAJOR(v) (((uint32_t)(v) >> 16) & 0xFF)
#define KU_VERSION_MINOR(v) (((uint32_t)(v) >> 8) & 0xFF)
#define KU_VERSION_PATCH(v) ((uint32_t)(v) & 0xFF)
#define KU_VERSION_FIX(v) (((uint32_t)(v) >> 24) & 0xFF)

/* ------------------------------------------------------------------ */
/* Handle                                                               */
/* ------------------------------------------------------------------ */

/* Public head of an opened board.  The library's full record follows it
 * in memory; only these sixteen words are the caller's to read. */
typedef struct ku_handle {
    int32_t magic; /* KU_HANDLE_MAGIC while live */
    int32_t size;
    int32_t version;
    int32_t vgui;
    int32_t larkvideo;
    int32_t debug;
    int32_t pad[10];
} ku_handle;

/* State of one asynchronous request. */
typedef struct ku_overlapped_internal {
    void *Internal;      /* the posted record */
    void *InternalHigh;  /* not used */
    uint32_t Offset;     /* driver request id, 0 when none is outstanding */
    uint32_t OffsetHigh; /* cmd_size of the posted record */
    void *Event;         /* not used */
} ku_overlapped_internal;

/* Caller-owned form used by asynchronous public services: the request
 * record is built in temp and must stay untouched until finished. */
typedef struct ku_overlapped {
    ku_overlapped_internal overlapped;
    uint32_t temp[64];
} ku_overlapped;

/* ------------------------------------------------------------------ */
/* Driver request records (wire formats)                                */
/* ------------------------------------------------------------------ */

/* Request codes. */
enum oxlink_request {
    OXLINK_REQ_OPEN = 15,
    OXLINK_REQ_DEBUG = 18,
    OXLINK_REQ_FETCH = 34,
    OXLINK_REQ_DEBUGTEXT = 38,
    OXLINK_REQ_TRACE = 39,
    OXLINK_REQ_VERSIONS = 63,
    OXLINK_REQ_OPTION = 71,
    OXLINK_REQ_QUERY = 74,
    OXLINK_REQ_CANCEL = 75,
    OXLINK_REQ_JTAG = 78,
    OXLINK_REQ_MAPMEM = 79,
    OXLINK_REQ_FIRMWARE_CHECK = 96,
    OXLINK_REQ_STATUS = 154,
    OXLINK_REQ_STREAMBUFFER_INFO = 156
};

typedef struct oxlink_base {
    uint32_t cmd_size;  /* size of the whole record in bytes */
    uint32_t cmd_magic; /* OXLINK_IDLE_MAGIC at rest, driver magic in flight */
    uint32_t cmd_code;  /* request code */
    uint32_t cmd_reply; /* driver status on return */
} oxlink_base;

/* Cancel (code 75). */
typedef struct oxlink_unixcancel {
    oxlink_base base;
    uint32_t cancel_all; /* 1 when no id is given */
    uint32_t irpmagic;   /* id to cancel, or 0 */
} oxlink_unixcancel;

/* Open (code 15); kept in the handle for the handle's lifetime. */
typedef struct oxlink_open {
    oxlink_base base;
    uint32_t openprogram;
    uint32_t opentype;
    uint32_t drivermagic;
    uint32_t opened;
    uint32_t zoroemtrace;
    uint32_t driverversion;
    uint32_t serialnumber;
    uint32_t cardtype;
    uint32_t cardindex;
    uint32_t channelid; /* channel + 1, or 0 when none was named */
    uint32_t cardflags;
    uint32_t pad;
} oxlink_open;

/* Option (code 71). */
typedef struct oxlink_option {
    oxlink_base base;
    uint32_t command;
    uint32_t option;
    uint32_t value;
    uint32_t value_high;
} oxlink_option;

/* Query (code 74). */
typedef struct oxlink_query {
    oxlink_base base;
    uint32_t query;
    uint32_t param;
    uint32_t result;
} oxlink_query;

/* Version listing (code 63). */
typedef struct oxlink_versions {
    oxlink_base base;
    uint32_t deviceid;
    uint32_t moduleid; /* the driver's module index, 0-based */
    uint32_t devicecount;
    uint32_t modulecount;
    uint32_t version; /* version word */
    uint32_t date;
    uint32_t time;
    uint32_t flags;
    char module[32];
    char comment[64];
} oxlink_versions;

/* Firmware check (code 96). */
typedef struct oxlink_firmware_check {
    oxlink_base base;
    uint32_t version_major;
    uint32_t version_minor;
    uint32_t version_patch;
    uint32_t version_fix;
    uint32_t recommended_major;
    uint32_t recommended_minor;
    uint32_t recommended_patch;
    uint32_t recommended_fix;
    uint32_t cardtype;
    uint32_t board[16];
    uint32_t features;
    uint32_t padding[7];
} oxlink_firmware_check;

/* Debug operations of oxlink_debug.debug. */
enum oxlink_debug_op {
    OXLINK_DEBUG_CSR_WRITE = 54,
    OXLINK_DEBUG_CSR_READ = 55,
    OXLINK_DEBUG_FLASH_INFO = 73,
    OXLINK_DEBUG_OPTION_SET = 85,
    OXLINK_DEBUG_OPTION_CLEAR = 87,
    OXLINK_DEBUG_PLX_WRITE = 112,
    OXLINK_DEBUG_PLX_READ = 113,
    OXLINK_DEBUG_CSR_QUERY = 114,
    OXLINK_DEBUG_BATCH_BEGIN = 115,
    OXLINK_DEBUG_BATCH_END = 116
};

/* Debug and register access (code 18). */
typedef struct oxlink_debug {
    oxlink_base base;
    uint32_t debug;
    uint32_t offset;
    uint32_t value;
    uint32_t result;
    uint32_t card;
    uint32_t resulthigh;
    uint32_t valuehigh;
    uint32_t datacount;
    uint8_t data[1024];
} oxlink_debug;

/* Debug text (code 38) and trace line (code 39). */
typedef struct oxlink_debugdump {
    oxlink_base base;
    uint32_t size;
    uint32_t debugid;
    char buffer[512];
} oxlink_debugdump;

/* Mapping geometry (code 79). */
typedef struct oxlink_mapmem {
    oxlink_base base;
    uint64_t addr;
    uint32_t size;
    uint32_t command; /* 0 video/audio, 10 status map, 14 VDCP, 16 stream buffer */
    uint32_t minaddr;
    uint32_t maxaddr;
    uint32_t alignment;
    uint32_t index;
} oxlink_mapmem;

/* Shared stream buffer count (code 156). */
typedef struct oxlink_shared_streambuffer_info {
    oxlink_base base;
    uint32_t count;
    uint32_t pad[31];
} oxlink_shared_streambuffer_info;

/* JTAG programming of the older board family (code 78). */
typedef struct oxlink_jtag {
    oxlink_base base;
    uint64_t data_addr;
    uint64_t description;
    uint32_t data_size;
    uint32_t command;
    uint32_t chip;
    uint32_t version;
    uint32_t flashversion;
    uint32_t pad[3];
} oxlink_jtag;

/* ------------------------------------------------------------------ */
/* Version record filled by ku_version_status                           */
/* ------------------------------------------------------------------ */

/* release: the version word with bits 8-15 and 24-31 exchanged. */
typedef struct ku_version {
    union {
        uint32_t version;
        struct {
            uint8_t patch, fix, major, minor;
        } v;
    } release;
    int32_t flags;
    int32_t rbeta;
    union {
        int32_t date;
        struct {
            int16_t yyyy;
            char mm, dd;
        } d;
    } date;
    union {
        int32_t time;
        struct {
            char nn, hh, mm, ss;
        } t;
    } time;
    int32_t devicecount;
    int32_t modulecount;
    char comment[64];
    char module[32];
    char res1[20];
} ku_version;

/* Query codes. */
#define KU_QUERY_LIBRARYVERSION 1
#define KU_QUERY_DRIVERVERSION 2
#define KU_QUERY_DEVTYPE 13
#define KU_QUERY_HW_EPLDVERSION 81
#define KU_QUERY_SERIALNUMBER 126

/* ------------------------------------------------------------------ */
/* Public services                                                      */
/* ------------------------------------------------------------------ */

/* Open and close (ku_shared, ku_sys). */
KU_API int ku_openex(ku_handle **pku, const char *setup, int openprogram, int opentype, int timeout,
                     int spare);
KU_API ku_handle *ku_open(const char *setup);
KU_API int ku_close(ku_handle *ku);
KU_API void zorlib_setup(ku_handle *ku, int cardtype);

/* Error texts (ku_supp). */
KU_API const char *ku_geterrortext(int errorcode);
KU_API const char *ku_errorstring(ku_handle *ku, int errorcode);
KU_API void ku_errorprint(ku_handle *ku, int errorcode);
KU_API int ox_error_dialog(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
KU_API void ox_assert_dialog(const char *test, const char *file, int line);

/* Versions and queries (ku_info). */
KU_API int ku_query(ku_handle *ku, int cmd, int par, int *presult);
KU_API int ku_query_generic(ku_handle *ku, int *presult, int command, int param);
KU_API int ku_version_status(ku_handle *ku, ku_version *pversion, int versionsize, int deviceid,
                             int moduleid, int spare);
KU_API int ku_version_check(ku_handle *ku, int major, int minor, int patch, int fix);
KU_API int ku_version_check_firmware(ku_handle *ku, char *current, int current_size,
                                     char *recommended, int recommended_size);
KU_API int ku_version_verify(ku_handle *ku, char *errorstring, int errorstringsize);
KU_API int ox_dll_version(ku_handle *ku, char *version, char *date);
KU_API int ku_get_version(ku_handle *ku, char *version, int id);
/* Path of the device node behind an opened handle (for example
 * "/dev/belmar0"), cut to namesize bytes and terminated.  KU_ERROR_KUNULL,
 * KU_ERROR_KUMAGIC for a bad handle; KU_ERROR_PARAMETER for a null name or a
 * namesize below 1. */
KU_API int ku_devicename(ku_handle *ku, char *name, int namesize);

/* Debug, trace and register access (ku_supp, ku_info). */
KU_API uint32_t ox_debug_call(ku_handle *ku, uint32_t op, uint32_t offset, uint32_t value,
                              uint32_t *result);
KU_API int ku_trace(ku_handle *ku, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
KU_API int ku_debugprint(ku_handle *ku, char *buffer, int buffersize, int *pbuffercount);
KU_API int ku_debugdump(ku_handle *ku, int debugid, char *buffer, int buffersize,
                        int *pbuffercount);
KU_API int ku_debugoption(ku_handle *ku, const char *option);
KU_API int ku_debugoption_clear(ku_handle *ku);
KU_API int ku_usleep(ku_handle *ku, int usec);

/* Memory mapping (ku_mem). */
KU_API int ku_mapmem_init(ku_handle *ku, int bvideo, int baudio, int bstatus);
KU_API int ku_mapmem_exit(ku_handle *ku, int bvideo, int baudio, int bstatus);
KU_API int ku_mapmem_headeroffset(ku_handle *ku, int offset, void **ptraddr);
KU_API int ku_vtrslave_vdcpmemory_map(ku_handle *ku, int iochannel);
KU_API int ku_vtrslave_vdcpmemory_get(ku_handle *ku, void **ppmem, int *psize);
KU_API int ku_vtrslave_vdcpmemory_unmap(ku_handle *ku);
KU_API int ku_shared_streambuffer_map(ku_handle *ku);
KU_API int ku_shared_streambuffer_unmap(ku_handle *ku);

/* ------------------------------------------------------------------ */
/* Request layer.  Used by the library's services and by board code     */
/* that builds its own records; see the request protocol in ku_sys.     */
/* ------------------------------------------------------------------ */

KU_API int ox_driver_call(ku_handle *ku, int code, void *record);
KU_API int ox_driver_post(ku_handle *ku, int code, void *record, ku_overlapped_internal *overlapped);
KU_API int ox_driver_ready(ku_handle *ku, void *record, ku_overlapped_internal *overlapped, int res);
KU_API int ox_driver_poll(ku_handle *ku, void *record, int timeout,
                          ku_overlapped_internal *overlapped);
KU_API int ox_driver_cancel(ku_handle *ku, ku_overlapped_internal *overlapped);
KU_API int ox_audiodriver_call(ku_handle *ku, int code, void *record);

/* ------------------------------------------------------------------ */
/* Value names (zorsupport)                                             */
/* ------------------------------------------------------------------ */

/* Name of a device type code; never null, static text. */
KU_API const char *ku_support_devtype2string(int devtype);

/*
 * Every value-name call below is a pure conversion without state: it can be
 * called from any thread at any time.  Texts returned as pointers are static
 * and must not be freed or changed.  Texts written into a caller's buffer are
 * terminated; a positive size bounds them to size - 1 characters (the rest
 * is cut), while a size of 0 or less means the caller provides room for the
 * longest text, which each builder states in bytes.  A builder returns its
 * buffer, or null (writing nothing) when the buffer is null.  Parsers read
 * their texts exactly and case-sensitively unless they say otherwise; a null
 * text is refused like an unknown one.
 */

/* Video modes.  A video mode word packs the raster code (bits 0-12; the code
 * plus 0x1000 names the same raster at the rate divided by 1.001), planar
 * storage (bit 13), the colour mode (bits 16-20), the audio channel count
 * (bits 21-23), the bit depth and packing (bits 24-25 and 27-29), the audio
 * sample size (bit 26: 16 bit when set), frame storage (bit 30) and
 * bottom-to-top line order (bit 31). */

/* Display name of the raster of `videomode` (bits 13 and 14 ignored); "?"
 * when the raster has no name, as for every word with bit 15 set. */
KU_API const char *ku_support_videomode2string(int videomode);

/* Parses a video mode text such as "SMPTE274/24P/RGBA/10B": a raster word of
 * the parser's own table (which knows other rasters than the names above),
 * optionally followed by one of its rate tokens (and for "SMPTE296" a clock
 * word), or a decimal raster number; then attribute tokens ("RGBA", "10B",
 * "AUDIO8CH", "16", "FRAME", "PLANAR", "BOTTOM2TOP", ...), each replacing
 * its field.  Tokens are separated by '/', hold at most 31 characters (the
 * 32nd is dropped, the rest starts the next token), and at most 8 are read.
 * With `offset` not 0 the text from character `offset` on (leading '/'
 * skipped) holds up to 7 attribute tokens and the raster code is 0.  The
 * empty text reads as "PAL" (0).  Returns the mode word, or -1 for an
 * unknown token, a null text, or an offset outside the text. */
KU_API int ku_support_string2videomode(const char *string, int offset);

/* Name of the colour mode field (bits 16-20) of a video mode word, such as
 * "RGBA"; "?colormode?" for a value without a name. */
KU_API const char *ku_support_colormode2string_mode(int videomode);

/* Name of the bit depth and packing bits (mask 0x3B000000) of a video mode
 * word, such as "10B" or "12BDPX"; "?nbits?" for a value without a name. */
KU_API const char *ku_support_bit2string_mode(int videomode);

/* I/O modes.  An I/O mode word packs the format (bits 0-7), the 2SI flag
 * (bit 8), the range (bits 16-17: 1 HEAD, 2 FULL), the matrix (bits 18-19:
 * 1 601, 2 274) and the clip flag (bit 24). */

/* Name of the format of an I/O mode word, such as "YUV422/12"; "unknown"
 * for a format without a name. */
KU_API const char *ku_support_iomode2string_mode(int iomode);

/* Writes the text of an I/O mode word: the format name, then "/HEAD" or
 * "/FULL", "/601" or "/274", "/CLIP" and "/2SI" for the fields that have a
 * word.  Longest text 30 characters (31 bytes). */
KU_API char *ku_support_iomode2string(int iomode, char *buffer, int buffersize);

/* Parses an I/O mode text such as "RGBA/12/HEAD/CLIP": a format word, the
 * variant "12" or "8" where the format has one, then flag words, cut into
 * tokens as by ku_support_string2videomode.  The empty text gives 0
 * (YUV422).  With `offset` not 0 the format stays YUV422 and up to 7 tokens
 * are read from character `offset` on.  Returns the word, or -1 for an
 * unknown or empty token, a null text, or an offset outside the text. */
KU_API int ku_support_string2iomode(const char *string, int offset);

/* Sync modes.  A sync mode word holds the source (bits 0-15: 0 internal,
 * 1 external, 2 genlock analog, 3 genlock digital, 4 slave, 5 auto,
 * 7 bilevel, 8 trilevel, 9 hvttl, 10 ltc), the hvttl polarity (bits 16-19:
 * 0 hfvf, 1 hrvf, 2 hfvr, 3 hrvr) and standard-definition sync (bit 20). */

/* Writes the text of a sync mode word, such as "sdtv-external" or
 * "hvttl hrvr"; an unknown source gives "mode=<source>(<word in hex>)".
 * Longest text 20 characters (21 bytes). */
KU_API char *ku_support_syncmode2string(int syncmode, char *buffer, int buffersize);

/* Parses a sync source name ("int", "internal", "ext", "external",
 * "device", "analog", "digital", "slave", "auto", "bilevel", "trilevel",
 * "hvttl", "ltc"), optionally prefixed by "sdtv-", "ntsc-" or "pal-" (bit
 * 20).  internal, analog, digital, slave and auto refuse a prefix and a
 * non-empty `postfix`; external, bilevel, trilevel and ltc ignore
 * `postfix`; hvttl takes its polarity from `postfix` (null or "hfvf",
 * "hrvf", "hfvr", "hrvr").  Returns the word, or -1. */
KU_API int ku_support_string2syncmode(const char *svname, const char *postfix);

/* Short name of the source of a sync mode word: "Freerun", "Video In" or
 * "Ref In"; "unknown" for the others. */
KU_API const char *ku_support_syncmode2guistring(int mode);

/* Sync outputs.  A sync output word holds the type (bits 0-7: 0 off,
 * 1 bilevel, 2 trilevel, 3 hvttl hfvf, 4 user defined, 6 default, 7 hvttl
 * hrvf, 8 hvttl hfvr, 9 hvttl hrvr, 10 automatic), one output flag (0x1000
 * main, 0x2000 module, 0x4000 on green) and the level in tenths of a volt
 * (bits 16-23, 0 when not given). */

/* Writes the text of a sync output word: the type name, " main", " module"
 * or " green" when exactly one flag is set, and " <volts>v" when a level is
 * set ("bilevel 4.7v"); an unknown type gives "mode=<type>(<word in hex>)".
 * Longest text 31 characters (32 bytes). */
KU_API char *ku_support_syncout2string(int syncout, char *buffer, int buffersize);

/* Parses the words argv[0] to argv[argc-1] (not changed) into a sync output
 * word: a type word ("off", "bilevel", "trilevel", "user", "default",
 * "auto", "automatic", or "hvttl" followed by an optional "hfvf", "hfvr",
 * "hrvf" or "hrvr") replaces the value; "main", "module", "green" and
 * "ongreen" add a flag; a word starting with a digit sets the level in
 * volts, truncated to tenths.  Returns the value after the last word, or
 * -1 for an empty list, an unknown word, a level above 25.5 V, or a level
 * before any type word. */
KU_API int ku_support_string2syncout(int argc, char *const *argv);

/* Writes the words of the analog mode fields that have one, each followed
 * by a space: direction (bits 8-11), forced standard (bits 4-7), black level
 * (bits 0-3) and connector (bits 12-15), as in "output forcepal blacklevel0
 * YUV ".  Longest text 38 characters (39 bytes). */
KU_API char *ku_support_analog2string(int mode, char *string, int size);

/* Writes the word of each set bit of a VTR status word, each followed by a
 * space, in the order Offline Standby Stop Eject Rewind Forward Record Play
 * Jog Var Shuttle CassetteOut RefVideoMissing TapeTrouble HardError Local;
 * the empty text when none is set.  Longest text 126 characters (127
 * bytes). */
KU_API char *ku_support_vtrinfo2string(char *string, int size, int info);

/* Device mode name ("Black", "Live", "Display", "Record", "VtrLoad",
 * "VtrSave", "VtrEdit", "Timeline", "Colorbar" for 1 to 9); "Unknown"
 * otherwise. */
KU_API const char *ku_support_devmode2string(int devmode);

/* I/O speed name: 1 "1GB5", 2 "3GBA", 3 "3GBB", 4 "SDTV"; "unknown"
 * otherwise. */
KU_API const char *ku_support_iospeed2string(int iospeed);

/* Parses an I/O speed name, in upper case or all lower case ("1GB5" or
 * "1gb5").  Returns 1 to 4, or 0 when not recognised. */
KU_API int ku_support_string2iospeed(const char *iospeedString);

/* Channel value name: 0 "disconnected", 0x80000000 "out", 0x80000001 "in",
 * 0x80000100 "out2", 0x80000101 "in2"; "unknown" otherwise. */
KU_API const char *ku_support_channel2string(int channel);

/* Memory mode name: 0 "all", 1 "share_render", 2 "none"; "unknown"
 * otherwise. */
KU_API const char *ku_support_memorymode2string(int mode);

/* Audio input name: 0 "AIV", 1 "AES/EBU"; "unknown" otherwise. */
KU_API const char *ku_support_audioinput2string(int input);

/* Parses "AIV" (0), "AES" or "AES/EBU" (1); -1 when not recognised. */
KU_API int ku_support_string2audioinput(const char *inputString);

/* Audio channel field value (bits 21-23 of a video mode word) name: 0
 * "NOAUDIO", 0x600000 "8CH"; "unknown" otherwise. */
KU_API const char *ku_support_audiochannels2string(int channels);

/* Parses an audio channel count into the video mode field value: the
 * video mode tokens ("NOAUDIO", "1CH" or "AUDIO1CH", ... "8CH" or
 * "AUDIO8CH") and "No Audio", "8 Stereo Channels"; -1 when not recognised. */
KU_API int ku_support_string2audiochannels(const char *channelString);

/* Audio sample rate name: 48000 "48000 Hz", 96000 "96000 Hz"; "unknown"
 * otherwise. */
KU_API const char *ku_support_audiofreq2string(int frequency);

/* Parses "48000", "48000 Hz", "96000" or "96000 Hz"; 0 when not
 * recognised. */
KU_API int ku_support_string2audiofreq(const char *freqString);

/* Writes the letters of a preset word: "V" (0x1), "T" (0x10), "12" (0x2),
 * "34" (0x4), "56" (0x40), "78" (0x80), "9a" (0x100), "bc" (0x200), "de"
 * (0x400), "fg" (0x800) and "K" (0x8), in that order.  Longest text 19
 * characters (20 bytes). */
KU_API char *ku_support_preset2string(int preset, char *tmp, int tmpsize);

/* Parses preset letters: each of "12", "34", ... "fg" stands for its bit,
 * as do 'K'/'k' (0x8), 'S'/'s' (0x20), 'T'/'t' (0x10), 'V'/'v' (0x1); 'D'
 * adds nothing.  The empty text gives 0; any other character -1. */
KU_API int ku_support_string2preset(const char *preset);

/* ------------------------------------------------------------------ */
/* Timecode and value texts (ku_supp)                                   */
/* ------------------------------------------------------------------ */

/*
 * A timecode word holds BCD digits: frames in bits 0-5, the drop-frame mark
 * in bit 6, seconds in bits 8-14, a field mark in bit 15 (bit 31 counts the
 * same), minutes in bits 16-22 and hours in bits 24-29.  The calls of this
 * section talk to no driver; their handle is not used and may be null.
 * They keep no state and can be called from any thread.
 */

/* Writes the text of a timecode word, "hh:mm:ss:ff": the separator before
 * the frames is "." when the drop-frame mark is set, and "*" follows when a
 * field mark is set; bits 7, 23 and 30 are ignored.  The text has at most
 * 12 characters (13 bytes).  A positive `len` bounds it to len - 1
 * characters; 0 or less means str holds 13 bytes.  Returns KU_OK, or
 * KU_ERROR_PARAMETER for a null str. */
KU_API int ku_tc2asc(ku_handle *ku, int timecode, char *str, int len);

/* Reads a timecode text into a timecode word stored into *ptc (ptc may be
 * null).  A text with ':', '.', ';' or '+' fills the groups hours, minutes,
 * seconds and frames from the left, two digits each ("1;2" is 01:02:00:00);
 * other text is read as the decimal number hhmmssff from its first eight
 * characters, sign dropped.  Hours wrap modulo 100; no range is checked and
 * no mark is set.  Returns KU_OK, or KU_ERROR_PARAMETER for a null str
 * (ptc unchanged). */
KU_API int ku_asc2tc(ku_handle *ku, const char *str, int *ptc);

/* Label of the value of a driver option: colour mode (23), input (31),
 * output (202) and options 96, 180, 205, 209, 220 and 226; "?" for any
 * other option or value.  Static text. */
KU_API const char *ku_option_value2string(ku_handle *ku, int option, int value);

/* Label of a query code or of its answer `value`: the device type name
 * (13), the option labels of input (14) and colour mode (48, 182), monitor
 * events (191), and the names of the voltage, temperature and fan queries;
 * "?" for any other code, and for codes above 200.  Static text. */
KU_API const char *ku_query_value2string(ku_handle *ku, int query, int value);

/* Colour mode of a driver storage format (0 to 26; 2 for any other). */
KU_API int ox_format_to_colormode(int format);

/* Driver storage format of a colour mode (0 to 27; 0 for any other).  Not
 * the inverse of ox_format_to_colormode for every code. */
KU_API int ox_colormode_to_format(int colormode);

/* Text of a VTR error code: the same text as ku_errorstring(). */
KU_API const char *ku_vtrerror(ku_handle *ku, int code);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ------------------------------------------------------------------ */
/* Layout checks of the wire formats                                    */
/* ------------------------------------------------------------------ */

#ifdef __cplusplus
#define KU_STATIC_ASSERT static_assert
#else
#define KU_STATIC_ASSERT _Static_assert
#endif

KU_STATIC_ASSERT(sizeof(ku_handle) == 64, "ku_handle head is sixteen words");
KU_STATIC_ASSERT(sizeof(oxlink_base) == 16, "oxlink_base");
KU_STATIC_ASSERT(offsetof(oxlink_base, cmd_reply) == 12, "oxlink_base.cmd_reply");
KU_STATIC_ASSERT(sizeof(oxlink_unixcancel) == 24, "oxlink_unixcancel");
KU_STATIC_ASSERT(offsetof(oxlink_unixcancel, irpmagic) == 20, "oxlink_unixcancel.irpmagic");
KU_STATIC_ASSERT(sizeof(oxlink_open) == 64, "oxlink_open");
KU_STATIC_ASSERT(offsetof(oxlink_open, openprogram) == 16, "oxlink_open.openprogram");
KU_STATIC_ASSERT(offsetof(oxlink_open, drivermagic) == 24, "oxlink_open.drivermagic");
KU_STATIC_ASSERT(offsetof(oxlink_open, driverversion) == 36, "oxlink_open.driverversion");
KU_STATIC_ASSERT(offsetof(oxlink_open, cardindex) == 48, "oxlink_open.cardindex");
KU_STATIC_ASSERT(offsetof(oxlink_open, channelid) == 52, "oxlink_open.channelid");
KU_STATIC_ASSERT(sizeof(oxlink_option) == 32, "oxlink_option");
KU_STATIC_ASSERT(offsetof(oxlink_option, value) == 24, "oxlink_option.value");
KU_STATIC_ASSERT(sizeof(oxlink_query) == 28, "oxlink_query");
KU_STATIC_ASSERT(offsetof(oxlink_query, result) == 24, "oxlink_query.result");
KU_STATIC_ASSERT(sizeof(oxlink_versions) == 144, "oxlink_versions");
KU_STATIC_ASSERT(offsetof(oxlink_versions, version) == 32, "oxlink_versions.version");
KU_STATIC_ASSERT(offsetof(oxlink_versions, flags) == 44, "oxlink_versions.flags");
KU_STATIC_ASSERT(offsetof(oxlink_versions, module) == 48, "oxlink_versions.module");
KU_STATIC_ASSERT(offsetof(oxlink_versions, comment) == 80, "oxlink_versions.comment");
KU_STATIC_ASSERT(sizeof(oxlink_firmware_check) == 148, "oxlink_firmware_check");
KU_STATIC_ASSERT(offsetof(oxlink_firmware_check, cardtype) == 48, "oxlink_firmware_check.cardtype");
KU_STATIC_ASSERT(offsetof(oxlink_firmware_check, board) == 52, "oxlink_firmware_check.board");
KU_STATIC_ASSERT(offsetof(oxlink_firmware_check, features) == 116, "oxlink_firmware_check.features");
KU_STATIC_ASSERT(sizeof(oxlink_debug) == 1072, "oxlink_debug");
KU_STATIC_ASSERT(offsetof(oxlink_debug, debug) == 16, "oxlink_debug.debug");
KU_STATIC_ASSERT(offsetof(oxlink_debug, value) == 24, "oxlink_debug.value");
KU_STATIC_ASSERT(offsetof(oxlink_debug, result) == 28, "oxlink_debug.result");
KU_STATIC_ASSERT(offsetof(oxlink_debug, valuehigh) == 40, "oxlink_debug.valuehigh");
KU_STATIC_ASSERT(offsetof(oxlink_debug, data) == 48, "oxlink_debug.data");
KU_STATIC_ASSERT(sizeof(oxlink_debugdump) == 536, "oxlink_debugdump");
KU_STATIC_ASSERT(offsetof(oxlink_debugdump, buffer) == 24, "oxlink_debugdump.buffer");
KU_STATIC_ASSERT(sizeof(oxlink_mapmem) == 48, "oxlink_mapmem");
KU_STATIC_ASSERT(offsetof(oxlink_mapmem, size) == 24, "oxlink_mapmem.size");
KU_STATIC_ASSERT(offsetof(oxlink_mapmem, index) == 44, "oxlink_mapmem.index");
KU_STATIC_ASSERT(sizeof(oxlink_shared_streambuffer_info) == 144, "oxlink_shared_streambuffer_info");
KU_STATIC_ASSERT(sizeof(oxlink_jtag) == 64, "oxlink_jtag");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, data_addr) == 16, "oxlink_jtag.data_addr");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, description) == 24, "oxlink_jtag.description");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, data_size) == 32, "oxlink_jtag.data_size");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, command) == 36, "oxlink_jtag.command");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, chip) == 40, "oxlink_jtag.chip");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, version) == 44, "oxlink_jtag.version");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, flashversion) == 48, "oxlink_jtag.flashversion");
KU_STATIC_ASSERT(offsetof(oxlink_jtag, pad) == 52, "oxlink_jtag.pad");
KU_STATIC_ASSERT(sizeof(ku_version) == 144, "ku_version");
KU_STATIC_ASSERT(offsetof(ku_version, devicecount) == 20, "ku_version.devicecount");
KU_STATIC_ASSERT(offsetof(ku_version, comment) == 28, "ku_version.comment");
KU_STATIC_ASSERT(offsetof(ku_version, module) == 92, "ku_version.module");

#endif /* VIZOVI_H */
