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
