/**
 * @file vizovi.h
 * @brief Device access library for the Belmar2 board family.
 *
 * The library opens a board through its kernel driver (one character
 * device node per board, such as "/dev/belmar0"), sends the driver request
 * records, reads versions and query values, gives register access to board
 * programming code and maps the board memory that the driver shares.  This
 * header is its whole public interface; build against it with
 * `pkg-config --cflags --libs vizovi` or CMake's `find_package(vizovi)`.
 *
 * @par Statuses
 * Every call that returns an int returns a status: #KU_OK (0), #KU_ACTIVE
 * (-1, an asynchronous request is still pending) or one of the positive
 * KU_ERROR_* codes of enum #ku_result, whose text ku_geterrortext() gives.
 * Calls that take a handle check it first: a null handle gives
 * #KU_ERROR_KUNULL, a handle that is not open (closed, or never opened)
 * #KU_ERROR_KUMAGIC, and nothing else happens.  Statuses that the kernel
 * driver returns are passed on unchanged; a call that sends requests also
 * returns #KU_ERROR_IOCTL_FAILED when a request cannot be sent, and
 * #KU_ERROR_SLEEPING when the driver still sleeps after about 15 s of
 * retries.  No call throws or aborts.
 *
 * @par Ownership
 * A handle made by ku_openex() or ku_open() belongs to the caller until it
 * hands it to ku_close(), which frees it.  Texts returned by the library
 * (error texts, device-type names) are static: never free or change them.
 * Buffers passed in stay the caller's; the library writes no more than the
 * sizes that each call documents.  Memory that a mapping call hands out
 * belongs to the handle and stays valid until it is unmapped or the handle
 * is closed.
 *
 * @par Threads
 * One open handle may be used from several threads at once: every request
 * to the driver takes a lock inside the handle (one per class of request,
 * so that a long wait in one class does not hold up the others).  Opening
 * and closing are not synchronised: close a handle only when no other
 * thread uses it.  Different handles are independent.  Calls without a
 * handle (error texts, names, versions) may be made from any thread.
 *
 * @par Console output
 * The library prints only where a call says so: ku_errorprint() to standard
 * error, ox_error_dialog() and ox_assert_dialog() to standard output, and
 * ox_driver_poll() and ox_driver_ready() a non-fatal "Assert Failed" report
 * to standard error when the driver breaks its wait protocol.  No other
 * call writes to the console.
 *
 * @par Wire records
 * Records named oxlink_* are the formats exchanged with the kernel driver:
 * fixed-width little-endian fields, each record exactly the size that its
 * cmd_size announces.  Their layout is checked at compile time at the end
 * of this header.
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

/**
 * @defgroup statuses Status codes
 * @{
 */

/**
 * @brief Status of every call.
 *
 * #KU_OK is success and #KU_ACTIVE means that an asynchronous request is
 * still under way; every positive value is an error, whose text
 * ku_geterrortext() gives ("KU_ERROR_DEVICENOTFOUND. The device could not
 * be found.").  The codes are not contiguous; #MAXERRCODE closes the list
 * and is not a status.  Many codes belong to the video services of the
 * board family and are not returned by the calls of this header.
 */
enum ku_result {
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

/** @} */

/**
 * @defgroup tags Tags and version words
 * @{
 */

/** @brief Held in ku_handle.magic while a handle is open; 0 after ku_close(). */
#define KU_HANDLE_MAGIC 0x47615743
/**
 * @brief Held in oxlink_base.cmd_magic whenever a record is not in flight.
 *
 * A record is at rest when it is zero-filled, its cmd_size is its own size
 * and its cmd_magic holds this tag; the request calls refuse any other.
 */
#define OXLINK_IDLE_MAGIC 0x2BC3

/**
 * @brief Parts of a firmware version word.
 *
 * A version major.minor.patch.fix packs one number per byte: major in bits
 * 16-23, minor in bits 8-15, patch in bits 0-7, fix in bits 24-31, so that
 * 2.6.22.1 is 0x01020616.  It is printed "%d.%d.%d.%d" in the order major,
 * minor, patch, fix.
 */
#define KU_VERSION_MAJOR(v) (((uint32_t)(v) >> 16) & 0xFF)
#define KU_VERSION_MINOR(v) (((uint32_t)(v) >> 8) & 0xFF)
#define KU_VERSION_PATCH(v) ((uint32_t)(v)&0xFF)
#define KU_VERSION_FIX(v) (((uint32_t)(v) >> 24) & 0xFF)

/** @} */

/**
 * @defgroup handle Handle and asynchronous request state
 * @{
 */

/**
 * @brief Public head of an opened board.
 *
 * ku_openex() allocates the library's full record, of which this is the
 * first sixteen words; only these are the caller's to read.  Never copy or
 * allocate a ku_handle yourself: the calls take the pointer that
 * ku_openex() gave.
 */
typedef struct ku_handle {
    int32_t magic;     /**< #KU_HANDLE_MAGIC while open, 0 after ku_close() */
    int32_t size;      /**< 0; not used */
    int32_t version;   /**< 0; not used */
    int32_t vgui;      /**< nonzero: the deck waits print "VTRTC <timecode>" lines on standard output */
    int32_t larkvideo; /**< 0; legacy product flag */
    int32_t debug;     /**< 0; reserved */
    int32_t pad[10];   /**< the library's; do not write */
} ku_handle;

/**
 * @brief State of one asynchronous request (ox_driver_post() to
 * ox_driver_ready()).
 *
 * Zero it before the post and leave it alone until ox_driver_ready() has
 * returned.
 */
typedef struct ku_overlapped_internal {
    void *Internal;      /**< the posted record */
    void *InternalHigh;  /**< not used */
    uint32_t Offset;     /**< the driver's request id, 0 when none is outstanding */
    uint32_t OffsetHigh; /**< cmd_size of the posted record */
    void *Event;         /**< not used */
} ku_overlapped_internal;

/**
 * @brief Caller-owned storage of an asynchronous request: its state and,
 * in temp, room for a request record of up to 256 bytes, which the driver
 * writes until the request is finished.
 */
typedef struct ku_overlapped {
    ku_overlapped_internal overlapped; /**< the request's state */
    uint32_t temp[64];                 /**< the request record */
} ku_overlapped;

/** @} */

/**
 * @defgroup records Driver request records
 *
 * Every record begins with an #oxlink_base.  To send one: zero it, set
 * cmd_size to sizeof the record and cmd_magic to #OXLINK_IDLE_MAGIC, fill
 * the request fields and hand it to ox_driver_call() with its request code;
 * the driver answers in the same record.
 * @{
 */

/** @brief Request codes of the records below (oxlink_base.cmd_code). */
enum oxlink_request {
    OXLINK_REQ_OPEN = 15,               /**< #oxlink_open, sent by ku_openex() */
    OXLINK_REQ_VERSION = 17,            /**< #oxlink_version: driver and card identity */
    OXLINK_REQ_DEBUG = 18,              /**< #oxlink_debug: registers, debug options */
    OXLINK_REQ_VIDEO = 21,              /**< #oxlink_video: the video setting */
    OXLINK_REQ_MASTERINFO = 26,         /**< #oxlink_masterinfo: VTR master state */
    OXLINK_REQ_FETCH = 34,              /**< fetch the results of a completed request */
    OXLINK_REQ_DEBUGTEXT = 38,          /**< #oxlink_debugdump: read debug text */
    OXLINK_REQ_TRACE = 39,              /**< #oxlink_debugdump: send a trace line */
    OXLINK_REQ_MEMORYINFO = 42,         /**< #oxlink_memoryinfo: frame memory and playback */
    OXLINK_REQ_VERSIONS = 63,           /**< #oxlink_versions */
    OXLINK_REQ_RASTERINFO = 64,         /**< #oxlink_rasterinfo: one raster table entry */
    OXLINK_REQ_OPTION = 71,             /**< #oxlink_option */
    OXLINK_REQ_MENU = 81,               /**< #oxlink_menu: one entry of the option menu */
    OXLINK_REQ_OPTION_AT = 101,         /**< #oxlink_option_at: set an option at a tick */
    OXLINK_REQ_QUERY = 74,              /**< #oxlink_query */
    OXLINK_REQ_CANCEL = 75,             /**< #oxlink_unixcancel */
    OXLINK_REQ_JTAG = 78,               /**< #oxlink_jtag */
    OXLINK_REQ_MAPMEM = 79,             /**< #oxlink_mapmem */
    OXLINK_REQ_FIRMWARE_CHECK = 96,     /**< #oxlink_firmware_check */
    OXLINK_REQ_MONITORINFO = 99,        /**< #oxlink_monitorinfo: monitor information */
    OXLINK_REQ_TIMECODE_FEEDBACK = 100, /**< #oxlink_timecode_feedback: timecodes received and sent */
    OXLINK_REQ_HWVERIFY = 108,          /**< #oxlink_hwverify: hardware self-check */
    OXLINK_REQ_REALTIMECLOCK = 128,     /**< #oxlink_realtimeclock: the board's real-time clock */
    OXLINK_REQ_STATUS = 154,            /**< fetch the final status of a completed request */
    OXLINK_REQ_STREAMBUFFER_INFO = 156  /**< #oxlink_shared_streambuffer_info */
};

/** @brief Header of every request record (16 bytes). */
typedef struct oxlink_base {
    uint32_t cmd_size;  /**< size of the whole record in bytes */
    uint32_t cmd_magic; /**< #OXLINK_IDLE_MAGIC at rest; the driver's magic in flight */
    uint32_t cmd_code;  /**< request code, set by the request calls */
    uint32_t cmd_reply; /**< the driver's status on return */
} oxlink_base;

/** @brief Cancel (code 75), sent by ox_driver_cancel(). */
typedef struct oxlink_unixcancel {
    oxlink_base base;
    uint32_t cancel_all; /**< 1 when no id is given */
    uint32_t irpmagic;   /**< the request id to cancel, or 0 */
} oxlink_unixcancel;

/**
 * @brief Open request (code 15).  ku_openex() builds it inside the handle,
 * where it stays for the handle's life: the driver may keep it pending
 * while the node is open.
 */
typedef struct oxlink_open {
    oxlink_base base;
    uint32_t openprogram;   /**< in: program number (see ku_openex()) */
    uint32_t opentype;      /**< in: open type (see ku_openex()) */
    uint32_t drivermagic;   /**< out: the magic every later request carries */
    uint32_t opened;        /**< out: not used */
    uint32_t zoroemtrace;   /**< out: the driver's trace flags */
    uint32_t driverversion; /**< out: version word of the driver */
    uint32_t serialnumber;  /**< out: the board's serial number */
    uint32_t cardtype;      /**< out: the driver's card type */
    uint32_t cardindex;     /**< in: card index asked for; out: the driver's */
    uint32_t channelid;     /**< in: channel + 1, or 0 when none was named */
    uint32_t cardflags;     /**< 0 */
    uint32_t pad;           /**< 0 */
} oxlink_open;

/** @brief Option request (code 71): a 32-bit value of a driver option. */
typedef struct oxlink_option {
    oxlink_base base;
    uint32_t command;    /**< what to do with the option */
    uint32_t option;     /**< option code */
    uint32_t value;      /**< value, low half */
    uint32_t value_high; /**< value, high half */
} oxlink_option;

/** @brief Commands of oxlink_option.command. */
enum oxlink_option_command {
    OXLINK_OPTION_GET = 0,       /**< read the current value */
    OXLINK_OPTION_SET = 1,       /**< set the current value */
    OXLINK_OPTION_LOAD = 2,      /**< read the value the driver stored */
    OXLINK_OPTION_SAVE = 3,      /**< store the value in the driver */
    OXLINK_OPTION_TRACE_GET = 8, /**< read a trace value */
    OXLINK_OPTION_TRACE_SET = 9  /**< set a trace value */
};

/** @brief Timed option set (code 101): the value takes effect at a tick. */
typedef struct oxlink_option_at {
    oxlink_base base;
    uint32_t command;   /**< 0 */
    uint32_t option;    /**< option code */
    uint32_t value;     /**< value */
    uint32_t when_low;  /**< tick, low half */
    uint32_t when_high; /**< tick, high half */
    uint32_t pad[16];   /**< 0 */
} oxlink_option_at;

/** @brief One entry of the driver's option menu (code 81). */
typedef struct oxlink_menu {
    oxlink_base base;
    uint32_t id;     /**< in: menu << 16 | submenu << 8 | label */
    char label[64];  /**< out: the entry's text, NUL-terminated */
    uint32_t value;  /**< out: the value of the entry's option */
    uint32_t mask;   /**< out: the bits of the value the entry uses */
    uint32_t pad[4]; /**< 0 */
} oxlink_menu;

/** @brief Query (code 74); see ku_query(). */
typedef struct oxlink_query {
    oxlink_base base;
    uint32_t query;  /**< in: query code (KU_QUERY_*) */
    uint32_t param;  /**< in: its parameter */
    uint32_t result; /**< out: the answer; sent as 0 */
} oxlink_query;

/** @brief Version listing (code 63); see ku_version_status(). */
typedef struct oxlink_versions {
    oxlink_base base;
    uint32_t deviceid;    /**< in: device index */
    uint32_t moduleid;    /**< in: the driver's module index, 0-based */
    uint32_t devicecount; /**< out: number of devices */
    uint32_t modulecount; /**< out: number of the driver's modules */
    uint32_t version;     /**< out: version word of the module */
    uint32_t date;        /**< out: build date, BCD as in ku_version.date */
    uint32_t time;        /**< out: build time, BCD as in ku_version.time */
    uint32_t flags;       /**< out: module flags */
    char module[32];      /**< out: module name */
    char comment[64];     /**< out: free text */
} oxlink_versions;

/**
 * @brief Firmware check (code 96); see ku_version_check_firmware().
 * Every field is an answer of the driver.
 */
typedef struct oxlink_firmware_check {
    oxlink_base base;
    uint32_t version_major; /**< firmware now on the board */
    uint32_t version_minor;
    uint32_t version_patch;
    uint32_t version_fix;
    uint32_t recommended_major; /**< firmware the driver recommends */
    uint32_t recommended_minor;
    uint32_t recommended_patch;
    uint32_t recommended_fix;
    uint32_t cardtype;   /**< the driver's card type: how board is read */
    uint32_t board[16];  /**< board words: even current, odd recommended */
    uint32_t features;   /**< feature bits; not read by the library */
    uint32_t padding[7]; /**< reserved */
} oxlink_firmware_check;

/** @brief Operations of oxlink_debug.debug. */
enum oxlink_debug_op {
    OXLINK_DEBUG_CSR_WRITE = 54,    /**< write value to the board register at offset */
    OXLINK_DEBUG_CSR_READ = 55,     /**< read the board register at offset into result */
    OXLINK_DEBUG_FLASH_INFO = 73,   /**< flash information of an OspreyX board */
    OXLINK_DEBUG_OPTION_SET = 85,   /**< set the driver debug option in data */
    OXLINK_DEBUG_OPTION_CLEAR = 87, /**< clear every driver debug option */
    OXLINK_DEBUG_PLX_WRITE = 112,   /**< write value to the PCIe switch register at offset */
    OXLINK_DEBUG_PLX_READ = 113,    /**< read the PCIe switch register at offset into result */
    /** Read the board register at offset into the caller's 32-bit word
     * whose address is split over value (low half) and valuehigh (high
     * half).  ox_driver_call() sends it as #OXLINK_DEBUG_CSR_READ and
     * stores the result after a successful request; a null address stores
     * nothing. */
    OXLINK_DEBUG_CSR_QUERY = 114,
    /** Opening and closing marks of a sequence of register accesses;
     * ox_driver_call() completes them with #KU_OK and sends nothing. */
    OXLINK_DEBUG_BATCH_BEGIN = 115,
    OXLINK_DEBUG_BATCH_END = 116 /**< see #OXLINK_DEBUG_BATCH_BEGIN */
};

/** @brief Debug and register access (code 18); see ox_debug_call(). */
typedef struct oxlink_debug {
    oxlink_base base;
    uint32_t debug;      /**< operation, enum #oxlink_debug_op */
    uint32_t offset;     /**< register offset or address */
    uint32_t value;      /**< value to write */
    uint32_t result;     /**< out: value read */
    uint32_t card;       /**< 0 */
    uint32_t resulthigh; /**< out: high half of a 64-bit result */
    uint32_t valuehigh;  /**< high half of a 64-bit value */
    uint32_t datacount;  /**< bytes used in data */
    uint8_t data[1024];  /**< operation data */
} oxlink_debug;

/** @brief Debug text (code 38) and trace line (code 39). */
typedef struct oxlink_debugdump {
    oxlink_base base;
    uint32_t size;    /**< in: bytes wanted (at most 512); out: bytes delivered */
    uint32_t debugid; /**< which text: 0 for the driver's debug print buffer */
    char buffer[512]; /**< the text delivered, or the trace line sent */
} oxlink_debugdump;

/** @brief Mapping geometry (code 79). */
typedef struct oxlink_mapmem {
    oxlink_base base;
    uint64_t addr;      /**< not filled in by the library */
    uint32_t size;      /**< in: 0xFFFFFFFF asks for the status map's size; out: bytes to map */
    uint32_t command;   /**< 0 video/audio, 10 status map, 14 VDCP, 16 stream buffer */
    uint32_t minaddr;   /**< out: first usable byte of the area */
    uint32_t maxaddr;   /**< out: end of the usable part */
    uint32_t alignment; /**< out */
    uint32_t index;     /**< in: stream buffer number for command 16 */
} oxlink_mapmem;

/** @brief Number of shared stream buffers (code 156). */
typedef struct oxlink_shared_streambuffer_info {
    oxlink_base base;
    uint32_t count;   /**< out: number of shared stream buffers */
    uint32_t pad[31]; /**< 0 */
} oxlink_shared_streambuffer_info;

/** @brief Flash programming of the OspreyX board family (code 78). */
typedef struct oxlink_jtag {
    oxlink_base base;
    uint64_t data_addr;    /**< address of the image buffer in the caller's memory */
    uint64_t description;  /**< address of the image's terminated description text */
    uint32_t data_size;    /**< bytes in the image buffer */
    uint32_t command;      /**< flash command of the board type */
    uint32_t chip;         /**< which flash to program */
    uint32_t version;      /**< version word of the image */
    uint32_t flashversion; /**< 0 */
    uint32_t pad[3];       /**< 0 */
} oxlink_jtag;

/**
 * @brief Video setting (code 21), read by ku_status().  Every field is an
 * answer of the driver; the request sends them all 0.
 */
typedef struct oxlink_video {
    oxlink_base base;
    uint32_t flags;         /**< setting flags */
    uint32_t mode;          /**< video mode word */
    uint32_t sync;          /**< sync mode word */
    uint32_t hdelay;        /**< horizontal delay; ku_info.video.sofdelay */
    uint32_t carrier;       /**< carrier state */
    uint32_t svhs;          /**< legacy S-video flag */
    uint32_t vdelay;        /**< vertical delay */
    uint32_t xsize;         /**< raster width in pixels */
    uint32_t ysize;         /**< raster height in lines */
    uint32_t nbits;         /**< bits per component */
    uint32_t overlay;       /**< overlay state */
    uint32_t inputport;     /**< selected input */
    uint32_t genlock;       /**< genlock state */
    uint32_t format;        /**< storage format code */
    uint32_t fps;           /**< frame rate in whole frames per second */
    uint32_t interlace;     /**< interlace kind */
    uint32_t streamer;      /**< streamer mode */
    uint32_t field1size;    /**< bytes of the first field */
    uint32_t field2size;    /**< bytes of the second field */
    uint32_t iomode;        /**< I/O mode word */
    uint32_t dropframe;     /**< non-zero when the rate is divided by 1.001 */
    uint32_t syncout;       /**< sync output word */
    uint32_t outduringrec;  /**< output during record */
    uint32_t fieldcount;    /**< fields per frame */
    uint32_t segmented;     /**< segmented-frame flag */
    uint32_t syncoutdelay;  /**< sync output horizontal delay */
    uint32_t rasterid;      /**< raster table index */
    uint32_t gamma;         /**< gamma setting */
    uint32_t gamma_red;     /**< red gamma */
    uint32_t gamma_green;   /**< green gamma */
    uint32_t gamma_blue;    /**< blue gamma */
    uint32_t matrix;        /**< colour matrix */
    uint32_t pad1;          /**< reserved */
    uint32_t syncoutvdelay; /**< sync output vertical delay */
    uint32_t syncstate;     /**< sync lock state */
    uint32_t pulldownfps;   /**< pulldown frame rate */
} oxlink_video;

/**
 * @brief VTR master state (code 26), read by ku_status().  Every field is
 * an answer of the driver; the request sends them all 0.  Ticks are 64-bit
 * values split in a low and a high word.
 */
typedef struct oxlink_masterinfo {
    oxlink_base base;
    uint32_t vtr_flags;              /**< master flags; bit 1 forces drop frame */
    uint32_t vtr_error;              /**< last VTR error */
    uint32_t vtr_timecode;           /**< tape position, timecode word */
    uint32_t vtr_tolerance;          /**< edit tolerance */
    uint32_t vtr_parktime;           /**< park time */
    uint32_t vtr_editlag;            /**< edit lag */
    uint32_t vtr_preroll;            /**< preroll */
    uint32_t vtr_postroll;           /**< postroll */
    uint32_t vtr_device;             /**< VTR device kind */
    uint32_t vtr_inpoint;            /**< edit in point */
    uint32_t vtr_nframes;            /**< edit length in frames */
    uint32_t vtr_mode;               /**< master mode */
    uint32_t vtr_state;              /**< master state */
    uint32_t vtr_edittick_low;       /**< tick of the edit, low word */
    uint32_t vtr_info;               /**< VTR status word */
    uint32_t vtr_preset;             /**< edit preset */
    uint32_t vtr_autopark;           /**< auto park */
    uint32_t vtr_editing;            /**< non-zero while editing */
    uint32_t vtr_timetick_low;       /**< tick of vtr_timecode, low word */
    uint32_t vtr_disoffset;          /**< display offset */
    uint32_t vtr_recoffset;          /**< record offset */
    uint32_t vtr_tctype;             /**< timecode type */
    uint32_t vtr_devaction;          /**< device action */
    uint32_t vtr_devactiontick_low;  /**< tick of the device action, low word */
    uint32_t vtr_infobits[4];        /**< VTR status bytes */
    uint32_t vtr_edittick_high;      /**< tick of the edit, high word */
    uint32_t vtr_timetick_high;      /**< tick of vtr_timecode, high word */
    uint32_t vtr_devactiontick_high; /**< tick of the device action, high word */
    uint32_t pad[16];                /**< reserved */
} oxlink_masterinfo;

/**
 * @defgroup vtrrecords VTR master and slave records (ku_vtr)
 * Deck control through the board's deck-control port (master) and the
 * state an edit controller leaves when it runs the board (slave).
 * @{
 */

/** @brief Request codes of the VTR records. */
enum oxlink_vtr_request {
    OXLINK_REQ_MASTERTCINFO = 24,    /**< #oxlink_mastertcinfo: deck timecode and user bits */
    OXLINK_REQ_SLAVE = 28,           /**< #oxlink_slave: the slave mode */
    OXLINK_REQ_SLAVEINFO_GET = 29,   /**< #oxlink_slaveinfo: read the slave state */
    OXLINK_REQ_SLAVEINFO_SET = 30,   /**< #oxlink_slaveinfo: set the slave state */
    OXLINK_REQ_MASTERRAW = 103,      /**< #oxlink_masterraw: one raw deck command */
    OXLINK_REQ_SLAVEINFOLIST = 93,   /**< #oxlink_slaveinfolistv3: the slave display list */
    OXLINK_REQ_SLAVEINFO_VDCP = 136, /**< #oxlink_slaveinfo_vdcp: the VDCP clip being played */
    OXLINK_REQ_SLAVEVDCPHOOK = 158   /**< #oxlink_slavevdcphook: VDCP hook filter, commands, status */
};

/** @brief Option commands (#oxlink_option.command) of the VTR settings. */
enum oxlink_vtr_option_command {
    OXLINK_OPTION_SLAVE_GET = 4,  /**< read a slave setting */
    OXLINK_OPTION_SLAVE_SET = 5,  /**< set a slave setting */
    OXLINK_OPTION_MASTER_GET = 6, /**< read a master setting (value and value_high) */
    OXLINK_OPTION_MASTER_SET = 7  /**< set a master setting, or send a master opcode */
};

/** @brief Master opcodes the library sends (#OXLINK_OPTION_MASTER_SET). */
enum ku_vtr_opcode {
    KU_VTR_POLL = 0,            /**< refresh the deck state before a poll */
    KU_VTR_EDIT_PLAY_ALT = 34,  /**< play edit, flags & 7 == 3 */
    KU_VTR_PLAY = 35,           /**< play, flags & 7 == 1 */
    KU_VTR_EDIT_PLAY_VAR = 36,  /**< play edit, flags & 7 == 2 */
    KU_VTR_INPOINT = 37,        /**< the in point, a timecode word */
    KU_VTR_NFRAMES = 39,        /**< the edit length in frames */
    KU_VTR_EDIT_RECORD = 44,    /**< record edit of value frames */
    KU_VTR_EDIT_PLAY = 45,      /**< play edit of value frames */
    KU_VTR_NFRAMES_PREROLL = 46 /**< the edit length again; cues the deck to the pre-roll point */
};

/** @brief Deck modes (#oxlink_masterinfo.vtr_mode) the library waits on. */
enum ku_vtr_mode {
    KU_VTR_MODE_CUED = 14 /**< cued at the pre-roll point of the in point */
};

/** @brief Deck timecode and user bits (code 24); every field an answer. */
typedef struct oxlink_mastertcinfo {
    oxlink_base base;
    uint32_t timecode;    /**< the deck's timecode word */
    uint32_t userbytes;   /**< the deck's user bits */
    uint32_t tick_low;    /**< board tick of the timecode, low word */
    uint32_t clock_low;   /**< board clock of the timecode, low word */
    uint32_t clock_high;  /**< board clock, high word */
    uint8_t infobits[16]; /**< the deck's status bytes */
    uint32_t tick_high;   /**< board tick, high word */
    uint32_t pad[16];     /**< reserved */
} oxlink_mastertcinfo;

/** @brief One raw deck command and its reply (code 103). */
typedef struct oxlink_masterraw {
    oxlink_base base;
    uint32_t backnowledge;  /**< in: 1 when the deck's reply is wanted */
    uint32_t pad[8];        /**< 0 */
    uint32_t vtr_command;   /**< in: command code (12 bits) */
    uint32_t vtr_length;    /**< in: data bytes in vtr_data */
    uint8_t vtr_data[16];   /**< in: the command's data */
    uint32_t reply_command; /**< out: the reply's code */
    uint32_t reply_length;  /**< out: data bytes of the reply */
    uint8_t reply_data[16]; /**< out: the reply's data */
} oxlink_masterraw;

/** @brief The slave state (code 29 reads it, code 30 sets it). */
typedef struct oxlink_slaveinfo {
    oxlink_base base;
    uint32_t command_cmd;       /**< last command of the edit controller */
    uint32_t command_tick_low;  /**< tick it arrived, low word */
    uint32_t command_length;    /**< its data bytes */
    uint8_t command_data[16];   /**< its data */
    uint8_t status_data[16];    /**< status bytes the board answers with */
    uint32_t status_timecode;   /**< timecode the board reports */
    uint32_t status_speed;      /**< speed the board reports */
    uint32_t status_userbytes;  /**< user bits the board reports */
    uint32_t flags;             /**< in: request flags */
    uint32_t edit_preset;       /**< edit preset */
    uint32_t edit_inpoint;      /**< edit in point */
    uint32_t edit_outpoint;     /**< edit out point */
    uint32_t edit_ainpoint;     /**< audio in point */
    uint32_t edit_aoutpoint;    /**< audio out point */
    uint32_t setup_devicetype;  /**< device type the board answers with */
    uint32_t setup_preroll;     /**< pre-roll */
    uint32_t setup_recinhibit;  /**< record inhibit */
    uint32_t setup_timermode;   /**< timer mode */
    uint32_t setup_postroll;    /**< post-roll */
    uint32_t unused2;           /**< 0 */
    uint32_t command_lost;      /**< commands lost since the last read */
    uint32_t command_tick_high; /**< tick of the command, high word */
    uint32_t pad[7];            /**< reserved */
} oxlink_slaveinfo;

/** @brief The VDCP clip being played (code 136). */
typedef struct oxlink_slaveinfo_vdcp {
    oxlink_base base;
    uint32_t version;    /**< in: 1 */
    uint32_t tick_low;   /**< out: board tick, low word */
    uint32_t clock_high; /**< out: board clock, high word */
    uint32_t clock_low;  /**< out: board clock, low word */
    uint8_t cliplength;  /**< out: bytes of clipidstr */
    char clipidstr[253]; /**< out: the clip id, not terminated */
    uint32_t loopcount;  /**< out: loops played */
    uint32_t speed;      /**< out: play speed */
    uint32_t tick_high;  /**< out: board tick, high word */
    uint32_t pad[457];   /**< reserved */
} oxlink_slaveinfo_vdcp;

/** @brief One VDCP command kept by the driver. */
typedef struct oxlink_vdcphook_entry {
    uint32_t seqnr_hi;  /**< sequence number, high word */
    uint32_t seqnr_low; /**< sequence number, low word */
    uint32_t tick_hi;   /**< tick it arrived, high word */
    uint32_t tick_low;  /**< tick it arrived, low word */
    uint8_t data[256];  /**< the command bytes */
} oxlink_vdcphook_entry;

/** @brief Subcommands of #oxlink_slavevdcphook. */
enum oxlink_vdcphook_subcommand {
    OXLINK_VDCPHOOK_FILTER_SET = 0, /**< set the 128 filter bytes */
    OXLINK_VDCPHOOK_FILTER_GET = 1, /**< read the 128 filter bytes */
    OXLINK_VDCPHOOK_CMDLIST = 2,    /**< read the commands kept */
    OXLINK_VDCPHOOK_STATUS = 3      /**< answer a command with three status bytes */
};

/** @brief VDCP hooks of a slave board (code 158). */
typedef struct oxlink_slavevdcphook {
    oxlink_base base;
    uint32_t version;    /**< in: 1 */
    uint32_t subcommand; /**< in: #oxlink_vdcphook_subcommand */
    union {
        uint8_t hookfilter[8][16]; /**< subcommands 0 and 1 */
        struct {
            oxlink_vdcphook_entry entry[8]; /**< out: the commands */
            uint8_t entrycount;             /**< out: commands in entry */
            uint8_t pad[3];                 /**< reserved */
        } cmdlist;                          /**< subcommand 2 */
        struct {
            uint32_t seqnr_hi;  /**< in: the command's sequence number, high word */
            uint32_t seqnr_low; /**< in: low word */
            uint8_t data[3];    /**< in: the status bytes */
        } statusreply;          /**< subcommand 3 */
    } u;
} oxlink_slavevdcphook;

/** @brief The slave state as the library hands it out. */
typedef struct ku_slaveinfo {
    int flags;                /**< request flags (sent with ku_slaveinfo_get()) */
    int command_cmd;          /**< last command of the edit controller */
    int command_tick;         /**< tick it arrived, low word */
    int command_length;       /**< its data bytes */
    uint8_t command_data[16]; /**< its data */
    int command_lost;         /**< commands lost since the last read */
    uint8_t status_data[16];  /**< status bytes the board answers with */
    int status_timecode;      /**< timecode the board reports */
    int status_speed;         /**< speed the board reports */
    int status_userbytes;     /**< user bits the board reports */
    int edit_preset;          /**< edit preset */
    int edit_inpoint;         /**< edit in point */
    int edit_outpoint;        /**< edit out point */
    int edit_ainpoint;        /**< audio in point */
    int edit_aoutpoint;       /**< audio out point */
    int setup_devicetype;     /**< device type the board answers with */
    int setup_preroll;        /**< pre-roll */
    int setup_recinhibit;     /**< record inhibit */
    int setup_timermode;      /**< timer mode */
    int setup_postroll;       /**< post-roll */
    int command_tick_high;    /**< tick of the command, high word */
    int pad[14];              /**< reserved */
} ku_slaveinfo;

/** @brief The slave mode (code 28). */
typedef struct oxlink_slave {
    oxlink_base base;
    uint32_t command; /**< in: 0 off, 2 and 3 the slave modes 4 and 5 of ku_slave() */
    uint32_t value;   /**< 0 */
} oxlink_slave;

/** @brief Entries the slave display list holds. */
#define KU_SLAVE_LIST_ENTRIES 64

/**
 * @brief One display-list entry: the position is `frame` * 65536 +
 * `fieldpos`; `speed` is the position's step per entry in the same units
 * (65536 one frame per entry, normal speed).
 */
typedef struct oxlink_slavelist_entry {
    int32_t frame;        /**< frame shown */
    int32_t speed;        /**< step per entry, 16.16 */
    int32_t preset;       /**< video preset */
    int32_t apreset;      /**< audio preset */
    uint32_t fieldpos;    /**< fraction of the position, 0 to 65535 */
    uint32_t pad;         /**< reserved */
    uint32_t clipid_high; /**< clip id, high word */
    uint32_t clipid_low;  /**< clip id, low word */
} oxlink_slavelist_entry;

/** @brief The slave display list (code 93, version 3). */
typedef struct oxlink_slaveinfolistv3 {
    oxlink_base base;
    uint32_t version;       /**< 3 */
    uint32_t tick_low;      /**< out: tick of the list, low word */
    uint32_t editlag;       /**< out: edit lag */
    uint32_t count;         /**< in: the list's capacity (64); out: entries held */
    uint32_t timecode;      /**< out: timecode */
    uint32_t userbytes;     /**< out: user bits */
    uint32_t clock_high;    /**< out: clock of the list, high word */
    uint32_t clock_low;     /**< out: clock of the list, low word */
    uint32_t position_high; /**< out: position, high word */
    uint32_t position_low;  /**< out: position, low word */
    uint8_t infobits[16];   /**< out: status bits */
    uint32_t tick_high;     /**< out: tick of the list, high word */
    uint32_t pad;           /**< reserved */
    oxlink_slavelist_entry list[KU_SLAVE_LIST_ENTRIES]; /**< out: the entries */
} oxlink_slaveinfolistv3;

/** @brief One VDCP command as ku_slave_vdcphook_commandlist() hands it out. */
typedef struct ku_slave_vdcphook_cmd {
    uint64_t seqnr;    /**< sequence number */
    uint64_t tick;     /**< tick it arrived */
    uint8_t data[256]; /**< the command bytes */
} ku_slave_vdcphook_cmd;

/** @} */

/**
 * @brief Frame memory and playback state (code 42), read by ku_status().
 * Every field is an answer of the driver; the request sends them all 0.
 */
typedef struct oxlink_memoryinfo {
    oxlink_base base;
    uint32_t inpoint;         /**< playback in point, frame */
    uint32_t outpoint;        /**< playback out point, frame */
    uint32_t nframes;         /**< frames the memory holds */
    uint32_t position;        /**< current frame */
    uint32_t speed;           /**< playback speed, over speedbase */
    uint32_t speedbase;       /**< speed of normal play */
    uint32_t compression;     /**< compression kind */
    uint32_t xsize;           /**< stored frame width */
    uint32_t ysize;           /**< stored frame height */
    uint32_t framesize;       /**< bytes per stored frame */
    uint32_t memorysize_low;  /**< bytes of frame memory, low word */
    uint32_t format;          /**< storage format code */
    uint32_t repeat;          /**< repeat mode */
    uint32_t slowmotion;      /**< slow motion mode */
    uint32_t fastmotion;      /**< fast motion mode */
    uint32_t loopmode;        /**< loop mode */
    uint32_t nbits;           /**< bits per component */
    uint32_t delay;           /**< delay */
    uint32_t fps;             /**< frame rate of the stored frames; 0 when none */
    uint32_t interlace;       /**< interlace kind */
    uint32_t posfield;        /**< field of the position */
    uint32_t streamer;        /**< streamer mode */
    uint32_t dmahsw;          /**< DMA mode */
    uint32_t preset;          /**< preset word */
    uint32_t dropframe;       /**< drop-frame flag */
    uint32_t videoformat;     /**< video format */
    uint32_t audioformat;     /**< audio format */
    uint32_t segmented;       /**< segmented-frame flag */
    uint32_t fieldcount;      /**< fields per frame */
    uint32_t pulldown;        /**< pulldown mode */
    uint32_t _nbit10type;     /**< legacy 10-bit packing */
    uint32_t yuvmatrix;       /**< colour matrix */
    uint32_t nbittype;        /**< bit packing */
    uint32_t abits;           /**< audio bits per sample */
    uint32_t achannels;       /**< audio channels; 0 when none */
    uint32_t afrequency;      /**< audio sample rate */
    uint32_t memorysize_high; /**< bytes of frame memory, high word */
} oxlink_memoryinfo;

/**
 * @brief Driver and card identity (code 17), read by ku_status().  Every
 * field is an answer of the driver; the request sends them all 0.
 */
typedef struct oxlink_version {
    oxlink_base base;
    uint32_t version_major; /**< driver version numbers */
    uint32_t version_minor;
    uint32_t command;     /**< 0 */
    uint32_t _videocards; /**< legacy card count */
    uint32_t epldoptions; /**< programmable logic options */
    uint32_t version_patch;
    uint32_t loaderror;     /**< status of the driver's load */
    uint32_t serialnumber;  /**< the board's serial number */
    uint32_t cardtype;      /**< the driver's card type */
    uint32_t debugdriver;   /**< non-zero for a debug driver */
    uint32_t cardoptions;   /**< card options */
    uint32_t _audiocards;   /**< legacy audio card count */
    uint32_t cardversion;   /**< card version */
    uint32_t epldversion;   /**< programmable logic version */
    uint32_t epldloaderror; /**< status of the logic's load */
    uint32_t devmode;       /**< device mode the output shows; ku_info.video.state */
    uint32_t reserved;      /**< reserved */
    uint32_t version_fix;
} oxlink_version;

/**
 * @brief Hardware self-check (code 108); see ku_hwverify().  Every field
 * is an answer of the driver; the request sends them all 0.
 */
typedef struct oxlink_hwverify {
    oxlink_base base;
    uint32_t queryindex;    /**< what was checked */
    uint32_t queryparam;    /**< its parameter */
    uint32_t expectedvalue; /**< value expected */
    uint32_t actualvalue;   /**< value found */
    uint32_t divisor;       /**< scale of the two values */
    uint32_t pad[8];        /**< reserved */
} oxlink_hwverify;

/**
 * @brief One entry of the driver's raster table, copied byte for byte by
 * ku_raster_status() (332 bytes).  The values are the driver's; the library
 * interprets none of them.
 */
typedef struct RM_HEAD {
    char id[8]; /**< short identifier */
    int32_t sdata;
    char name[48]; /**< raster name */
    int32_t lines; /**< lines per frame, blanking included */
    int32_t vrate; /**< vertical rate, millihertz */
    int32_t ilace; /**< interlace kind */
    int32_t il_id;
    int32_t dfreq; /**< pixel clock, Hz */
    int32_t dsout;
    int32_t rfreq;
    int32_t pels; /**< active pixels per line */
    int32_t clen; /**< samples per line, blanking included */
    int32_t cdly;
    int32_t hlen;
    int32_t hdly;
    int32_t vlen[4]; /**< active lines of each field */
    int32_t svlen[4];
    int32_t vdly[4];
    int32_t svdly[4];
    int32_t dvihsoffset;
    int32_t dvihswidth;
    int32_t dvivsoffset;
    int32_t dvivswidth;
    int32_t reserved1[16];
    int32_t vmod; /**< raster code, bits 0-12 of a video mode word */
    int32_t svind;
    int32_t shlen;
    int32_t shdly;
    int32_t sof[4];
    int32_t options;
    int32_t group;
    int32_t reserved2[2];
    int32_t disable;
    int32_t clormap;
    int32_t nbitmap;
    int32_t abitmap;
    int32_t index;     /**< index in the table */
    int32_t supported; /**< non-zero when the board can show it */
    int32_t unused[2];
} RM_HEAD;

/** @brief Raster table entry (code 64); see ku_raster_status(). */
typedef struct oxlink_rasterinfo {
    oxlink_base base;
    uint32_t rasterid; /**< in: which entry */
    uint32_t nrasters; /**< out: entries in the table */
    uint32_t command;  /**< 0 */
    uint32_t spare[7]; /**< 0 */
    RM_HEAD rmhead;    /**< out: the entry */
} oxlink_rasterinfo;

/** @brief Monitor information (code 99); see ku_monitorinfo(). */
typedef struct oxlink_monitorinfo {
    oxlink_base base;
    uint32_t map;        /**< in: which block of information */
    uint32_t pad[7];     /**< 0 */
    uint8_t buffer[256]; /**< out: the block */
} oxlink_monitorinfo;

/**
 * @brief One direction of #oxlink_timecode_feedback (264 bytes).  Each _tc
 * is a timecode word, each _ub the user bits that go with it; the pairs
 * hold two values (one per field).  The ticks are the low and high words of
 * the driver's tick at which the timecodes were taken.
 */
typedef struct oxlink_timecode_section {
    uint32_t size;          /**< the driver's */
    uint32_t tick_low;      /**< tick, low word */
    uint32_t altc_tc;       /**< analog LTC */
    uint32_t altc_ub;       /**< its user bits */
    uint32_t altc_received; /**< non-zero when an analog LTC was received */
    uint32_t avitc_tc[2];   /**< analog VITC */
    uint32_t avitc_ub[2];   /**< its user bits */
    uint32_t afilm_tc[2];   /**< analog film timecode */
    uint32_t afilm_ub[2];   /**< its user bits */
    uint32_t aprod_tc[2];   /**< analog production timecode */
    uint32_t aprod_ub[2];   /**< its user bits */
    uint32_t vtr_tc;        /**< VTR timecode */
    uint32_t vtr_ub;        /**< its user bits */
    uint32_t vtr_received;  /**< non-zero when a VTR timecode was received */
    uint32_t dltc_tc;       /**< digital LTC */
    uint32_t dltc_ub;       /**< its user bits */
    uint32_t dvitc_tc[2];   /**< digital VITC */
    uint32_t dvitc_ub[2];   /**< its user bits */
    uint32_t dfilm_tc[2];   /**< digital film timecode */
    uint32_t dfilm_ub[2];   /**< its user bits */
    uint32_t dprod_tc[2];   /**< digital production timecode */
    uint32_t dprod_ub[2];   /**< its user bits */
    uint32_t tick_high;     /**< tick, high word */
    uint32_t pad[31];       /**< reserved */
} oxlink_timecode_section;

/**
 * @brief Timecodes sent and received (code 100); see
 * ku_timecode_feedback().  The request sends every field 0.
 */
typedef struct oxlink_timecode_feedback {
    oxlink_base base;
    oxlink_timecode_section output; /**< out: timecodes the board sent */
    oxlink_timecode_section input;  /**< out: timecodes the board received */
} oxlink_timecode_feedback;

/** @brief The board's real-time clock (code 128); see ku_realtimeclock(). */
typedef struct oxlink_realtimeclock {
    oxlink_base base;
    uint32_t command;      /**< 0 */
    uint32_t flags;        /**< in: the caller's flags */
    uint32_t pad[6];       /**< 0 */
    uint32_t year;         /**< out: the clock's time, as in ku_clock_info */
    uint32_t month;        /**< out */
    uint32_t day;          /**< out */
    uint32_t weekday;      /**< out */
    uint32_t hours;        /**< out */
    uint32_t minutes;      /**< out */
    uint32_t seconds;      /**< out */
    uint32_t microseconds; /**< out */
} oxlink_realtimeclock;

/** @} */

/**
 * @defgroup open Opening and closing a board (ku_shared, ku_sys)
 * @{
 */

/**
 * @brief Opens a board.
 *
 * @param pku          receives the handle; null on every failure.
 * @param setup        the open string (grammar below); null or "" to take
 *                     it from the environment.
 * @param openprogram  which kind of program opens the board: 1, 2, 3, 4, 7,
 *                     8, 11, 12, 13, 14 or 15 (ku_open() passes 1, the
 *                     firmware updater 14).  13, 14 and 15 (and 8 and 11
 *                     with family "RED") open whatever driver version the
 *                     board has; the others need driver version 5.0.
 * @param opentype     how the board is used; the open string's "type" item
 *                     replaces it.  0 is the default.  Any of the bits 0xF0
 *                     (which only this argument can set) opens the handle
 *                     for VTR slave work: the VDCP memory of the named
 *                     channel (0 when none) is mapped and the driver is told
 *                     (VTR slave option 46 set to 1); failures of either are
 *                     ignored.
 * @param timeout      not used.
 * @param spare        not used.
 *
 * @par The open string
 * @code
 *   open string := family { "," item }
 *   family      := "PCI" | "RED" | "RAW" | "USB"      (its first three characters)
 *   item        := "card" sep number                  card index, default 0
 *                | "channel" sep number               I/O channel
 *                | "type" sep opentype                replaces the opentype argument
 *                | "openprogram" sep number           replaces the openprogram argument
 *                | "desc" sep value                   a description, not used further
 *   opentype    := "input" (0xC) | "output" (3) | "noio" (0xA0000000)
 *                | "default" (0) | "capture" (0x10000) | "waitforclose" (0x20000)
 *   value       := '"' characters up to the next '"' '"' | characters up to the next ","
 * @endcode
 * sep is any one character (':' or '=' in practice); numbers are decimal.
 * Items are recognised by their first letters ("type:inputs" is "input")
 * and the rest of an item up to the next ',' is skipped.  Parsing stops at
 * the first character after the family or an item that is not ',', and the
 * rest of the string is ignored: "PCI card:1" opens card 0.  A value may be
 * at most 63 characters.  A number given with "openprogram" is always
 * accepted and never skips the driver version check.  Examples:
 * "PCI,card:1", "PCI,card:0,type:capture", "PCI,desc=\"a,b\",card:2".
 *
 * @par Where the string comes from
 * A non-empty @p setup; else the environment variable KXOPEN when it is
 * set (even empty, which is then a syntax error), else OXLINK, else
 * KUMO_CMD unless it begins with "SHM", "TCPIP", "ETHER", "SCSI" or "ASPI";
 * else family "PCI", card 0.
 *
 * @par Which node is card N
 * Each family tries device nodes numbered from 0, family by family, and
 * counts every node that exists, also one that cannot be opened now (busy,
 * no permission); card N is the node counted N-th from 0.  "PCI" tries
 * "/dev/belmar%d", "/dev/alder%d", "/dev/birch%d", "/dev/cedar%d",
 * "/dev/hazel%d", "/dev/kstl%d", and "/dev/maple%d" only when none of those
 * had a node; "RED" tries "/dev/rowan%d" then "/dev/rowanx%d"; "RAW"
 * "/dev/ospreyraw%d"; "USB" none.  With only /dev/belmar0 and /dev/kstl0,
 * card 1 is /dev/kstl0.
 *
 * @par What opening does
 * Opens the node read-write, sends the open request (#oxlink_open), which
 * the driver may keep pending while the node is open, and maps the board's
 * shared stream buffers (their failure does not fail the open).
 *
 * @return #KU_OK, with the handle in *pku; else null in *pku, nothing left
 *         open, and:
 *         #KU_ERROR_PARAMETER: @p pku is null, or the program number is
 *         not one of the above;
 *         #KU_ERROR_KUOPENSTRING: an unknown family, item or open type, or a
 *         value of more than 63 characters;
 *         #KU_ERROR_MALLOC: no memory for the handle;
 *         #KU_ERROR_NOTIMPLEMENTED: family "USB";
 *         #KU_ERROR_DEVICENOTFOUND: no such card (also for a negative one);
 *         #KU_ERROR_DEVICEINUSE: the card's node exists but cannot be opened;
 *         #KU_ERROR_IOCTL_FAILED or the driver's status: the open request
 *         failed;
 *         #KU_ERROR_DRIVER_MISMATCH: the driver's version is not 5.0 and the
 *         program number asks for the check.
 *
 * Not synchronised with calls on the handle it makes; opening different
 * boards from several threads is safe.
 */
KU_API int ku_openex(ku_handle **pku, const char *setup, int openprogram, int opentype, int timeout,
                     int spare);

/**
 * @brief Opens a board as ku_openex() does with program number 1 and open
 * type 0.
 * @param setup  the open string, as for ku_openex().
 * @return the handle, to be closed with ku_close(); null on any failure,
 *         whose reason is then lost (call ku_openex() to learn it).
 */
KU_API ku_handle *ku_open(const char *setup);

/**
 * @brief Closes a board and frees its handle.
 *
 * Unmaps the VDCP memory and the shared stream buffers and closes the node;
 * the driver then ends a still pending open request.  The status map of
 * ku_mapmem_init() is not undone: release it with ku_mapmem_exit() first.
 * The handle must not be used afterwards, and no other thread may be using
 * it while it closes.
 *
 * @param ku  the handle.
 * @return #KU_OK; #KU_ERROR_KUNULL or #KU_ERROR_KUMAGIC for a bad handle,
 *         which is left alone.
 */
KU_API int ku_close(ku_handle *ku);

/**
 * @brief Board-type setup hook; does nothing in this library.
 * @param ku        a handle (not used).
 * @param cardtype  not used.
 */
KU_API void zorlib_setup(ku_handle *ku, int cardtype);

/** @} */

/**
 * @defgroup errors Error texts (ku_supp_errortext)
 * @{
 */

/**
 * @brief The text of a status.
 *
 * "KU_OK" and "KU_ACTIVE" for 0 and -1; for an error its name, a full stop
 * and one sentence ("KU_ERROR_PARAMETER. Parameter error."); for anything
 * else, MAXERRCODE included, "Sorry, no error text available.".
 *
 * @param errorcode  a status.
 * @return static text; never null.
 */
KU_API const char *ku_geterrortext(int errorcode);

/**
 * @brief The same as ku_geterrortext().
 * @param ku         not used nor checked; may be null.
 * @param errorcode  a status.
 * @return static text; never null.
 */
KU_API const char *ku_errorstring(ku_handle *ku, int errorcode);

/**
 * @brief Prints the text of a status and a line feed to standard error.
 * @param ku         not used nor checked; may be null.
 * @param errorcode  a status.
 */
KU_API void ku_errorprint(ku_handle *ku, int errorcode);

/**
 * @brief Prints a printf-style message to standard output, adding nothing.
 * @param format  printf format, followed by its arguments.
 * @return 0.
 */
KU_API int ox_error_dialog(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/**
 * @brief Prints an assertion report to standard output and returns: the
 * program goes on.
 *
 * The report is "Assert Failed\n<test>\nFile:'<file>':<line>", without a
 * final line feed.
 *
 * @param test  the failed expression.
 * @param file  its source file.
 * @param line  its line.
 */
KU_API void ox_assert_dialog(const char *test, const char *file, int line);

/** @} */

/**
 * @defgroup versions Versions and queries (ku_info)
 *
 * The library itself is version 5.0.0.7, module "zeze-var".  All calls may
 * be made from any thread that has an open handle.
 * @{
 */

/**
 * @brief Version record of one module, filled by ku_version_status().
 *
 * release is the module's version word with bits 8-15 and 24-31 exchanged:
 * as a number patch in bits 0-7, fix 8-15, major 16-23, minor 24-31, so
 * that 2.6.22.1 reads 0x06020116.  date and time are BCD: date.d.yyyy holds
 * the four year digits (0x2016), date.d.mm the month and date.d.dd the day;
 * time.t.hh the hours and time.t.mm the minutes.
 */
typedef struct ku_version {
    union {
        uint32_t version;
        struct {
            uint8_t patch, fix, major, minor;
        } v;
    } release;     /**< module version, layout above */
    int32_t flags; /**< module flags, as the driver reports them */
    int32_t rbeta; /**< 0 */
    union {
        int32_t date;
        struct {
            int16_t yyyy;
            char mm, dd;
        } d;
    } date; /**< build date, BCD */
    union {
        int32_t time;
        struct {
            char nn, hh, mm, ss;
        } t;
    } time;              /**< build time, BCD */
    int32_t devicecount; /**< devices behind the handle */
    int32_t modulecount; /**< modules per device, the library's own entry included */
    char comment[64];    /**< free text, terminated */
    char module[32];     /**< module name, terminated */
    char res1[20];       /**< 0 */
} ku_version;

/** @name Query codes of ku_query()
 * The driver answers every code but #KU_QUERY_LIBRARYVERSION and 26; the
 * library passes other codes through unchanged.
 * @{ */
#define KU_QUERY_LIBRARYVERSION 1  /**< the library's version word (0x07050000), sent nowhere */
#define KU_QUERY_DRIVERVERSION 2   /**< the driver's version word */
#define KU_QUERY_DEVTYPE 13        /**< device type; ku_support_devtype2string() names it (Belmar2: 28) */
#define KU_QUERY_HW_EPLDVERSION 81 /**< version of the board's programmable logic */
#define KU_QUERY_SERIALNUMBER 126  /**< the board's serial number */
/** @} */

/**
 * @brief Asks one value of the board.
 *
 * Code #KU_QUERY_LIBRARYVERSION is answered without a request; code 26
 * asks the code given as @p par and answers 1, whatever that gave; every
 * other code is one query request to the driver.
 *
 * @param ku       the handle.
 * @param cmd      query code.
 * @param par      its parameter (0 for the codes above).
 * @param presult  receives the answer; may be null.  Also written when the
 *                 request failed: then whatever the driver left, 0 when it
 *                 wrote nothing.
 * @return #KU_OK, the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_query(ku_handle *ku, int cmd, int par, int *presult);

/**
 * @brief Sends one query request, without the special codes of ku_query().
 *
 * @param ku       the handle.
 * @param presult  receives the answer, as for ku_query(); may be null.
 * @param command  query code.
 * @param param    its parameter.
 * @return as ku_query().
 */
KU_API int ku_query_generic(ku_handle *ku, int *presult, int command, int param);

/**
 * @brief Reads the version record of one module of one device.
 *
 * Module 0 is the library itself (version 5.0.0.7, "zeze-var", its build
 * date and time, an empty comment) with the driver's counts; module m of 1
 * and above is the driver's module m-1.  To list everything, read module 0
 * of device 0, then modules 1 to modulecount-1 of each of the devicecount
 * devices.
 *
 * @param ku           the handle.
 * @param pversion     the record to fill; cleared first.
 * @param versionsize  sizeof(ku_version); not used.
 * @param deviceid     device index, from 0.
 * @param moduleid     module index, as above.
 * @param spare        not used.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p pversion; the driver's
 *         status or #KU_ERROR_IOCTL_FAILED, with the record left cleared.
 */
KU_API int ku_version_status(ku_handle *ku, ku_version *pversion, int versionsize, int deviceid, int moduleid,
                             int spare);

/**
 * @brief Checks that the program, the library and the driver agree.
 *
 * @param ku     the handle.
 * @param major  major number of the library version the program was built
 *               for (5.0.0.7 for this header).
 * @param minor  its minor number.
 * @param patch  its patch number.
 * @param fix    its fix number.
 * @return #KU_OK when the numbers are the library's and the driver's first
 *         module reports the same version; #KU_ERROR_PARAMETER when not;
 *         the status of a failed version request.
 */
KU_API int ku_version_check(ku_handle *ku, int major, int minor, int patch, int fix);

/**
 * @brief The board's current and recommended firmware versions as texts.
 *
 * The texts have the form "major.minor.patch.fix", for some card types
 * followed by the versions of further chips after a '-'; they are
 * "---" when the request fails or the card type is not known.  Each is cut
 * to its buffer's size, at most 128 bytes, and terminated.
 *
 * @param ku                the handle.
 * @param current           receives the current version; may be null.
 * @param current_size      its size in bytes; 0 or less writes nothing.
 * @param recommended       receives the recommended version; may be null.
 * @param recommended_size  its size in bytes; 0 or less writes nothing.
 * @return #KU_OK when the board has the recommended firmware;
 *         #KU_ERROR_FIRMWARE when it differs; the driver's status or
 *         #KU_ERROR_IOCTL_FAILED.  Nothing is written for a bad handle.
 */
KU_API int ku_version_check_firmware(ku_handle *ku, char *current, int current_size, char *recommended,
                                     int recommended_size);

/**
 * @brief Checks that the driver and the board's firmware fit this library,
 * and explains a failure.
 *
 * @param ku               the handle.
 * @param errorstring      receives the explanation, such as "Firmware
 *                         version 2.6.22.0 != recommended version 2.6.22.1",
 *                         or "" when the check passed or a request failed;
 *                         may be null.
 * @param errorstringsize  its size in bytes: at most size-1 characters and
 *                         the terminator are written; 0 or less writes
 *                         nothing.
 * @return #KU_OK; #KU_ERROR_DRIVER_MISMATCH when the driver is not 5.0.0.7;
 *         #KU_ERROR_FIRMWARE or #KU_ERROR_PARAMETER when the firmware is not
 *         the recommended one; the status of a failed request.
 */
KU_API int ku_version_verify(ku_handle *ku, char *errorstring, int errorstringsize);

/**
 * @brief The library's version and build date as texts.
 *
 * @param ku       not used nor checked; may be null.
 * @param version  receives "5.0.0.7": room for 8 bytes; may be null.
 * @param date     receives the build date "Mmm dd yyyy" ("Sep  6 2016"):
 *                 room for 12 bytes; may be null.
 * @return 0.
 */
KU_API int ox_dll_version(ku_handle *ku, char *version, char *date);

/**
 * @brief Not implemented.
 * @param ku       not used.
 * @param version  not written.
 * @param id       not used.
 * @return #KU_ERROR_NOTIMPLEMENTED, always.
 */
KU_API int ku_get_version(ku_handle *ku, char *version, int id);

/**
 * @brief Path of the device node behind an open handle, such as
 * "/dev/belmar0".
 *
 * @param ku        the handle.
 * @param name      receives the path, cut to @p namesize bytes and
 *                  terminated.
 * @param namesize  its size in bytes (64 holds every path).
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p name or a @p namesize
 *         below 1.
 */
KU_API int ku_devicename(ku_handle *ku, char *name, int namesize);

/** @} */

/**
 * @defgroup debug Register access, debug text and trace (ku_supp, ku_info)
 *
 * Each call here is one request, or a sequence of requests, to the driver
 * and may be made from several threads on one handle; a sequence of
 * register accesses is not atomic as a whole.
 * @{
 */

/**
 * @brief One register access: a debug request with the given operation.
 *
 * @param ku      the handle.
 * @param op      operation, enum #oxlink_debug_op: #OXLINK_DEBUG_CSR_READ,
 *                #OXLINK_DEBUG_CSR_WRITE, #OXLINK_DEBUG_PLX_READ,
 *                #OXLINK_DEBUG_PLX_WRITE and the others;
 *                #OXLINK_DEBUG_BATCH_BEGIN and #OXLINK_DEBUG_BATCH_END
 *                complete at once without a request.
 * @param offset  register offset.
 * @param value   value to write.
 * @param result  receives the value read; may be null.  Written also when
 *                the request failed (then 0 unless the driver wrote it);
 *                not written for a bad handle.
 * @return the status, as an unsigned number: #KU_OK, the driver's status,
 *         #KU_ERROR_IOCTL_FAILED, or #KU_ERROR_SLEEPING when the driver was
 *         still asleep after about 15 s of retries.
 */
KU_API uint32_t ox_debug_call(ku_handle *ku, uint32_t op, uint32_t offset, uint32_t value, uint32_t *result);

/**
 * @brief Sends a printf-style line to the driver, which keeps it with its
 * own debug output.  A line longer than 511 characters is cut.
 *
 * @param ku      the handle.
 * @param format  printf format, followed by its arguments.
 * @return #KU_OK, the driver's status; #KU_ERROR_PARAMETER for a null
 *         @p format.
 */
KU_API int ku_trace(ku_handle *ku, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/**
 * @brief Reads the driver's debug print text, as ku_debugdump() with id 0.
 */
KU_API int ku_debugprint(ku_handle *ku, char *buffer, int buffersize, int *pbuffercount);

/**
 * @brief Reads a debug text of the driver.
 *
 * Asks for the text in pieces of up to 512 bytes until the buffer is full
 * or the driver delivers less than a full piece.  The bytes are copied as
 * delivered: the library adds no terminator.
 *
 * @param ku            the handle.
 * @param debugid       which text: 0 for the driver's debug print buffer.
 * @param buffer        receives the text; may be null only when
 *                      @p buffersize is 0 or less.
 * @param buffersize    its size in bytes; 0 or less asks for nothing.
 * @param pbuffercount  receives the number of bytes written (0 after a
 *                      failure); may be null.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p buffer; the driver's
 *         status of a failed request.
 */
KU_API int ku_debugdump(ku_handle *ku, int debugid, char *buffer, int buffersize, int *pbuffercount);

/**
 * @brief Sets a driver debug option.
 *
 * A text that contains '?' or "proxy" is accepted and not sent.
 *
 * @param ku      the handle.
 * @param option  the option text, at most 1023 characters.
 * @return #KU_OK, the driver's status; #KU_ERROR_PARAMETER for a null or
 *         longer text.
 */
KU_API int ku_debugoption(ku_handle *ku, const char *option);

/**
 * @brief Clears every driver debug option.
 * @param ku  the handle.
 * @return #KU_OK or the driver's status.
 */
KU_API int ku_debugoption_clear(ku_handle *ku);

/**
 * @brief Suspends the calling thread; signals do not shorten the pause.
 *
 * The request calls pause through it between retries, and so does board
 * code between polls.
 *
 * @param ku    not used; may be null.
 * @param usec  microseconds; 0 or less returns at once.
 * @return #KU_OK.
 */
KU_API int ku_usleep(ku_handle *ku, int usec);

/** @} */

/**
 * @defgroup mapping Memory mapping (ku_sys_mapmem, ku_vtr_vdcpmem, ku_mem_streambuffer)
 *
 * Board memory that the driver shares, mapped into the program.  The
 * pointers handed out belong to the handle.
 * @{
 */

/**
 * @brief Maps the board's status area; counted, so that every user of the
 * handle may map it.
 *
 * Fetches the geometry of the video, audio and status areas once per
 * handle; the first call with @p bstatus maps the status area, later ones
 * count.  Safe from several threads.
 *
 * @param ku       the handle.
 * @param bvideo   must be 0: video areas are not mapped by this library.
 * @param baudio   must be 0: audio areas are not mapped by this library.
 * @param bstatus  non-zero to map the status area.
 * @return #KU_OK; #KU_ERROR_PROGRAM for @p bvideo or @p baudio;
 *         #KU_ERROR_MMAPFAILED; the status of a failed geometry request.
 */
KU_API int ku_mapmem_init(ku_handle *ku, int bvideo, int baudio, int bstatus);

/**
 * @brief Gives back one ku_mapmem_init(); the last unmaps the status area.
 * @param ku       the handle.
 * @param bvideo   as given to ku_mapmem_init().
 * @param baudio   as given to ku_mapmem_init().
 * @param bstatus  non-zero to give back the status area.
 * @return #KU_OK, or #KU_ERROR_MMAPFAILED when the unmap failed.
 */
KU_API int ku_mapmem_exit(ku_handle *ku, int bvideo, int baudio, int bstatus);

/**
 * @brief Address of a byte of the mapped status area.
 *
 * @param ku       the handle.
 * @param offset   byte offset, from 4096 (the first page is the driver's)
 *                 up to the size of the area.
 * @param ptraddr  receives the address, valid until the last
 *                 ku_mapmem_exit(); may be null.
 * @return #KU_OK; #KU_ERROR_PROGRAM when the status area is not mapped;
 *         #KU_ERROR_PARAMETER for an offset outside it.
 */
KU_API int ku_mapmem_headeroffset(ku_handle *ku, int offset, void **ptraddr);

/**
 * @brief Maps the VDCP memory of one I/O channel, for VTR slave work.
 *
 * ku_openex() calls it for an open type with a bit of 0xF0 set.  Not
 * synchronised with other mapping calls on the handle.
 *
 * @param ku         the handle.
 * @param iochannel  I/O channel, 0 to 3.
 * @return #KU_OK; #KU_ERROR_ALREADY_OPENED when it is mapped already;
 *         #KU_ERROR_PARAMETER for another channel; #KU_ERROR_MMAPFAILED;
 *         the status of a failed geometry request.
 */
KU_API int ku_vtrslave_vdcpmemory_map(ku_handle *ku, int iochannel);

/**
 * @brief The mapped VDCP memory.
 * @param ku     the handle.
 * @param ppmem  receives its address, null when none is mapped; may be null.
 * @param psize  receives its size in bytes, 0 when none; may be null.
 * @return #KU_OK.
 */
KU_API int ku_vtrslave_vdcpmemory_get(ku_handle *ku, void **ppmem, int *psize);

/**
 * @brief Unmaps the VDCP memory; ku_close() does it too.
 * @param ku  the handle.
 * @return #KU_OK, also when nothing was mapped; #KU_ERROR_MMAPFAILED.
 */
KU_API int ku_vtrslave_vdcpmemory_unmap(ku_handle *ku);

/**
 * @brief Maps the board's shared stream buffers (up to four), each twice
 * back to back, so that data running over a buffer's end continues at its
 * start.
 *
 * ku_openex() calls it; call it again only after
 * ku_shared_streambuffer_unmap().  Not synchronised with other calls on
 * the handle.
 *
 * @param ku  the handle.
 * @return #KU_OK, also when the board has none; #KU_ERROR_MMAPFAILED when
 *         buffers are mapped already or a mapping failed (the buffers
 *         mapped before it stay mapped); #KU_ERROR_PARAMETER when the
 *         driver announces more than four; the status of a failed request.
 *         After any other error nothing is left mapped.
 */
KU_API int ku_shared_streambuffer_map(ku_handle *ku);

/**
 * @brief Unmaps the shared stream buffers; ku_close() does it too.
 * @param ku  the handle.
 * @return #KU_OK, also when nothing was mapped; #KU_ERROR_MMAPFAILED.
 */
KU_API int ku_shared_streambuffer_unmap(ku_handle *ku);

/** @} */

/**
 * @defgroup requests Request layer (ku_sys)
 *
 * For code that builds its own request records, such as board
 * programmers.  A record must be at rest when it is handed over (see
 * #OXLINK_IDLE_MAGIC) and is at rest again when the call returns, whatever
 * the status.  While the driver answers #KU_ERROR_SLEEPING (the board is
 * waking up), a request is sent again every 100 ms, up to 150 times in all.
 * @{
 */

/**
 * @brief Sends one request and waits for its answer.
 *
 * Takes the lock of the request's class for the time of the request.
 *
 * @param ku      the handle.
 * @param code    request code (enum #oxlink_request).
 * @param record  the record, beginning with #oxlink_base; the driver
 *                answers in it.
 * @return the driver's status from cmd_reply; #KU_ERROR_INTERNALMAGIC for a
 *         record not at rest (nothing sent); #KU_ERROR_IOCTL_FAILED when
 *         the request could not be sent; #KU_ERROR_SLEEPING after 150 sends.
 */
KU_API int ox_driver_call(ku_handle *ku, int code, void *record);

/**
 * @brief Starts an asynchronous request.
 *
 * Every post, also a failed one, must be followed by ox_driver_ready() with
 * the same @p overlapped.  The record must stay valid and untouched until
 * then, as the driver writes its results into it.
 *
 * @param ku          the handle.
 * @param code        request code.
 * @param record      the record, at rest.
 * @param overlapped  the request's state, zeroed; null for the handle's
 *                    default slot, which holds the lock of the general
 *                    request class until ox_driver_ready(): meanwhile no
 *                    other request of that class runs on the handle, and
 *                    the posting thread must not make one itself.
 * @return #KU_ACTIVE when pending; #KU_OK when completed at once; the
 *         errors of ox_driver_call().
 */
KU_API int ox_driver_post(ku_handle *ku, int code, void *record, ku_overlapped_internal *overlapped);

/**
 * @brief Finishes a request started by ox_driver_post().
 *
 * For a pending request, waits without a time limit, then has the driver
 * copy the results into the posted record.
 *
 * @param ku          the handle.
 * @param record      receives the final status of the request in its
 *                    cmd_reply.
 * @param overlapped  as given to ox_driver_post().
 * @param res         the status ox_driver_post() returned.
 * @return @p res unchanged when it is not #KU_ACTIVE; else #KU_OK or the
 *         request's final status; #KU_ERROR_ASYNCNOTFOUND for a pending
 *         request without an id; #KU_ERROR_CANCELED when it was cancelled.
 */
KU_API int ox_driver_ready(ku_handle *ku, void *record, ku_overlapped_internal *overlapped, int res);

/**
 * @brief Waits for a posted request to complete, without finishing it.
 *
 * With an id of 0 in @p overlapped, waits for any request of the caller and
 * leaves the id of the one that completed there.
 *
 * @param ku          the handle.
 * @param record      not used.
 * @param timeout     how long to wait, in the driver's unit; negative waits
 *                    without limit.
 * @param overlapped  as given to ox_driver_post(); null for the default
 *                    slot.
 * @return #KU_OK when it completed; #KU_ACTIVE when the time ran out;
 *         #KU_ERROR_CANCELED when it was cancelled.
 */
KU_API int ox_driver_poll(ku_handle *ku, void *record, int timeout, ku_overlapped_internal *overlapped);

/**
 * @brief Asks the driver to cancel a posted request; its finisher then gets
 * #KU_ERROR_CANCELED.
 *
 * @param ku          the handle; the handle tag is not checked.
 * @param overlapped  the request; null cancels every pending request of
 *                    the caller.
 * @return #KU_OK whatever the driver answers; #KU_ERROR_KUMAGIC for a null
 *         handle.
 */
KU_API int ox_driver_cancel(ku_handle *ku, ku_overlapped_internal *overlapped);

/**
 * @brief Audio driver requests: there is no audio driver.
 * @return #KU_ERROR_NOTIMPLEMENTED, always.
 */
KU_API int ox_audiodriver_call(ku_handle *ku, int code, void *record);

/** @} */

/**
 * @defgroup status Board status and information (ku_info)
 *
 * Read-only views of an opened board's state.  Each call sends one driver
 * request (ku_status() four), keeps no state between calls and may be made
 * from several threads on one handle: its request records are its own and
 * the request layer serialises them under the handle's request lock.
 * A bad handle writes nothing (ku_realtimeclock() clears its record first,
 * as it says).
 * @{
 */

/**
 * @brief The board's state in one record, filled by ku_status() from four
 * driver replies (256 bytes, all int32).
 *
 * The replies are separate requests, so the record may mix states taken at
 * slightly different moments.  Fields whose reply failed keep the caller's
 * values, except the defaults that ku_status() names.
 */
typedef struct ku_info {
    int32_t size;      /**< 256 */
    int32_t version;   /**< 0 */
    int32_t config;    /**< video mode word of the video setting */
    int32_t colormode; /**< colour mode of the storage format (see ox_format_to_colormode()) */
    int32_t xsize;     /**< raster width in pixels */
    int32_t ysize;     /**< raster height in lines */
    int32_t sync;      /**< sync mode word */
    int32_t nbit;      /**< bits per component of the frame memory */
    /** VTR master state. */
    struct {
        int32_t timecode;       /**< tape position, timecode word */
        int32_t info;           /**< VTR status word (ku_support_vtrinfo2string()) */
        int32_t error;          /**< last VTR error */
        int32_t preset;         /**< edit preset */
        int32_t preroll;        /**< preroll */
        int32_t postroll;       /**< postroll */
        int32_t editlag;        /**< edit lag */
        int32_t parktime;       /**< park time */
        int32_t autopark;       /**< auto park */
        int32_t timecodetype;   /**< timecode type */
        int32_t tolerance;      /**< edit tolerance */
        int32_t forcedropframe; /**< 1 when drop frame is forced, else 0 */
        int32_t device;         /**< VTR device kind */
        int32_t inpoint;        /**< edit in point */
        int32_t nframes;        /**< edit length in frames */
        int32_t recoffset;      /**< record offset */
        int32_t disoffset;      /**< display offset */
        int32_t framerate;      /**< frame rate of the video setting, whole frames per second */
        int32_t debug;          /**< 0 */
        int32_t flags;          /**< master flags */
        int32_t infobits[4];    /**< VTR status bytes */
    } master;
    /** Frame memory and options. */
    struct {
        int32_t ramsize;      /**< frame memory in use, KiB: frames times frame size; at most INT32_MAX */
        int32_t disksize;     /**< frame memory size, MiB */
        int32_t nframes;      /**< frames the memory holds */
        int32_t genlock;      /**< 1 */
        int32_t ccube;        /**< 0 */
        int32_t audio;        /**< 1 when the memory holds audio channels, else 0 */
        int32_t preset;       /**< preset word */
        int32_t key;          /**< 1 when the storage format has a key channel, else 0 */
        int32_t mono;         /**< 1 when the storage format is monochrome, else 0 */
        int32_t compression;  /**< compression kind */
        int32_t rgbm;         /**< 1 */
        int32_t flags;        /**< 0 */
        int32_t reserved;     /**< 0 */
        int32_t storagexsize; /**< stored frame width */
        int32_t storageysize; /**< stored frame height */
        int32_t pad[1];       /**< 0 */
    } setup;
    /** Playback state. */
    struct {
        int32_t position;        /**< current frame */
        int32_t inpoint;         /**< in point, frame */
        int32_t outpoint;        /**< out point, frame */
        int32_t speed;           /**< speed, over speedbase */
        int32_t speedbase;       /**< speed of normal play */
        int32_t slavemode;       /**< 1 */
        int32_t state;           /**< device mode (ku_support_devmode2string()) */
        int32_t error;           /**< 0 */
        int32_t sofdelay;        /**< horizontal delay of the video setting */
        int32_t iomode;          /**< I/O mode word */
        int32_t clip_updateflag; /**< 0 */
        int32_t tl_position;     /**< 0 */
        int32_t supervisorflag;  /**< 0 */
        int32_t framerate_mHz;   /**< frame rate in millihertz (29970 for 30 with drop frame) */
        int32_t positiontc;      /**< position as a timecode word at the memory's rate; 0 when it has none */
        int32_t flags;           /**< 0 */
    } video;
} ku_info;

/** @brief Result of the hardware self-check, filled by ku_hwverify(). */
typedef struct ku_hwverify_rec {
    int32_t version;       /**< 1 */
    int32_t queryindex;    /**< what was checked; the driver's code */
    int32_t queryparam;    /**< its parameter */
    int32_t expectedvalue; /**< value expected */
    int32_t actualvalue;   /**< value found */
    int32_t divisor;       /**< scale of the two values */
    int32_t pad[3];        /**< not written */
} ku_hwverify_rec;

/**
 * @brief Timecodes of one direction, filled by ku_timecode_feedback().
 *
 * Each _tc is a timecode word and each _ub the user bits that go with it,
 * as the driver reports them; the pairs hold one value per field.  tick and
 * tick_high are the low and high words of the driver's tick at which they
 * were taken.  size and pad are the caller's: never written.
 */
typedef struct ku_timecode_info {
    int32_t size;          /**< the caller's; not written */
    int32_t tick;          /**< tick, low word */
    int32_t altc_tc;       /**< analog LTC */
    int32_t altc_ub;       /**< its user bits */
    int32_t altc_received; /**< non-zero when an analog LTC was received */
    int32_t avitc_tc[2];   /**< analog VITC */
    int32_t avitc_ub[2];   /**< its user bits */
    int32_t afilm_tc[2];   /**< analog film timecode */
    int32_t afilm_ub[2];   /**< its user bits */
    int32_t aprod_tc[2];   /**< analog production timecode */
    int32_t aprod_ub[2];   /**< its user bits */
    int32_t vtr_tc;        /**< VTR timecode */
    int32_t vtr_ub;        /**< its user bits */
    int32_t vtr_received;  /**< non-zero when a VTR timecode was received */
    int32_t dltc_tc;       /**< digital LTC */
    int32_t dltc_ub;       /**< its user bits */
    int32_t dvitc_tc[2];   /**< digital VITC */
    int32_t dvitc_ub[2];   /**< its user bits */
    int32_t dfilm_tc[2];   /**< digital film timecode */
    int32_t dfilm_ub[2];   /**< its user bits */
    int32_t dprod_tc[2];   /**< digital production timecode */
    int32_t dprod_ub[2];   /**< its user bits */
    int32_t tick_high;     /**< tick, high word */
    int32_t pad[31];       /**< the caller's; not written */
} ku_timecode_info;

/** @brief The board's real-time clock, filled by ku_realtimeclock(). */
typedef struct ku_clock_info {
    int32_t year;         /**< four digits, such as 2026 */
    int32_t month;        /**< 1 to 12 */
    int32_t day;          /**< 1 to 31 */
    int32_t weekday;      /**< day of the week, as the driver counts */
    int32_t hours;        /**< 0 to 23 */
    int32_t minutes;      /**< 0 to 59 */
    int32_t seconds;      /**< 0 to 59 */
    int32_t microseconds; /**< 0 to 999999 */
    int32_t pad[8];       /**< cleared */
} ku_clock_info;

/**
 * @brief Reads the board's state into one record: video setting, VTR
 * master state, frame memory and playback, device mode.
 *
 * Sends the video (#OXLINK_REQ_VIDEO), VTR master (#OXLINK_REQ_MASTERINFO),
 * memory (#OXLINK_REQ_MEMORYINFO) and version (#OXLINK_REQ_VERSION)
 * requests in this order, each whatever the others gave.  size and version
 * are always written.  A failed video request writes 720 x 576, nbit 8,
 * sync 0 and video.sofdelay 0 and leaves config and video.iomode alone; a
 * failed master request leaves the master group alone; a failed memory
 * request writes colormode 2 and setup.rgbm 1 and leaves the rest of the
 * setup and video groups alone.  Fields that combine replies take a failed
 * one's values as 0 (unless the driver wrote them): nbit (memory), the
 * frame rates master.framerate and video.framerate_mHz (video) and
 * video.state (version).
 *
 * @param ku    the handle.
 * @param info  the record to fill.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p info (nothing sent);
 *         else the status of the first failed request in the order memory,
 *         master, video, version (#KU_ERROR_IOCTL_FAILED when a request
 *         could not be sent).
 */
KU_API int ku_status(ku_handle *ku, ku_info *info);

/**
 * @brief Reads the result of the driver's hardware self-check
 * (#OXLINK_REQ_HWVERIFY).
 *
 * @param ku        the handle.
 * @param hwverify  the record to fill: version 1 and the five values of the
 *                  reply, also when the request failed (then 0 unless the
 *                  driver wrote them); pad is not written.
 * @param spare     not used.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p hwverify (nothing
 *         sent); the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_hwverify(ku_handle *ku, ku_hwverify_rec *hwverify, int spare);

/**
 * @brief Reads one entry of the driver's raster table
 * (#OXLINK_REQ_RASTERINFO).
 *
 * Copies the first min(@p rastersize, 332) bytes of the entry into
 * @p raster and clears its bytes from 332 up to @p rastersize; also when the
 * request failed (then zeros unless the driver wrote them).
 *
 * @param ku          the handle.
 * @param rasterid    which entry, from 0.
 * @param raster      receives the entry, an #RM_HEAD; room for
 *                    @p rastersize bytes.
 * @param rastersize  bytes of @p raster to write; sizeof(RM_HEAD) for the
 *                    whole entry.
 * @param nrasters    receives the number of entries in the table; may be
 *                    null.
 * @param spare       not used.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p raster or a negative
 *         @p rastersize (nothing sent, nothing written); the driver's
 *         status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_raster_status(ku_handle *ku, int rasterid, void *raster, int rastersize, int *nrasters,
                            int spare);

/**
 * @brief Reads a block of monitor information (#OXLINK_REQ_MONITORINFO).
 *
 * Copies min(@p buffersize, 256) bytes of the block, also when the request
 * failed (then zeros unless the driver wrote them).  The bytes are the
 * driver's.
 *
 * @param ku          the handle.
 * @param map         which block; the driver's selector.
 * @param buffer      receives the block.
 * @param buffersize  its size in bytes, at least 128.
 * @return #KU_OK; #KU_ERROR_BUFFERSIZE for a @p buffersize below 128 and
 *         #KU_ERROR_PARAMETER for a null @p buffer (nothing sent in
 *         either case); the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_monitorinfo(ku_handle *ku, int map, void *buffer, int buffersize);

/**
 * @brief Reads the timecodes the board received and sent
 * (#OXLINK_REQ_TIMECODE_FEEDBACK).
 *
 * Fills every field but size and pad of each record given; a failed
 * request writes nothing.
 *
 * @param ku      the handle.
 * @param input   receives the timecodes received; may be null.
 * @param output  receives the timecodes sent; may be null.
 * @return #KU_OK; the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_timecode_feedback(ku_handle *ku, ku_timecode_info *input, ku_timecode_info *output);

/**
 * @brief Reads the board's real-time clock (#OXLINK_REQ_REALTIMECLOCK).
 *
 * Checks in this order: a null handle gives #KU_ERROR_KUNULL, then a null
 * @p pclock #KU_ERROR_PARAMETER; then the record is cleared, and only then
 * does a handle that is not open give #KU_ERROR_KUMAGIC.
 *
 * @param ku         the handle.
 * @param clocktype  not used.
 * @param pclock     the record to fill: the clock's time when the status is
 *                   #KU_OK or #KU_ERROR_WRONG_TIME, else left cleared.
 * @param flags      passed to the driver.
 * @return #KU_OK; #KU_ERROR_WRONG_TIME when the board's clock is not set
 *         (the values are still its own); the driver's status or
 *         #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_realtimeclock(ku_handle *ku, int clocktype, ku_clock_info *pclock, int flags);

/** @} */

/**
 * @defgroup memory DMA, frame timing and look-up tables (ku_mem, ku_clib_lut)
 *
 * Transfers between host memory and the board's frame memory, waits for
 * the next frame, the board's clock, where a frame's fields lie in board
 * memory, and colour look-up tables.  Board offsets are 64-bit: a low word
 * and a high word whose bits 16 and up carry the transfer kind.
 * @{
 */

/** @brief Request codes of the records of this group. */
enum oxlink_request_memory {
    OXLINK_REQ_MEMORYSETUP = 49, /**< #oxlink_memorysetup: where a frame's fields lie */
    OXLINK_REQ_CLOCK = 61,       /**< #oxlink_clock: the board's tick and clock */
    OXLINK_REQ_DMA = 77,         /**< #oxlink_dma: a transfer to or from frame memory */
    OXLINK_REQ_LUTOFFSET = 104,  /**< #oxlink_lutoffset: LUT placement, and making LUTs take effect */
    OXLINK_REQ_JACKOFFSET = 107, /**< #oxlink_jackoffset: where a jack's frame lies */
    OXLINK_REQ_LUTDATA = 131     /**< #oxlink_lutdata: one block of a LUT, sent directly */
};

/** @brief Transfer kinds in the high word of a board offset. */
enum ku_dma_kind {
    KU_DMA_KIND_GIVEN = 0x10000,   /**< a high word at or above this is sent as the caller gave it */
    KU_DMA_KIND_TOBOARD = 0x20000, /**< host to board (also every rectangle transfer) */
    KU_DMA_KIND_TOHOST = 0x40000   /**< board to host */
};

/** @brief Layouts of #oxlink_dma.flags. */
enum ku_dma_layout {
    KU_DMA_PLAIN = 0,     /**< size bytes at the board offset */
    KU_DMA_RECTANGLE = 1, /**< a rectangle of board lines, packed in host memory */
    KU_DMA_LINES = 2      /**< lines with a pitch of their own on each side */
};

/**
 * @brief DMA transfer (code 77).  Geometry words are bytes.
 *
 * Rectangle: board line y (0 to ysize - 1) starts at offset + (yoffset + y)
 * × lineoffset + xoffset and holds xsize bytes; in host memory the lines
 * follow each other without gaps, xsize × ysize bytes of size.
 * Lines: host line k starts lineoffset + k × xoffset bytes into the host
 * buffer, board line k at the board offset + k × yoffset; each is xsize
 * bytes, ysize lines, and every host line lies within size bytes.
 */
typedef struct oxlink_dma {
    oxlink_base base;
    uint64_t addr;       /**< host address of the buffer */
    uint32_t size;       /**< bytes of the host buffer */
    uint32_t bcard2host; /**< 1 when data goes from the board to the host */
    uint32_t flags;      /**< a #ku_dma_layout */
    uint32_t offsetl;    /**< board offset, low word */
    uint32_t lineoffset; /**< rectangle: board line pitch; lines: start in the host buffer */
    uint32_t xoffset;    /**< rectangle: first byte of each line; lines: host line pitch */
    uint32_t yoffset;    /**< rectangle: first line; lines: board line pitch */
    uint32_t xsize;      /**< bytes per line */
    uint32_t ysize;      /**< lines */
    uint32_t skiplines;  /**< 0 */
    uint32_t offseth;    /**< board offset, high word in bits 0-15, the #ku_dma_kind above */
    uint32_t pad[3];     /**< 0 */
} oxlink_dma;

/** @brief Vertical-sync wait and tick read (code 16). */
typedef struct oxlink_tick {
    oxlink_base base;
    uint32_t tick_low;         /**< out: the tick when the wait ended */
    uint32_t command;          /**< in: 5 input frame, 6 output frame, 7 field, 0 read only */
    uint32_t value;            /**< 0 */
    uint32_t recordvsync;      /**< out */
    uint64_t recordclock;      /**< out: clock at the input's frame */
    uint64_t displayclock;     /**< out: clock at the output's frame */
    uint32_t recordlost;       /**< out */
    uint32_t displaylost;      /**< out */
    uint32_t recordaddr_low;   /**< out: board address of the frame being recorded */
    uint32_t displayaddr_low;  /**< out: board address of the frame being shown */
    uint32_t recordframe;      /**< out */
    uint32_t displayframe;     /**< out */
    uint32_t recordtick_low;   /**< out */
    uint32_t displaytick_low;  /**< out */
    uint32_t openprogram;      /**< out */
    uint32_t opentick_low;     /**< out */
    uint32_t closetick_low;    /**< out */
    uint32_t clock_low;        /**< out */
    uint32_t clock_high;       /**< out */
    uint32_t recordaddr_high;  /**< out */
    uint32_t displayaddr_high; /**< out */
    uint32_t tick_high;        /**< out */
    uint32_t recordtick_high;  /**< out */
    uint32_t displaytick_high; /**< out */
    uint32_t opentick_high;    /**< out */
    uint32_t closetick_high;   /**< out */
    uint32_t pad[11];          /**< 0 */
} oxlink_tick;

/** @brief The board's tick and clock (code 61). */
typedef struct oxlink_clock {
    oxlink_base base;
    uint32_t command;    /**< in: the clock type */
    uint32_t tick_low;   /**< out */
    uint32_t clock_high; /**< out */
    uint32_t clock_low;  /**< out */
    uint32_t tick_high;  /**< out */
    uint32_t pad[16];    /**< 0 */
} oxlink_clock;

/** @brief Where the fields of a frame lie (code 49); index 0 field 1, 1 field 2. */
typedef struct oxlink_memorysetup {
    oxlink_base base;
    uint32_t command;      /**< in: the channel's command */
    uint32_t value;        /**< in: the frame */
    uint32_t param;        /**< 0 */
    uint32_t addr_low[2];  /**< out */
    uint32_t size[2];      /**< out: bytes */
    uint32_t addr_high[2]; /**< out */
    uint32_t pad[4];       /**< 0 */
} oxlink_memorysetup;

/**
 * @brief Where a jack's frame lies (code 107).  Sent with cmd_size 68: the
 * fields read back all lie below offset 56.
 */
typedef struct oxlink_jackoffset {
    oxlink_base base;
    uint32_t jack;         /**< in */
    uint32_t range;        /**< in */
    uint32_t frame;        /**< in */
    uint32_t value;        /**< in */
    uint32_t addr_low[2];  /**< out */
    uint32_t size[2];      /**< out */
    uint32_t addr_high[2]; /**< out */
    uint32_t pad[4];       /**< 0 */
} oxlink_jackoffset;

/** @brief Size ku_memory_frameinfoex() sends #oxlink_jackoffset with. */
#define KU_JACKOFFSET_SENT_SIZE 68

/** @brief LUT placement, or with issue 1 making the loaded LUTs take effect (code 104). */
typedef struct oxlink_lutoffset {
    oxlink_base base;
    uint32_t command;      /**< in: the LUT command */
    uint32_t issue;        /**< in: 0 placement, 1 take effect */
    uint32_t offset_low;   /**< out: board offset of the table */
    uint32_t dmaalignment; /**< out: bytes the host buffer must be aligned to */
    uint32_t entries;      /**< out: 32-bit words of the board's table */
    uint32_t offset_high;  /**< out */
    uint32_t pad[3];       /**< 0 */
} oxlink_lutoffset;

/** @brief One block of a LUT, sent directly (code 131). */
typedef struct oxlink_lutdata {
    oxlink_base base;
    uint32_t command;  /**< the LUT command */
    uint32_t offset;   /**< first entry of the block */
    uint32_t entries;  /**< 128 */
    uint32_t lutid;    /**< 1 */
    uint32_t pad[8];   /**< 0 */
    uint32_t lut[128]; /**< the block's values, shifted to the board's format */
} oxlink_lutdata;

/**
 * @brief Frame timing of ku_vsyncwait(); all words int32.
 *
 * Ticks count frames of the board's clock; the record side is the input,
 * the display side the output.  Each 64-bit value is a low word and, from
 * elements 13 on, its high word.  The caller owns the record and sets
 * size; pad is never written.
 */
typedef struct ku_vsyncwait_info {
    int32_t size;             /**< in: bytes of this record the caller provides (72, or 76 and more) */
    int32_t elements;         /**< out: 12, or 17 when the high words were filled */
    int32_t tick;             /**< the tick when the wait ended, low word */
    int32_t recordtick;       /**< tick of the input's frame, low word */
    int32_t displaytick;      /**< tick of the output's frame, low word */
    int32_t recordaddr;       /**< board address of the frame being recorded, low word */
    int32_t displayaddr;      /**< board address of the frame being shown, low word */
    int32_t recordframe;      /**< frame of memory being recorded */
    int32_t displayframe;     /**< frame of memory being shown */
    int32_t openprogram;      /**< program number of an open, as the driver reports it */
    int32_t opentick;         /**< tick of that open, as the driver reports it, low word */
    int32_t closetick;        /**< tick of a close, as the driver reports it, low word */
    int32_t recordaddr_high;  /**< high word of recordaddr */
    int32_t displayaddr_high; /**< high word of displayaddr */
    int32_t tick_high;        /**< high word of tick; only with elements 17 */
    int32_t recordtick_high;  /**< high word of recordtick; only with elements 17 */
    int32_t displaytick_high; /**< high word of displaytick; only with elements 17 */
    int32_t opentick_high;    /**< high word of opentick; only with elements 17 */
    int32_t closetick_high;   /**< high word of closetick; only with elements 17 */
    int32_t pad[16];          /**< the caller's; not written */
} ku_vsyncwait_info;

/** @brief One entry of a DMA list (ku_memory_dmalist(), which no board implements). */
typedef struct ku_dmalist {
    int32_t addr;   /**< host address */
    int32_t size;   /**< bytes */
    int32_t offset; /**< board offset */
} ku_dmalist;

/**
 * @brief Copies between host memory and the board's frame memory
 * (#OXLINK_REQ_DMA): ku_memory_dmax() with a high word of 0.
 *
 * @param ku          the handle.
 * @param btomemory   non-zero: host to board; 0: board to host.
 * @param memoryaddr  the host buffer, memorysize bytes; read or written by
 *                    the driver until the transfer is finished.
 * @param offset      board offset.
 * @param memorysize  bytes to move.
 * @param poverlapped null: the call waits for the transfer; else the
 *                    record is built in its temp area and posted, and the
 *                    transfer is finished with ku_memory_dma_ready().
 * @return #KU_OK, #KU_ACTIVE while a posted transfer runs; the driver's
 *         status: #KU_ERROR_DRIVER_MEMORY for a range outside frame memory,
 *         #KU_ERROR_TRANSFER for a host buffer that cannot be read or
 *         written (nothing of the board's memory changes then).
 * Thread safety: a waiting transfer holds the handle's lock of its
 * direction only, so one transfer each way and other requests can run at
 * once.  A posted one leaves locking to the caller.
 */
KU_API int ku_memory_dma(ku_handle *ku, int btomemory, char *memoryaddr, int offset, int memorysize,
                         ku_overlapped *poverlapped);

/**
 * @brief ku_memory_dma() with a 64-bit board offset.
 *
 * @param ku          the handle.
 * @param btomemory   non-zero: host to board; 0: board to host.
 * @param memoryaddr  the host buffer, as for ku_memory_dma().
 * @param offseth     high word of the board offset (bits 0-15); the
 *                    transfer kind (#KU_DMA_KIND_TOBOARD or
 *                    #KU_DMA_KIND_TOHOST) is added, unless it is already
 *                    #KU_DMA_KIND_GIVEN or more, when it is sent unchanged.
 * @param offsetl     low word of the board offset.
 * @param memorysize  bytes to move.
 * @param poverlapped as for ku_memory_dma().
 * @return as ku_memory_dma().  Thread safety as ku_memory_dma().
 */
KU_API int ku_memory_dmax(ku_handle *ku, int btomemory, char *memoryaddr, int offseth, int offsetl,
                          int memorysize, ku_overlapped *poverlapped);

/**
 * @brief Transfers a rectangle of board memory (#KU_DMA_RECTANGLE): ysize
 * lines of xsize bytes starting xoffset bytes into line yoffset of lines
 * lineoffset bytes apart from @p offset; packed in the host buffer of
 * @p memorysize bytes.  @p spare is not used.  Statuses, threads and
 * @p poverlapped as ku_memory_dma().
 */
KU_API int ku_memory_dmarect(ku_handle *ku, int btomemory, char *memoryaddr, int memorysize, int offset,
                             int xoffset, int yoffset, int xsize, int ysize, int lineoffset, int spare,
                             ku_overlapped *poverlapped);

/**
 * @brief Transfers @p linecount lines of @p linesize bytes (#KU_DMA_LINES):
 * host line k at memoryaddr + memoryoffset + k × memorylineoffset (within
 * @p memorysize bytes), board line k at the board offset
 * cardoffsethigh:cardoffset + k × cardlineoffset.  The high word takes the
 * transfer kind as in ku_memory_dmax().  Statuses, threads and
 * @p poverlapped as ku_memory_dma().
 */
KU_API int ku_memory_dmaex(ku_handle *ku, int btomemory, char *memoryaddr, int memorysize, int memoryoffset,
                           int memorylineoffset, int cardoffset, int cardlineoffset, int linesize,
                           int linecount, int cardoffsethigh, ku_overlapped *poverlapped);

/**
 * @brief Finishes a posted transfer (or any request posted into a
 * #ku_overlapped): waits for it and gives its status.
 *
 * Afterwards the host buffer is the caller's again and @p poverlapped may
 * be reused.  Call it once per posted transfer, from any one thread.
 *
 * @param ku          the handle the transfer was posted on.
 * @param poverlapped the one the transfer was posted with; null gives
 *                    #KU_ERROR_PARAMETER.
 * @param resorg      the status the posting call returned: #KU_ACTIVE
 *                    waits for the driver, any other status is the
 *                    transfer's own and is returned.
 * @return the transfer's status, as ku_memory_dma() lists them;
 *         #KU_ERROR_CANCELED when it was cancelled; a handle error;
 *         #KU_ERROR_PARAMETER.
 */
KU_API int ku_memory_dma_ready(ku_handle *ku, ku_overlapped *poverlapped, int resorg);

/**
 * @brief Transfers a list of pieces; not implemented.
 * @return a handle error, else #KU_ERROR_NOTIMPLEMENTED.  Nothing is sent,
 *         read or written.
 */
KU_API int ku_memory_dmalist(ku_handle *ku, int btomemory, ku_dmalist *plist, int count,
                             ku_overlapped *poverlapped);

/**
 * @brief A waiting transfer of @p memorysize bytes against a scratch area
 * of the board (card types 10 and 11: a fixed area; others: the first
 * field of frame 0 of channel 1), to measure or warm up the DMA path.
 *
 * Host to board overwrites that area: the first field of frame 0 on most
 * boards.
 *
 * @param ku          the handle.
 * @param bhost2card  non-zero: host to board; 0: board to host.
 * @param memoryaddr  the host buffer, @p memorysize bytes.
 * @param memorysize  bytes to move.
 * @return statuses as ku_memory_dma(), and those of
 *         ku_memory_frameinfoex().  Thread safety as a waiting
 *         ku_memory_dma().
 */
KU_API int ku_memory_dma_dummy(ku_handle *ku, int bhost2card, char *memoryaddr, int memorysize);

/**
 * @brief Waits for the next frame and reports the frame timing (request
 * code 16, #oxlink_tick).
 *
 * @param operation  0 the next output frame, 1 the next input frame, 2 the
 *                   next field, 3 no wait (read only); else
 *                   #KU_ERROR_PARAMETER.  Input and output frame waits hold
 *                   no lock of the handle.
 * @param pinfo      may be null; its size field says how many bytes the
 *                   caller provides.  Filled whatever the status: with
 *                   size above 72 also the high words (elements 17);
 *                   otherwise (elements 12) a non-zero high word makes a
 *                   successful wait #KU_ERROR_32BITOVERFLOW.
 * @return #KU_OK; #KU_ERROR_PARAMETER; #KU_ERROR_32BITOVERFLOW; the
 *         driver's status.
 */
KU_API int ku_vsyncwait(ku_handle *ku, int operation, ku_vsyncwait_info *pinfo);

/**
 * @brief Reads the board's tick (frames) and clock (microseconds)
 * (#OXLINK_REQ_CLOCK).  Both are handed out also after an error.
 *
 * @param type    the clock type, passed to the driver.
 * @param ptick   receives the tick; may be null.
 * @param pclock  receives the clock; may be null.
 * @return #KU_OK or the driver's status.
 */
KU_API int ku_currenttime64(ku_handle *ku, int type, uint64_t *ptick, uint64_t *pclock);

/**
 * @brief ku_currenttime64() in 32-bit words.
 *
 * @param ku          the handle.
 * @param type        the clock type, passed to the driver.
 * @param ptick       receives the tick's low word; may be null.
 * @param pclockhigh  receives the clock's high word; may be null.
 * @param pclocklow   receives the clock's low word; may be null.  The
 *                    clock is handed out only when both clock pointers
 *                    are given.
 * @return #KU_OK; the driver's status, unchanged, with nothing stored;
 *         #KU_ERROR_32BITOVERFLOW for a tick of 2^32 or more (the low word
 *         and the clock are stored).
 */
KU_API int ku_currenttime(ku_handle *ku, int type, int *ptick, uint32_t *pclockhigh, uint32_t *pclocklow);

/**
 * @brief Finds the board addresses and sizes of a frame's two fields.
 *
 * @param frame    0 or more: a frame of memory (#OXLINK_REQ_MEMORYSETUP);
 *                 negative: a jack's frame (#OXLINK_REQ_JACKOFFSET), the
 *                 frame in bits 0-15 and the jack in bits 16-19.
 * @param channel  0, 1, 2, 4, 8, 16, 64, 128, 256, 512, 1024 or 2048 (8
 *                 and 16 only for frame ≥ 0); else #KU_ERROR_PARAMETER.
 * @param pfield1addr, pfield1size, pfield2addr, pfield2size  each may be
 *                 null; written only on success.
 * @return #KU_OK, #KU_ERROR_PARAMETER or the driver's status.
 */
KU_API int ku_memory_frameinfoex(ku_handle *ku, int frame, int channel, uint64_t *pfield1addr,
                                 int *pfield1size, uint64_t *pfield2addr, int *pfield2size);

/**
 * @brief ku_memory_frameinfoex() with 32-bit addresses.
 *
 * @param ku, frame, channel  as for ku_memory_frameinfoex().
 * @param pfield1addr, pfield1size, pfield2addr, pfield2size  each may be
 *                 null; the addresses' low words, written only when the
 *                 request succeeded.
 * @return as ku_memory_frameinfoex(); #KU_ERROR_32BITOVERFLOW when either
 *         address lies at or above 4 GiB.
 */
KU_API int ku_memory_frameinfo(ku_handle *ku, int frame, int channel, int *pfield1addr, int *pfield1size,
                               int *pfield2addr, int *pfield2size);

/**
 * @brief Loads a colour look-up table.
 *
 * @param command  bits 0-7 the table code, bits 16-19 the value format
 *                 (0: 10-bit values, 1: values as the board keeps them;
 *                 others #KU_ERROR_PARAMETER).
 * @param ptable   the caller's 32-bit values: 4096 for table code 5 with
 *                 lutid 0, else 1024; only read.  Not used for table code
 *                 6; else null gives #KU_ERROR_PARAMETER.
 * @param lutid    1: sent directly, eight blocks of 128 values
 *                 (#OXLINK_REQ_LUTDATA).  0: table code 6 only makes the
 *                 loaded tables take effect; other codes ask the board
 *                 where each table goes (#OXLINK_REQ_LUTOFFSET; code 0
 *                 loads tables 1, 2 and 3 from the one @p ptable), move
 *                 the expanded table there by DMA and then make them take
 *                 effect.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a bad argument or a placement
 *         the table cannot fill (a board table that is not a positive
 *         whole multiple of the caller's, or above 4 GiB in bytes, or an
 *         alignment that is not a power of two), found before any
 *         transfer; #KU_ERROR_MALLOC; the first failing request's status.
 * Thread safety: not atomic; other requests may fall between its parts.
 */
KU_API int ku_lut(ku_handle *ku, int command, int *ptable, int lutid);

/** @} */

/**
 * @defgroup options Options and options files (ku_clib)
 *
 * A board is tuned by numbered options, 32-bit codes with 32-bit values
 * kept by the driver.  Where the driver stores no values itself, the
 * options files keep them: the system file "/etc/zor.rc" and the user's
 * "$HOME/.zor.rc", text with a section "[cardN]" per card (N 0 to 9) and
 * one line "code=value" per option.  The section that applies is the card
 * index the handle was opened with.
 *
 * Every call checks its handle first (null: #KU_ERROR_KUNULL, wrong tag:
 * #KU_ERROR_KUMAGIC), sends its own request records and keeps no state, so
 * calls may be made from several threads on one handle; a combined command
 * (ku_videomode()) is not atomic.  Options files are replaced whole under
 * an advisory lock, so savers in several processes do not lose each
 * other's options, and a saver that dies leaves the old file or the new.
 * @{
 */

/**
 * @brief Sets the current value of an option (request 71, command 1).
 *
 * The value takes effect as the driver decides; nothing is stored for the
 * next open (ku_option_save() does that).
 *
 * @param ku      the handle.
 * @param option  the option code.
 * @param value   its new value.
 * @return #KU_OK; a handle error; the driver's status (such as
 *         #KU_ERROR_VIDEOMODE for a video mode the board cannot run).
 */
KU_API int ku_option_set(ku_handle *ku, int option, int value);

/**
 * @brief Reads the current value of an option (request 71, command 0).
 * @param ku      the handle.
 * @param option  the option code.
 * @param pvalue  receives the driver's answer, whatever the status (0 when
 *                the handle's tag is wrong, unchanged for a null handle);
 *                may be null.
 * @return #KU_OK; a handle error; the driver's status.
 */
KU_API int ku_option_get(ku_handle *ku, int option, int *pvalue);

/**
 * @brief Sets an option when the board's tick reaches `when` (request 101).
 *
 * Returns once the driver has taken the set; it takes effect at that
 * frame, or at once when the tick has passed.
 *
 * @param ku      the handle.
 * @param option  the option code.
 * @param value   its new value.
 * @param when    the board tick (ku_currenttime64(), ku_vsyncwait()).
 * @return #KU_OK; a handle error; the driver's status
 *         (#KU_ERROR_DRIVER_RESOURCES when it holds too many waiting sets).
 */
KU_API int ku_option_setat64(ku_handle *ku, int option, int value, uint64_t when);

/**
 * @brief ku_option_setat64() with a 32-bit tick, widened with its sign
 * (-1 is the tick 0xFFFFFFFFFFFFFFFF).  Parameters and statuses as
 * ku_option_setat64().
 */
KU_API int ku_option_setat(ku_handle *ku, int option, int value, int when);

/**
 * @brief Sets an option; option 68, the video mode, goes through
 * ku_videomode() (so the audio options follow it), every other code
 * through ku_option_set().
 * @return the status of the call it made.
 */
KU_API int ku_option(ku_handle *ku, int code, int value);

/**
 * @brief Reads the value the driver stored for an option (request 71,
 * command 2).  A driver that keeps no stored values
 * (#KU_ERROR_NOTIMPLEMENTED) is replaced by the options files, as
 * ku_option_file_read() with `set` 0 reads them.
 * @param pvalue  receives the value on #KU_OK; else unchanged.  May be null.
 * @return #KU_OK; #KU_ERROR_NODATA when the files hold the option for no
 *         section of this card; #KU_ERROR_FILEREAD when neither file could
 *         be read; the driver's other statuses.
 */
KU_API int ku_option_load(ku_handle *ku, int option, int *pvalue);

/**
 * @brief Stores an option's value in the driver (request 71, command 3), or,
 * when the driver keeps no stored values (#KU_ERROR_NOTIMPLEMENTED), in the
 * options file with ku_option_file_write().
 *
 * The current value is not changed; ku_option_load() reads the stored one.
 *
 * @param ku      the handle.
 * @param option  the option code.
 * @param value   the value to store.
 * @return #KU_OK; a handle error; the driver's status or that of
 *         ku_option_file_write().
 */
KU_API int ku_option_save(ku_handle *ku, int option, int value);

/**
 * @brief Reads a driver trace value (request 71, command 8).
 * @param ku      the handle.
 * @param option  the trace value's code.
 * @param pvalue  as for ku_option_get().
 * @return as ku_option_get().
 */
KU_API int ku_tracevalue_get(ku_handle *ku, int option, int *pvalue);

/**
 * @brief Sets a driver trace value (request 71, command 9).
 * @param ku      the handle.
 * @param option  the trace value's code.
 * @param value   its new value.
 * @return #KU_OK; a handle error; the driver's status.
 */
KU_API int ku_tracevalue_set(ku_handle *ku, int option, int value);

/**
 * @brief Reads one entry of the driver's option menu (request 81).
 * @param menu, submenu, menulabel  the entry: menu, submenu (0-255) and
 *                   label index (0-255).
 * @param plabel     receives the entry's text, cut to labelsize - 1
 *                   characters and NUL-terminated, whatever the status;
 *                   null or labelsize 0: not written.
 * @param pvalue     receives the value of the entry's option; may be null.
 * @param pmask      receives the bits of the value the entry uses; may be
 *                   null.
 * @param spare      not used.
 * @return #KU_OK or the driver's status (#KU_ERROR_NODATA past the last entry).
 */
KU_API int ku_option_menu(ku_handle *ku, int menu, int submenu, int menulabel, char *plabel, int labelsize,
                          int *pvalue, int *pmask, int spare);

/**
 * @brief Reads the options of the handle's card from the system file, then
 * the user file (a later line wins).
 * @param card   not used: the handle's card index selects the section.
 * @param set    non-zero: also sets each option read (all when `code` is
 *               -1, else that one) with ku_option_set(); a failure is
 *               printed as "this_code=%d this_value=%d err=%d" and reading
 *               goes on.
 * @param code   the option whose value to report, or -1 for none.
 * @param value  receives the value of `code` when a file holds it; else
 *               unchanged.  Required when code is 0 or more.
 * @return #KU_OK when a file could be read; #KU_ERROR_FILEREAD when
 *         neither could, or when HOME is not set (or too long for a path
 *         of 255 characters) once the system file was read;
 *         #KU_ERROR_PARAMETER for a missing `value`.
 */
KU_API int ku_option_file_read(ku_handle *ku, int card, int set, int code, int *value);

/**
 * @brief Stores code=value in the section of the handle's card of the
 * user's options file (the system file for the super-user), keeping every
 * other line.
 *
 * The new content is written to a temporary file in the same folder,
 * synced and renamed over the old file under an advisory lock on the
 * file's ".lock" sibling; the file keeps its mode, and a symbolic link is
 * followed to the file it names and kept.
 * @param card   not used: the handle's card index selects the section.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a negative code;
 *         #KU_ERROR_FILEWRITE when HOME is not set (or too long), or the
 *         file cannot be read, written or replaced (it is then unchanged);
 *         #KU_ERROR_MALLOC when its content is too large to hold (file
 *         unchanged).
 */
KU_API int ku_option_file_write(ku_handle *ku, int card, int code, int value);

/** @} */

/**
 * @defgroup videocontrol Video mode and sync (ku_clib)
 *
 * Commands that are options of the driver.  Thread safety as for the
 * options.
 * @{
 */

/**
 * @brief Sets the video mode and its audio format: option 68 to the mode
 * without bits 21-23 and 26, option 63 to the audio channels of bits 21-23
 * (0x200000 6, 0x400000 1, 0x600000 8, 0x800000 2, 0xC00000 4, else 0),
 * option 33 to the sample width (16 when bit 26 is set, else 32).  All
 * three are sent whatever the earlier ones answer.
 * @param ku    the handle.
 * @param mode  a video mode word (ku_support_string2videomode() makes one
 *              from its name).
 * @return #KU_OK; a handle error; the status of the first that failed
 *         (#KU_ERROR_VIDEOMODE for a raster the board cannot run).
 */
KU_API int ku_videomode(ku_handle *ku, int mode);

/**
 * @brief Sets the sync source (option 64).
 * @param ku    the handle.
 * @param sync  a sync mode word (ku_support_string2syncmode()).
 * @return #KU_OK; a handle error; the driver's status.
 */
KU_API int ku_sync(ku_handle *ku, int sync);

/**
 * @brief Sets the sync output (option 66).
 * @param ku       the handle.
 * @param syncout  a sync output word (ku_support_string2syncout()).
 * @return #KU_OK; a handle error; the driver's status.
 */
KU_API int ku_sync_output(ku_handle *ku, int syncout);

/**
 * @brief Pulldown command `cmd` 0, 1 or 2 with `param`: options 212 to 214,
 * or on a board of card type 6 the frame-memory commands 40 to 42.
 * @param ku     the handle.
 * @param cmd    0, 1 or 2.
 * @param param  the command's value, passed to the driver.
 * @return #KU_OK; a handle error; the driver's status; or
 *         #KU_ERROR_PARAMETER for another cmd (nothing sent).
 */
KU_API int ku_pulldown(ku_handle *ku, int cmd, int param);

/** @} */

/**
 * @defgroup names Value names (zorsupport)
 * @{
 */

/**
 * @brief Name of a device type (#KU_QUERY_DEVTYPE), such as "Belmar2" for
 * 28.
 *
 * @param devtype  device type code.
 * @return static text, never null: "Unknown" for 0, "Unknown card" for 30
 *         and every code outside 0 to 33.
 */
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

/**
 * @brief Writes the text of a timecode word, "hh:mm:ss:ff".
 *
 * The separator before the frames is "." when the drop-frame mark is set,
 * and "*" follows when a field mark is set; bits 7, 23 and 30 are ignored.
 * The text has at most 12 characters (13 bytes with its NUL).
 *
 * @param ku        not used; may be null.
 * @param timecode  the timecode word.
 * @param str       receives the text, always NUL-terminated; the caller's.
 * @param len       bytes of @p str: a positive value bounds the text to
 *                  len - 1 characters (cut on the right); 0 or less means
 *                  @p str holds 13 bytes.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p str (nothing written).
 */
KU_API int ku_tc2asc(ku_handle *ku, int timecode, char *str, int len);

/**
 * @brief Reads a timecode text into a timecode word.
 *
 * A text with ':', '.', ';' or '+' fills the groups hours, minutes,
 * seconds and frames from the left, two digits each ("1;2" is
 * 01:02:00:00); other text is read as the decimal number hhmmssff from its
 * first eight characters, sign dropped.  Hours wrap modulo 100; no range
 * is checked and no drop-frame or field mark is set.
 *
 * @param ku   not used; may be null.
 * @param str  the NUL-terminated text; only read.
 * @param ptc  receives the timecode word; may be null (the text is then
 *             only read).
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p str (*@p ptc
 *         unchanged).  A text that is not a timecode is not an error: it
 *         reads as the digits it has.
 */
KU_API int ku_asc2tc(ku_handle *ku, const char *str, int *ptc);

/**
 * @brief Label of the value of a driver option.
 *
 * Knows the colour mode (23), input (31) and output (202) options and
 * options 96, 180, 205, 209, 220 and 226.
 *
 * @param ku      not used; may be null.
 * @param option  the option code.
 * @param value   the option's value.
 * @return a static NUL-terminated text, never null and never to be freed;
 *         "?" for any other option or value.
 */
KU_API const char *ku_option_value2string(ku_handle *ku, int option, int value);

/**
 * @brief Label of a query code or of its answer.
 *
 * For the device type (13) the device type's name, for input (14) and
 * colour mode (48, 182) the option labels of @p value, for monitor events
 * (191) the event's name, and the names of the voltage, temperature and
 * fan queries.
 *
 * @param ku     not used; may be null.
 * @param query  the query code (ku_query()).
 * @param value  the query's answer, where the label depends on it.
 * @return a static NUL-terminated text, never null and never to be freed;
 *         "?" for any other code, and for codes above 200.
 */
KU_API const char *ku_query_value2string(ku_handle *ku, int query, int value);

/**
 * @brief Colour mode of a driver storage format.
 * @param format  the storage format code (0 to 26).
 * @return the colour mode; 2 for any other format.
 */
KU_API int ox_format_to_colormode(int format);

/**
 * @brief Driver storage format of a colour mode.  Not the inverse of
 * ox_format_to_colormode() for every code.
 * @param colormode  the colour mode (0 to 27).
 * @return the storage format; 0 for any other colour mode.
 */
KU_API int ox_colormode_to_format(int colormode);

/**
 * @brief Text of a VTR error code, such as the master state's error word.
 * @param ku    not used; may be null.
 * @param code  the error code.
 * @return the same static text as ku_errorstring() gives for @p code;
 *         never null, never to be freed.
 */
KU_API const char *ku_vtrerror(ku_handle *ku, int code);

/** @} */

/**
 * @defgroup control Video control commands (ku_clib)
 *
 * Commands that drive a board's video path: what the output shows, the
 * playback position and points, the resources of an I/O channel and the
 * board's peripherals.  Each command checks the handle (null:
 * #KU_ERROR_KUNULL, wrong tag: #KU_ERROR_KUMAGIC) before it sends
 * anything, sends its request with ox_driver_call() and returns the
 * driver's status.  No state is kept between calls; each request is
 * serialised on the handle, but a command of two requests (ku_position())
 * is not atomic: another thread's request can fall between them.
 * @{
 */

/** @brief Request codes of the video control records below. */
enum oxlink_control_request {
    OXLINK_REQ_OPMODE = 23,             /**< #oxlink_opmode: what the output shows */
    OXLINK_REQ_MEMORY = 41,             /**< #oxlink_memory: a frame memory command */
    OXLINK_REQ_CHANNEL_RESOURCES = 159, /**< #oxlink_channel_resources */
    OXLINK_REQ_HW_PERIPH = 160          /**< #oxlink_hw_periph: read or write a peripheral */
};

/** @brief Operation modes of #oxlink_opmode. */
enum ku_opmode {
    KU_OPMODE_BLACK = 1,    /**< output stopped, black */
    KU_OPMODE_INPUT = 2,    /**< the input shown on the output */
    KU_OPMODE_LIVE = 5,     /**< live: the input passed through */
    KU_OPMODE_COLORBAR = 11 /**< a colour bar test pattern */
};

/** @brief Commands of #oxlink_memory (what `value` holds). */
enum ku_memory_command {
    KU_MEMORY_INPOINT = 3,    /**< first frame of playback or recording */
    KU_MEMORY_OUTPOINT = 4,   /**< end frame; -1 open-ended where allowed */
    KU_MEMORY_RECORD_AT = 11, /**< start recording at this 64-bit tick (`value`, `value_high`); 0 at once */
    KU_MEMORY_PLAY_AT = 12,   /**< start playing at this 64-bit tick; 0 at once */
    KU_MEMORY_SPEED = 14,     /**< speed in 16.16 fixed point: 0x10000 is normal speed */
    KU_MEMORY_GOTO = 13,      /**< go to this frame (`flags`: the caller's) */
    KU_MEMORY_REPEAT = 17,    /**< repeat mode */
    KU_MEMORY_PRESET = 39,    /**< preset word */
    KU_MEMORY_PULLDOWN0 = 40, /**< pulldown settings 0 to 2, on card type 6 */
    KU_MEMORY_PULLDOWN1 = 41,
    KU_MEMORY_PULLDOWN2 = 42
};

/** @brief Operation mode (code 23). */
typedef struct oxlink_opmode {
    oxlink_base base;
    uint32_t when_low;  /**< 0: at once */
    uint32_t opmode;    /**< in: enum #ku_opmode */
    uint32_t flags;     /**< 0 */
    uint32_t xscale;    /**< 0 */
    uint32_t yscale;    /**< 0 */
    uint32_t when_high; /**< 0 */
    uint32_t pad[2];    /**< 0 */
} oxlink_opmode;

/** @brief Frame memory command (code 41). */
typedef struct oxlink_memory {
    oxlink_base base;
    uint32_t command;    /**< in: enum #ku_memory_command */
    uint32_t value;      /**< in: the command's value, low half */
    uint32_t flags;      /**< in: the command's flags */
    uint32_t value_high; /**< in: the command's value, high half */
    uint32_t format;     /**< 0 */
} oxlink_memory;

/** @brief Resources of an I/O channel (code 159). */
typedef struct oxlink_channel_resources {
    oxlink_base base;
    uint32_t command;   /**< in: 0 read, 1 set */
    uint32_t iochannel; /**< in: the channel */
    uint32_t category;  /**< 0 */
    uint32_t resources; /**< in for a set, out for a read */
    uint32_t spare[12]; /**< 0 */
} oxlink_channel_resources;

/** @brief Largest peripheral transfer of #oxlink_hw_periph, in bytes. */
#define KU_PERIPH_MAXSIZE 32768

/** @brief Peripheral access (code 160). */
typedef struct oxlink_hw_periph {
    oxlink_base base;
    uint32_t version;                  /**< 1 */
    uint32_t command;                  /**< in: 0 read, 1 write */
    uint32_t subcommand;               /**< in: which peripheral */
    uint32_t size;                     /**< in: bytes asked; out: bytes the driver moved */
    uint8_t buffer[KU_PERIPH_MAXSIZE]; /**< in for a write, out for a read */
} oxlink_hw_periph;

/**
 * @brief Resources of an I/O channel, as ku_channel_resources() takes and
 * gives them.  Version 1 holds four {valid, resources} pairs; only `sdi`
 * is used by this library.
 */
typedef union ku_channel_resourceinfo {
    struct {
        struct {
            int32_t valid;     /**< 1 when `resources` holds a value */
            int32_t resources; /**< the channel's resource word */
        } sdi, audio, aux, auxvideo;
    } v1;
} ku_channel_resourceinfo;

/**
 * @brief Stops the output: it shows black (operation mode
 * #KU_OPMODE_BLACK, request #OXLINK_REQ_OPMODE).
 * @param ku  the handle.
 * @return #KU_OK, a handle error or the driver's status.
 */
KU_API int ku_stop(ku_handle *ku);

/**
 * @brief Switches the output to black; the same request as ku_stop().
 * @param ku  the handle.
 * @return as ku_stop().
 */
KU_API int ku_black(ku_handle *ku);

/**
 * @brief Shows a colour bar on the output (#KU_OPMODE_COLORBAR).
 * @param ku  the handle.
 * @return as ku_stop().
 */
KU_API int ku_colorbar(ku_handle *ku);

/**
 * @brief Switches the output to live, the input passed through
 * (#KU_OPMODE_LIVE).
 * @param ku  the handle.
 * @return as ku_stop().
 */
KU_API int ku_live(ku_handle *ku);

/**
 * @brief Shows the input on the output.
 * @param ku         the handle.
 * @param showinput  its low 8 bits choose: 0 or 1 live (#KU_OPMODE_LIVE),
 *                   2 the input (#KU_OPMODE_INPUT); the other bits are
 *                   ignored.
 * @param spare      not used.
 * @return as ku_stop(); #KU_ERROR_PARAMETER for any other choice, with
 *         nothing sent.
 */
KU_API int ku_showinput(ku_handle *ku, int showinput, int spare);

/**
 * @brief Sets the preset word (memory command #KU_MEMORY_PRESET, request
 * #OXLINK_REQ_MEMORY).
 * @param ku      the handle.
 * @param preset  the preset word.
 * @return #KU_OK, a handle error or the driver's status.
 */
KU_API int ku_preset(ku_handle *ku, int preset);

/**
 * @brief Sets the in point, the first frame played or recorded
 * (#KU_MEMORY_INPOINT).
 * @param ku     the handle.
 * @param frame  a frame of the frame memory, from 0.
 * @return as ku_preset(); the driver refuses a frame past the memory
 *         (#KU_ERROR_PARAMETER).
 */
KU_API int ku_inpoint(ku_handle *ku, int frame);

/**
 * @brief Sets the out point, the end frame (#KU_MEMORY_OUTPOINT).
 * @param ku     the handle.
 * @param frame  the end frame; -1 for the end of the frame memory.
 * @return as ku_preset(); the driver refuses a frame past the memory
 *         (#KU_ERROR_PARAMETER).
 */
KU_API int ku_outpoint(ku_handle *ku, int frame);

/**
 * @brief Goes to a frame of the frame memory (#KU_MEMORY_GOTO, flags 0);
 * a play or record run goes on from there.
 * @param ku     the handle.
 * @param frame  the frame, from 0.
 * @return as ku_preset(); the driver refuses a frame past the memory
 *         (#KU_ERROR_PARAMETER).
 */
KU_API int ku_goto(ku_handle *ku, int frame);

/**
 * @brief Goes to a frame and sets the repeat mode: memory command
 * #KU_MEMORY_GOTO with @p frame and @p flags, then, only when that
 * succeeded, #KU_MEMORY_REPEAT with @p repeat.
 * @param ku      the handle.
 * @param frame   the frame.
 * @param field   not used.
 * @param repeat  the repeat mode.
 * @param flags   flags of the go-to command.
 * @return the first failure, else the status of the repeat command.
 */
KU_API int ku_position(ku_handle *ku, int frame, int field, int repeat, int flags);

/**
 * @brief Reads and sets the resources of an I/O channel
 * (#OXLINK_REQ_CHANNEL_RESOURCES).
 *
 * When @p pin is given and its v1.sdi.valid is not 0, its
 * v1.sdi.resources are set first.  When @p pout is given, it is cleared
 * and the channel's resources are read into v1.sdi (valid 1 on success).
 *
 * @param ku         the handle.
 * @param version    layout of the records: 1.
 * @param iochannel  the channel; below 0 for the channel the handle was
 *                   opened on (channel 0 when it names none).
 * @param pin        resources to set, or null.
 * @param pout       receives the resources, or null.
 * @return #KU_OK; #KU_ERROR_VERSION for any @p version but 1 (checked
 *         before the handle); a handle error; the driver's status of the
 *         first request that failed.
 */
KU_API int ku_channel_resources(ku_handle *ku, int version, int iochannel, const ku_channel_resourceinfo *pin,
                                ku_channel_resourceinfo *pout);

/**
 * @brief Reads bytes from a board peripheral (#OXLINK_REQ_HW_PERIPH,
 * command 0).
 *
 * A status other than #KU_OK is sent as a trace line
 * "ku_hw_periph_get(ku) = <error text>" when the handle has any trace
 * flag; #KU_OK only with trace flag 2.
 *
 * @param ku      the handle.
 * @param cmd     the peripheral (the driver's subcommand).
 * @param data    receives *@p p_size bytes; untouched on any failure.
 * @param p_size  bytes to read, 1 to #KU_PERIPH_MAXSIZE.
 * @return #KU_OK; #KU_ERROR_KUNULL; #KU_ERROR_PARAMETER for a null
 *         @p data or @p p_size or a size out of range (nothing sent);
 *         #KU_ERROR_KUMAGIC; the driver's status;
 *         #KU_ERROR_DRIVER_MISMATCH when the driver answered with another
 *         size than asked.
 */
KU_API int ku_periph_get(ku_handle *ku, int cmd, void *data, int *p_size);

/**
 * @brief Writes bytes to a board peripheral (#OXLINK_REQ_HW_PERIPH,
 * command 1).  Trace line "ku_hw_periph_set(ku) = <error text>", as for
 * ku_periph_get().
 *
 * @param ku    the handle.
 * @param cmd   the peripheral (the driver's subcommand).
 * @param data  the @p size bytes to write.
 * @param size  1 to #KU_PERIPH_MAXSIZE.
 * @return as ku_periph_get().
 */
KU_API int ku_periph_set(ku_handle *ku, int cmd, const void *data, int size);

/**
 * @brief Peripheral control; not implemented.
 * @return #KU_ERROR_KUNULL for a null handle, else
 *         #KU_ERROR_NOTIMPLEMENTED.  Nothing is sent or written.
 */
KU_API int ku_periph_ctrl(ku_handle *ku, int cmd, void *data, int size);

/**
 * @brief Matrix filters of input and output; not implemented.
 * @return #KU_ERROR_NOTIMPLEMENTED, whatever the arguments (a null handle
 *         too).  Nothing is checked, sent or written.
 */
KU_API int ku_matrixfilter(ku_handle *ku, int inputfilter, int *pinputfilter, int inputdivisor,
                           int outputfilter, int *poutputfilter, int outputdivisor);

/** @} */

/**
 * @defgroup capture Capture (ku_mem)
 *
 * A capture grabs the frame at the board's input into a host buffer: the
 * picture (4:2:2, a 4-byte group of Cb Y0 Cr Y1 for two pixels, or B G0 R
 * G1 when the board delivers RGB), then an audio area.  The synchronous
 * form can convert the picture's colour matrix to the one the application
 * asked the board for and silence audio channels.
 * @{
 */

/** @name Colour matrix types (matrixtype, iomatrixtype)
 * @{ */
#define KU_MATRIX_RGB_FULL 1    /**< RGB, 0..255 */
#define KU_MATRIX_RGB_VIDEO 2   /**< RGB, 16..235 */
#define KU_MATRIX_BT601_FULL 3  /**< BT.601 YCbCr, full range */
#define KU_MATRIX_BT601_VIDEO 4 /**< BT.601 YCbCr, video range (Y 16..235, C 16..240) */
#define KU_MATRIX_BT709_FULL 5  /**< BT.709 YCbCr, full range */
#define KU_MATRIX_BT709_VIDEO 6 /**< BT.709 YCbCr, video range */
/** @} */

/** @name Capture flags
 * @{ */
#define KU_CAPTURE_FLAG_WAITFORNEXT 0x2 /**< wait for the next frame first (synchronous form) */
#define KU_CAPTURE_FLAG_NOCONVERT 0x8   /**< leave the picture as the board delivered it */
#define KU_CAPTURE_FLAG_AUDIOMUTE 0x10  /**< ku_captureex(): silence the channels of audiomute */
#define KU_CAPTURE_FLAG_OUTPUT 0x20     /**< the picture at the board's output instead of its input */
/** @} */

/** Audio format of 16 channels of 32-bit samples. */
#define KU_AUDIOFORMAT_16X32 0x660

/** @brief A capture (code 95); see ku_capture() and ku_captureex(). */
typedef struct oxlink_capture {
    oxlink_base base;
    uint64_t addr;            /**< in: the host buffer */
    uint32_t size;            /**< in: its size in bytes */
    uint32_t flags;           /**< in: the caller's flags */
    uint32_t offset_low;      /**< out: board offset of the frame, low word */
    uint32_t tick_low;        /**< out: tick of the frame, low word */
    uint32_t clock_high;      /**< out: board clock of the frame, high word */
    uint32_t clock_low;       /**< out: board clock, low word */
    uint32_t xsize;           /**< out: pixels per line */
    uint32_t ysize;           /**< out: lines */
    uint32_t storagemode;     /**< out: storage of the picture */
    uint32_t xoffset;         /**< out */
    uint32_t yoffset;         /**< out */
    uint32_t dataoffset;      /**< out */
    uint32_t lineoffset;      /**< in (ku_capture()) and out: bytes per line */
    uint32_t cookie_low;      /**< out */
    uint32_t matrixtype;      /**< out: colour matrix type of the picture delivered */
    uint32_t iomatrixtype;    /**< out: colour matrix type the application wants */
    uint32_t timecode;        /**< out: timecode word of the frame */
    uint32_t framenumber;     /**< out: the frame's number */
    uint32_t buffertype;      /**< out */
    uint32_t ltc;             /**< out: LTC of the frame */
    uint32_t vitc;            /**< out: VITC */
    uint32_t vtrslave;        /**< out */
    uint32_t vtrmaster;       /**< out */
    uint32_t dltc;            /**< out: digital LTC */
    uint32_t dvitc;           /**< out: digital VITC */
    uint32_t eyemode;         /**< out */
    uint32_t audioformat;     /**< out: #KU_AUDIOFORMAT_16X32 or another format */
    uint32_t audiooffset;     /**< out: where the audio area starts in the buffer */
    uint32_t audiosize;       /**< out: its bytes */
    uint32_t usercookie_high; /**< out */
    uint32_t usercookie_low;  /**< out */
    uint32_t audiomute;       /**< out: channels to silence, bit k for channel k */
    uint32_t proxyid_low;     /**< out */
    uint32_t proxyid_high;    /**< out */
    uint32_t offset_high;     /**< out: board offset, high word */
    uint32_t cookie_high;     /**< out */
    uint32_t tick_high;       /**< out: tick, high word */
    uint32_t pad[4];          /**< 0 */
} oxlink_capture;

/** @brief Waits for the next frame before a capture (code 146). */
typedef struct oxlink_capture_wait {
    oxlink_base base;
    uint32_t pad[16]; /**< 0 */
} oxlink_capture_wait;

/** @brief Capture geometry (code 105); see ku_capture_status(). */
typedef struct oxlink_captureinfo {
    oxlink_base base;
    uint32_t version;       /**< out: the ku_capture_info fields of the same names */
    uint32_t storagemode;   /**< out */
    uint32_t maxbuffersize; /**< out */
    uint32_t maxxsize;      /**< out */
    uint32_t maxysize;      /**< out */
    uint32_t xsize;         /**< out */
    uint32_t ysize;         /**< out */
    uint32_t lineoffset;    /**< out */
    uint32_t pad[7];        /**< 0 */
} oxlink_captureinfo;

/** @brief What a capture delivered, filled by ku_captureex(). */
typedef struct ku_capturebuffer {
    int32_t cookie;         /**< the driver's cookie, low word */
    int32_t tick;           /**< tick of the frame, low word */
    int32_t clockhigh;      /**< board clock of the frame, high word */
    int32_t clocklow;       /**< board clock, low word */
    int32_t xsize;          /**< pixels per line */
    int32_t ysize;          /**< lines */
    int32_t lineoffset;     /**< bytes per line */
    int32_t storagemode;    /**< storage of the picture */
    int32_t matrixtype;     /**< colour matrix type of the picture in the buffer */
    int32_t buffertype;     /**< version 2 and up */
    int32_t timecode;       /**< version 2 and up: timecode word of the frame */
    int32_t framenumber;    /**< version 2 and up */
    int32_t ltc;            /**< version 2 and up */
    int32_t vitc;           /**< version 2 and up */
    int32_t vtrslave;       /**< version 2 and up */
    int32_t vtrmaster;      /**< version 2 and up */
    int32_t dltc;           /**< version 2 and up */
    int32_t dvitc;          /**< version 2 and up */
    int32_t eyemode;        /**< version 3 and up */
    int32_t audioformat;    /**< version 4 and up */
    int32_t audiooffset;    /**< version 4 and up: where the audio area starts */
    int32_t audiosize;      /**< version 4 and up: its bytes */
    int32_t usercookiehigh; /**< version 5 and up */
    int32_t usercookielow;  /**< version 5 and up */
    int32_t proxyid;        /**< version 6 and up */
    int32_t proxyid_high;   /**< version 7 and up */
    int32_t cookie_high;    /**< version 7 and up */
    int32_t tick_high;      /**< version 7 and up: tick, high word */
    int32_t pad[4];         /**< not written */
} ku_capturebuffer;

/** @brief Capture geometry, filled by ku_capture_status(). */
typedef struct ku_capture_info {
    int32_t version;       /**< 1 */
    int32_t storagemode;   /**< storage of a captured picture */
    int32_t maxbuffersize; /**< bytes a capture buffer needs at most */
    int32_t maxxsize;      /**< largest picture the board captures, width */
    int32_t maxysize;      /**< its height */
    int32_t xsize;         /**< width of a capture now */
    int32_t ysize;         /**< its height */
    int32_t lineoffset;    /**< bytes per line */
    int32_t pad[7];        /**< not written */
} ku_capture_info;

/**
 * @brief Captures the frame at the board's input into @p buffer.
 *
 * Without @p poverlapped the call waits for the frame: it takes the
 * handle's capture lock (so captures on one handle run one at a time,
 * beside transfers and other requests of other threads), and afterwards
 * converts the picture to the board's iomatrixtype unless
 * #KU_CAPTURE_FLAG_NOCONVERT is set, the types are equal or the storage
 * mode says the picture is no 8-bit 4:2:2.  With @p poverlapped the
 * request is only posted; finish it with ku_memory_dma_ready() and read it
 * with ku_capture_ready(); no conversion is done then.
 *
 * @param ku           the handle.
 * @param buffer       receives the picture and audio; null asks for the
 *                     geometry alone.
 * @param buffersize   bytes of @p buffer.
 * @param lineoffset   bytes per line the caller asks for; the board may
 *                     keep its own (read it back with ku_captureex()).
 * @param pxsize, pysize  receive the picture size; may be null.
 * @param ptick        receives the frame's tick, low word; may be null.
 * @param pclockhigh, pclocklow  receive the board clock of the frame; may be null.
 * @param flags        #KU_CAPTURE_FLAG_WAITFORNEXT, #KU_CAPTURE_FLAG_NOCONVERT.
 * @param poverlapped  caller-owned state of an asynchronous capture, or null.
 * @return #KU_OK; #KU_ACTIVE while an asynchronous capture runs; the
 *         driver's status (#KU_ERROR_BUFFERSIZE for a buffer smaller than
 *         the picture) or #KU_ERROR_IOCTL_FAILED.  Thread-safe.
 */
KU_API int ku_capture(ku_handle *ku, char *buffer, int buffersize, int lineoffset, int *pxsize, int *pysize,
                      int *ptick, uint32_t *pclockhigh, uint32_t *pclocklow, int flags,
                      ku_overlapped *poverlapped);

/**
 * @brief Captures like ku_capture() and describes the capture in a
 * ku_capturebuffer.
 *
 * The synchronous form also honours #KU_CAPTURE_FLAG_AUDIOMUTE: for audio
 * of format #KU_AUDIOFORMAT_16X32 lying wholly inside @p buffer, sample k
 * of every 16-sample frame is zeroed for each bit k of the audiomute
 * word the driver reports.
 *
 * @param ku           the handle.
 * @param buffer       as for ku_capture().
 * @param buffersize   bytes of @p buffer.
 * @param pcapture     receives what was captured, as far as @p version
 *                     reaches (see the fields); may be null.  Its
 *                     matrixtype is the type of the picture after any
 *                     conversion.
 * @param version      0 to 7: which fields of @p pcapture are written.
 * @param flags        as for ku_capture(), and #KU_CAPTURE_FLAG_AUDIOMUTE.
 * @param poverlapped  as for ku_capture().
 * @return as ku_capture(); #KU_ERROR_32BITOVERFLOW when @p version is 6 or
 *         less and a high word it cannot carry is not zero (the fields are
 *         written still, nothing is converted or muted).
 */
KU_API int ku_captureex(ku_handle *ku, char *buffer, int buffersize, ku_capturebuffer *pcapture, int version,
                        int flags, ku_overlapped *poverlapped);

/**
 * @brief Reads the results of a finished asynchronous capture.
 *
 * Does not wait: call it after ku_memory_dma_ready().
 *
 * @param ku           the handle.
 * @param poverlapped  the capture's state.
 * @param pxsize, pysize  receive the picture size; may be null.
 * @param ptick        receives the frame's tick; may be null.
 * @param pclock       receives the board clock of the frame; may be null.
 * @return #KU_OK; #KU_ERROR_PARAMETER when @p poverlapped is null or holds
 *         no capture.
 */
KU_API int ku_capture_ready64(ku_handle *ku, ku_overlapped *poverlapped, int *pxsize, int *pysize,
                              uint64_t *ptick, uint64_t *pclock);

/**
 * @brief ku_capture_ready64() with a 32-bit tick and the clock in two words.
 *
 * @param pclockhigh, pclocklow  receive the clock only when both are given.
 * @return as ku_capture_ready64(); #KU_ERROR_32BITOVERFLOW for a tick of
 *         2^32 or more (its low word is stored still).
 */
KU_API int ku_capture_ready(ku_handle *ku, ku_overlapped *poverlapped, int *pxsize, int *pysize, int *ptick,
                            uint32_t *pclockhigh, uint32_t *pclocklow);

/**
 * @brief Reads the capture geometry (code 105).
 *
 * @param ku     the handle.
 * @param pinfo  receives version to lineoffset; when the request fails,
 *               the 720 x 576 defaults (version 1, storagemode 0x40000000,
 *               maxbuffersize 829440, lineoffset 1440).
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p pinfo (nothing sent);
 *         the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_capture_status(ku_handle *ku, ku_capture_info *pinfo);

/** @} */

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
KU_STATIC_ASSERT(sizeof(oxlink_option_at) == 100, "oxlink_option_at");
KU_STATIC_ASSERT(offsetof(oxlink_option_at, when_low) == 28, "oxlink_option_at.when_low");
KU_STATIC_ASSERT(offsetof(oxlink_option_at, pad) == 36, "oxlink_option_at.pad");
KU_STATIC_ASSERT(sizeof(oxlink_menu) == 108, "oxlink_menu");
KU_STATIC_ASSERT(offsetof(oxlink_menu, label) == 20, "oxlink_menu.label");
KU_STATIC_ASSERT(offsetof(oxlink_menu, value) == 84, "oxlink_menu.value");
KU_STATIC_ASSERT(offsetof(oxlink_menu, mask) == 88, "oxlink_menu.mask");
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
KU_STATIC_ASSERT(sizeof(oxlink_video) == 160, "oxlink_video");
KU_STATIC_ASSERT(offsetof(oxlink_video, mode) == 20, "oxlink_video.mode");
KU_STATIC_ASSERT(offsetof(oxlink_video, xsize) == 44, "oxlink_video.xsize");
KU_STATIC_ASSERT(offsetof(oxlink_video, fps) == 72, "oxlink_video.fps");
KU_STATIC_ASSERT(offsetof(oxlink_video, iomode) == 92, "oxlink_video.iomode");
KU_STATIC_ASSERT(offsetof(oxlink_video, dropframe) == 96, "oxlink_video.dropframe");
KU_STATIC_ASSERT(offsetof(oxlink_video, pulldownfps) == 156, "oxlink_video.pulldownfps");
KU_STATIC_ASSERT(sizeof(oxlink_masterinfo) == 204, "oxlink_masterinfo");
KU_STATIC_ASSERT(offsetof(oxlink_masterinfo, vtr_info) == 72, "oxlink_masterinfo.vtr_info");
KU_STATIC_ASSERT(offsetof(oxlink_masterinfo, vtr_tctype) == 100, "oxlink_masterinfo.vtr_tctype");
KU_STATIC_ASSERT(offsetof(oxlink_masterinfo, vtr_infobits) == 112, "oxlink_masterinfo.vtr_infobits");
KU_STATIC_ASSERT(offsetof(oxlink_masterinfo, vtr_edittick_high) == 128,
                 "oxlink_masterinfo.vtr_edittick_high");
KU_STATIC_ASSERT(offsetof(oxlink_masterinfo, pad) == 140, "oxlink_masterinfo.pad");
KU_STATIC_ASSERT(sizeof(oxlink_memoryinfo) == 164, "oxlink_memoryinfo");
KU_STATIC_ASSERT(offsetof(oxlink_memoryinfo, framesize) == 52, "oxlink_memoryinfo.framesize");
KU_STATIC_ASSERT(offsetof(oxlink_memoryinfo, format) == 60, "oxlink_memoryinfo.format");
KU_STATIC_ASSERT(offsetof(oxlink_memoryinfo, fps) == 88, "oxlink_memoryinfo.fps");
KU_STATIC_ASSERT(offsetof(oxlink_memoryinfo, achannels) == 152, "oxlink_memoryinfo.achannels");
KU_STATIC_ASSERT(offsetof(oxlink_memoryinfo, memorysize_high) == 160, "oxlink_memoryinfo.memorysize_high");
KU_STATIC_ASSERT(sizeof(oxlink_version) == 88, "oxlink_version");
KU_STATIC_ASSERT(offsetof(oxlink_version, devmode) == 76, "oxlink_version.devmode");
KU_STATIC_ASSERT(offsetof(oxlink_version, version_fix) == 84, "oxlink_version.version_fix");
KU_STATIC_ASSERT(sizeof(oxlink_hwverify) == 68, "oxlink_hwverify");
KU_STATIC_ASSERT(offsetof(oxlink_hwverify, divisor) == 32, "oxlink_hwverify.divisor");
KU_STATIC_ASSERT(sizeof(RM_HEAD) == 332, "RM_HEAD");
KU_STATIC_ASSERT(offsetof(RM_HEAD, name) == 12, "RM_HEAD.name");
KU_STATIC_ASSERT(offsetof(RM_HEAD, lines) == 60, "RM_HEAD.lines");
KU_STATIC_ASSERT(offsetof(RM_HEAD, vlen) == 108, "RM_HEAD.vlen");
KU_STATIC_ASSERT(offsetof(RM_HEAD, dvihsoffset) == 172, "RM_HEAD.dvihsoffset");
KU_STATIC_ASSERT(offsetof(RM_HEAD, vmod) == 252, "RM_HEAD.vmod");
KU_STATIC_ASSERT(offsetof(RM_HEAD, sof) == 268, "RM_HEAD.sof");
KU_STATIC_ASSERT(offsetof(RM_HEAD, disable) == 300, "RM_HEAD.disable");
KU_STATIC_ASSERT(offsetof(RM_HEAD, unused) == 324, "RM_HEAD.unused");
KU_STATIC_ASSERT(sizeof(oxlink_rasterinfo) == 388, "oxlink_rasterinfo");
KU_STATIC_ASSERT(offsetof(oxlink_rasterinfo, nrasters) == 20, "oxlink_rasterinfo.nrasters");
KU_STATIC_ASSERT(offsetof(oxlink_rasterinfo, rmhead) == 56, "oxlink_rasterinfo.rmhead");
KU_STATIC_ASSERT(sizeof(oxlink_monitorinfo) == 304, "oxlink_monitorinfo");
KU_STATIC_ASSERT(offsetof(oxlink_monitorinfo, buffer) == 48, "oxlink_monitorinfo.buffer");
KU_STATIC_ASSERT(sizeof(oxlink_timecode_section) == 264, "oxlink_timecode_section");
KU_STATIC_ASSERT(offsetof(oxlink_timecode_section, vtr_tc) == 68, "oxlink_timecode_section.vtr_tc");
KU_STATIC_ASSERT(offsetof(oxlink_timecode_section, dltc_tc) == 80, "oxlink_timecode_section.dltc_tc");
KU_STATIC_ASSERT(offsetof(oxlink_timecode_section, tick_high) == 136, "oxlink_timecode_section.tick_high");
KU_STATIC_ASSERT(sizeof(oxlink_timecode_feedback) == 544, "oxlink_timecode_feedback");
KU_STATIC_ASSERT(offsetof(oxlink_timecode_feedback, output) == 16, "oxlink_timecode_feedback.output");
KU_STATIC_ASSERT(offsetof(oxlink_timecode_feedback, input) == 280, "oxlink_timecode_feedback.input");
KU_STATIC_ASSERT(sizeof(oxlink_realtimeclock) == 80, "oxlink_realtimeclock");
KU_STATIC_ASSERT(offsetof(oxlink_realtimeclock, flags) == 20, "oxlink_realtimeclock.flags");
KU_STATIC_ASSERT(offsetof(oxlink_realtimeclock, year) == 48, "oxlink_realtimeclock.year");
KU_STATIC_ASSERT(offsetof(oxlink_realtimeclock, microseconds) == 76, "oxlink_realtimeclock.microseconds");
KU_STATIC_ASSERT(sizeof(ku_info) == 256, "ku_info");
KU_STATIC_ASSERT(offsetof(ku_info, master) == 32, "ku_info.master");
KU_STATIC_ASSERT(offsetof(ku_info, master.infobits) == 112, "ku_info.master.infobits");
KU_STATIC_ASSERT(offsetof(ku_info, setup) == 128, "ku_info.setup");
KU_STATIC_ASSERT(offsetof(ku_info, setup.storagexsize) == 180, "ku_info.setup.storagexsize");
KU_STATIC_ASSERT(offsetof(ku_info, video) == 192, "ku_info.video");
KU_STATIC_ASSERT(offsetof(ku_info, video.positiontc) == 248, "ku_info.video.positiontc");
KU_STATIC_ASSERT(sizeof(ku_hwverify_rec) == 36, "ku_hwverify_rec");
KU_STATIC_ASSERT(sizeof(ku_timecode_info) == sizeof(oxlink_timecode_section), "ku_timecode_info");
KU_STATIC_ASSERT(offsetof(ku_timecode_info, tick_high) == 136, "ku_timecode_info.tick_high");
KU_STATIC_ASSERT(sizeof(ku_clock_info) == 64, "ku_clock_info");
KU_STATIC_ASSERT(sizeof(ku_version) == 144, "ku_version");
KU_STATIC_ASSERT(offsetof(ku_version, devicecount) == 20, "ku_version.devicecount");
KU_STATIC_ASSERT(offsetof(ku_version, comment) == 28, "ku_version.comment");
KU_STATIC_ASSERT(offsetof(ku_version, module) == 92, "ku_version.module");

KU_STATIC_ASSERT(sizeof(oxlink_opmode) == 48, "oxlink_opmode");
KU_STATIC_ASSERT(offsetof(oxlink_opmode, opmode) == 20, "oxlink_opmode.opmode");
KU_STATIC_ASSERT(offsetof(oxlink_opmode, when_high) == 36, "oxlink_opmode.when_high");
KU_STATIC_ASSERT(sizeof(oxlink_memory) == 36, "oxlink_memory");
KU_STATIC_ASSERT(offsetof(oxlink_memory, value) == 20, "oxlink_memory.value");
KU_STATIC_ASSERT(offsetof(oxlink_memory, format) == 32, "oxlink_memory.format");
KU_STATIC_ASSERT(sizeof(oxlink_channel_resources) == 80, "oxlink_channel_resources");
KU_STATIC_ASSERT(offsetof(oxlink_channel_resources, resources) == 28, "oxlink_channel_resources.resources");
KU_STATIC_ASSERT(sizeof(oxlink_hw_periph) == 32800, "oxlink_hw_periph");
KU_STATIC_ASSERT(offsetof(oxlink_hw_periph, size) == 28, "oxlink_hw_periph.size");
KU_STATIC_ASSERT(offsetof(oxlink_hw_periph, buffer) == 32, "oxlink_hw_periph.buffer");
KU_STATIC_ASSERT(sizeof(ku_channel_resourceinfo) == 32, "ku_channel_resourceinfo");
/* ------------------------------------------------------------------ */
/* Jacks and security module                                            */
/* ------------------------------------------------------------------ */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup jacks Jack services (ku_clib)
 *
 * A board's connectors and streams are addressed as jacks, numbered by the
 * driver and also known by name.  The library keeps no jack state: every
 * call is one request to the driver.  The meaning of jack numbers, option
 * and query codes, matrix ids and types and storage modes is the driver's.
 * Thread safety: like every request, these calls may be made from several
 * threads on one handle.
 * @{
 */

/** @brief Request codes of the jack and security records. */
enum oxlink_request_jack {
    OXLINK_REQ_JACK = 102,            /**< #oxlink_jack: names, options, queries, status */
    OXLINK_REQ_JACKMEMORY = 106,      /**< #oxlink_jackmemory: frame-memory share of every jack */
    OXLINK_REQ_KDMKEY_LOAD = 122,     /**< #oxlink_kdmkey_load: hand a content key to the board */
    OXLINK_REQ_KDMKEY_READBACK = 124, /**< #oxlink_kdmkey_readback: the board's record of the key */
    OXLINK_REQ_PUBLICKEY = 129,       /**< #oxlink_publickey: the board's public key */
    OXLINK_REQ_RANDOM = 130,          /**< #oxlink_random: random bytes */
    OXLINK_REQ_JACK_MATRIX = 153      /**< #oxlink_jack_matrix: colour matrix of a jack */
};

/** @brief Commands of oxlink_jack.command. */
enum oxlink_jack_command {
    OXLINK_JACK_NAME = 0,       /**< in: jack; out: string */
    OXLINK_JACK_FIND = 1,       /**< in: string; out: value = the jack's number */
    OXLINK_JACK_OPTION_SET = 2, /**< in: jack, option, value */
    OXLINK_JACK_OPTION_GET = 3, /**< in: jack, option; out: value */
    OXLINK_JACK_QUERY = 4,      /**< in: jack, option = query code, param; out: value */
    OXLINK_JACK_STATUS = 7      /**< in: jack; out: channel, card2host */
};

/** @brief Jack request (code 102), 92 bytes. */
typedef struct oxlink_jack {
    oxlink_base base;
    uint32_t command;   /**< an #oxlink_jack_command */
    uint32_t jack;      /**< jack number */
    uint32_t option;    /**< option or query code */
    uint32_t param;     /**< parameter of a query */
    uint32_t pad[4];    /**< 0 */
    uint32_t value;     /**< option value in or out, query answer, found jack */
    char string[32];    /**< jack name; the driver's may lack a terminator */
    uint32_t card2host; /**< out: direction, 1 when the jack carries video to the host */
    uint32_t channel;   /**< out: channel word of the jack */
} oxlink_jack;

/** @brief Commands of oxlink_jack_matrix.command. */
enum oxlink_jack_matrix_command {
    OXLINK_JACK_MATRIX_SET = 1,       /**< set the full matrix */
    OXLINK_JACK_MATRIX_SET_TYPES = 2, /**< set the matrix types */
    OXLINK_JACK_MATRIX_GET = 3        /**< read both */
};

/** @brief Colour matrix of a jack (code 153), 236 bytes. */
typedef struct oxlink_jack_matrix {
    oxlink_base base;
    uint32_t command;           /**< an #oxlink_jack_matrix_command */
    uint32_t jack;              /**< jack number */
    uint32_t matrixid;          /**< the driver's matrix id */
    uint32_t matrixtype_source; /**< matrix type of the source side */
    uint32_t matrixtype_dest;   /**< matrix type of the destination side */
    int32_t matrix[18];         /**< 10 matrix, 4 input and 4 output offsets; 16.16 fixed point */
    uint32_t flags;             /**< the driver's */
    uint32_t pad[31];           /**< 0 */
} oxlink_jack_matrix;

/** @brief Maximum number of jacks in one memory setup request. */
#define KU_JACK_MEMORY_MAX 16

/** @brief One jack's share of frame memory in #oxlink_jackmemory (96 bytes). */
typedef struct oxlink_jackmemory_entry {
    uint32_t usage_bytes;         /**< bytes asked for; 0: by percent */
    uint32_t usage_percent;       /**< share asked for */
    uint32_t limit_override;      /**< non-zero: the limits below set the frame */
    uint32_t limit_storagemode;   /**< the driver's storage mode */
    uint32_t limit_xsize;         /**< pixels per line */
    uint32_t limit_ysize;         /**< lines */
    uint32_t limit_audiochannels; /**< audio channels */
    uint32_t limit_audiofreq;     /**< audio sample rate, Hz */
    uint32_t limit_audiobits;     /**< bits per audio sample */
    uint32_t info_frames;         /**< out: frames the share holds */
    uint32_t info_videosize;      /**< out: bytes of one frame's video */
    uint32_t info_audiosize;      /**< out: bytes of one frame's audio */
    uint32_t info_fieldcount;     /**< out: fields per frame */
    uint32_t pad[11];             /**< 0 */
} oxlink_jackmemory_entry;

/** @brief Frame-memory share of every jack (code 106), 1600 bytes. */
typedef struct oxlink_jackmemory {
    oxlink_base base;
    uint32_t bquery;                                  /**< 0 set, non-zero read */
    uint32_t njacks;                                  /**< in: entries sent; out: the board's jacks */
    uint32_t pad[10];                                 /**< 0 */
    oxlink_jackmemory_entry jack[KU_JACK_MEMORY_MAX]; /**< one entry per jack */
} oxlink_jackmemory;

/** @brief Channel and direction of a jack, filled by ku_jack_status(). */
typedef struct ku_jack_info {
    int32_t size;      /**< set to 272 */
    int32_t version;   /**< set to 0 */
    int32_t channel;   /**< channel word (ku_support_channel2string()) */
    int32_t card2host; /**< 1: the jack carries video to the host (an input) */
    int32_t pad[64];   /**< not written */
} ku_jack_info;

/** @brief Colour matrix of a jack, in one of two views; see ku_jack_matrix(). */
typedef union ku_jack_matrixinfo {
    struct {
        double matrix[10];   /**< the matrix coefficients */
        double inoffset[4];  /**< offsets added before the matrix */
        double outoffset[4]; /**< offsets added after it */
        int32_t flags;       /**< the driver's */
        int32_t matrixid;    /**< the driver's */
    } v1;                    /**< version 1: the full matrix */
    struct {
        int32_t matrixtype_source; /**< matrix type of the source side */
        int32_t matrixtype_dest;   /**< matrix type of the destination side */
        int32_t flags;             /**< the driver's */
        int32_t matrixid;          /**< the driver's */
    } v2;                          /**< version 2: the matrix types */
} ku_jack_matrixinfo;

/** @brief One jack's frame-memory share; see ku_jack_memorysetup(). */
typedef struct ku_jack_memoryinfo {
    struct {
        int32_t bytes;   /**< bytes asked for; 0: by percent */
        int32_t percent; /**< share asked for */
        int32_t pad[14]; /**< not used */
    } usage;             /**< what the jack asks for */
    struct {
        int32_t override;      /**< non-zero: the limits below set the frame */
        int32_t storagemode;   /**< the driver's storage mode */
        int32_t xsize;         /**< pixels per line */
        int32_t ysize;         /**< lines */
        int32_t audiochannels; /**< audio channels */
        int32_t audiofreq;     /**< audio sample rate, Hz */
        int32_t audiobits;     /**< bits per audio sample */
        int32_t pad[10];       /**< not used */
    } limit;                   /**< limits of the jack's frames */
    struct {
        int32_t frames;    /**< frames the share holds */
        int32_t videosize; /**< bytes of one frame's video */
        int32_t audiosize; /**< bytes of one frame's audio */
        int32_t pad[13];   /**< not used */
    } info;                /**< read back from the driver */
    int32_t pad[32];       /**< not used */
} ku_jack_memoryinfo;

/**
 * @brief Sets a jack option (#OXLINK_JACK_OPTION_SET).
 * @param ku      the handle.
 * @param jack    jack number.
 * @param option  option code (the driver's).
 * @param value   its new value.
 * @return #KU_OK; the driver's status (#KU_ERROR_JACK_INVALID for an
 *         unknown jack) or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_option_set(ku_handle *ku, int jack, int option, int value);

/**
 * @brief Reads a jack option (#OXLINK_JACK_OPTION_GET).
 * @param ku      the handle.
 * @param jack    jack number.
 * @param option  option code.
 * @param pvalue  receives the reply's value whatever the status (0 for a
 *                handle that is not open); may be null.
 * @return #KU_OK; the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_option_get(ku_handle *ku, int jack, int option, int *pvalue);

/**
 * @brief Asks a jack query (#OXLINK_JACK_QUERY).
 * @param ku      the handle.
 * @param jack    jack number.
 * @param query   query code (the driver's).
 * @param param   its parameter.
 * @param pvalue  receives the answer whatever the status (0 for a handle
 *                that is not open); may be null.
 * @return #KU_OK; the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_query(ku_handle *ku, int jack, int query, int param, int *pvalue);

/**
 * @brief Reads a jack's name, or finds a jack by name.
 *
 * With @p jack -1 the name in @p pstring is looked up (#OXLINK_JACK_FIND)
 * and the jack's number goes to @p pjack whatever the status (0 when the
 * driver wrote none).  Any other @p jack reads that jack's name
 * (#OXLINK_JACK_NAME) into @p pstring: its @p stringsize bytes are cleared
 * and at most @p stringsize - 1 characters copied, so the text is always
 * terminated.  The library never reads @p pstring past @p stringsize bytes
 * (nor past 31); a handle that is not open still clears @p pstring.
 *
 * @param ku          the handle.
 * @param jack        jack number, or -1 to look @p pstring up.
 * @param pstring     the name in or out; may be null.
 * @param stringsize  bytes of @p pstring.
 * @param pjack       receives the found jack's number; may be null.
 * @return #KU_OK; the driver's status (#KU_ERROR_JACK_INVALID for a name
 *         or number it does not know) or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_find(ku_handle *ku, int jack, char *pstring, int stringsize, int *pjack);

/**
 * @brief Obsolete: jacks are no longer assigned to channels by the host.
 * @param ku       the handle.
 * @param jack     not used.
 * @param channel  not used.
 * @return a handle error, else #KU_ERROR_OBSOLETE; nothing is sent.
 */
KU_API int ku_jack_assign(ku_handle *ku, int jack, int channel);

/**
 * @brief Reads the channel and direction of a jack (#OXLINK_JACK_STATUS).
 * @param ku     the handle.
 * @param jack   jack number.
 * @param pinfo  on success receives size 272, version 0, channel and
 *               card2host; pad is not written; left alone on failure.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p pinfo (nothing sent);
 *         the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_status(ku_handle *ku, int jack, ku_jack_info *pinfo);

/**
 * @brief Sets or reads a jack's colour matrix (#OXLINK_REQ_JACK_MATRIX).
 *
 * Version 1 is the full matrix: setting sends the 18 values (matrix, then
 * inoffset, then outoffset) as 16.16 fixed point rounded half away from
 * zero with flags and matrixid; reading stores the 18 reply words divided
 * by 65536 (flags and matrixid are not written).  Version 2 is the pair of
 * matrix types: setting sends them with flags and matrixid, reading stores
 * the two types.
 *
 * @param ku       the handle.
 * @param jack     jack number.
 * @param bquery   non-zero to read, 0 to set.
 * @param version  1 or 2, the view of @p pvalue.
 * @param size     not used.
 * @param pvalue   the matrix in or out.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p pvalue, or when
 *         setting version 1 with a value that is not finite or does not fit
 *         16.16 fixed point (nothing sent); #KU_ERROR_NOTIMPLEMENTED for
 *         another version (after the request when reading); the driver's
 *         status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_matrix(ku_handle *ku, int jack, int bquery, int version, int size,
                          ku_jack_matrixinfo *pvalue);

/**
 * @brief Sets or reads the frame-memory share and limits of every jack
 * (#OXLINK_REQ_JACKMEMORY).
 *
 * Setting sends, for each of the first @p njacks jacks, usage and limits
 * of @p info[i]; without @p info every one of them asks for 100 percent.
 * Afterwards (reading too) the driver's jack count goes to @p pjacks, and
 * usage, limits and info are copied back into @p info[i] for i below the
 * driver's count, @p njacks and 16, whichever is least.
 *
 * @param ku      the handle.
 * @param bquery  non-zero to read, 0 to set.
 * @param info    array of @p njacks pointers, one per jack; required to read.
 * @param njacks  entries of @p info, at most 16.
 * @param pjacks  receives the driver's jack count; may be null.
 * @param flags   not used.
 * @return #KU_OK; #KU_ERROR_BUFFER_NULL when reading without @p info or for
 *         a null @p info[i] (entries before it are filled);
 *         #KU_ERROR_JACK_INVALID for @p njacks above 16 or negative
 *         (nothing sent); the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_jack_memorysetup(ku_handle *ku, int bquery, ku_jack_memoryinfo **info, int njacks, int *pjacks,
                               int flags);

/** @} */

/**
 * @defgroup security Content keys and the security module (ku_clib)
 *
 * The library keeps no key material: a key passes through its own request
 * record, which is wiped before the call returns on every path, and no key
 * byte is traced or printed.  Thread safety: like every request.
 * @{
 */

/** @brief Largest content key in bytes. */
#define KU_KDMKEY_MAX 256

/** @brief Key encodings of ku_kdmkey_load(), in the low four bits of its flags. */
enum ku_kdmkey_encoding {
    KU_KDMKEY_RAW = 1,         /**< raw bytes */
    KU_KDMKEY_BASE64 = 2,      /**< base64 text */
    KU_KDMKEY_REVERSED = 3,    /**< raw bytes, last byte first */
    KU_KDMKEY_HEX = 4,         /**< hexadecimal text, two characters per byte */
    KU_KDMKEY_HEX_REVERSED = 5 /**< hexadecimal text, last byte first */
};

/** @brief Content key (code 122), 284 bytes. */
typedef struct oxlink_kdmkey_load {
    oxlink_base base;
    uint32_t keyid;               /**< the board's key id */
    uint32_t flags;               /**< low four bits 1 (plain bytes); the rest the caller's */
    uint32_t size;                /**< key length in bytes */
    uint8_t value[KU_KDMKEY_MAX]; /**< the key */
} oxlink_kdmkey_load;

/** @brief The board's record of the loaded key (code 124), 160 bytes. */
typedef struct oxlink_kdmkey_readback {
    oxlink_base base;
    uint32_t keyid;    /**< out: key id */
    uint8_t data[138]; /**< out: the board's record */
    uint8_t pad[2];    /**< to the record size */
} oxlink_kdmkey_readback;

/** @brief Random bytes (code 130) and the public key (code 129), 560 bytes. */
typedef struct oxlink_random {
    oxlink_base base;
    uint32_t pad[8];   /**< 0 */
    uint8_t data[512]; /**< out: the bytes */
} oxlink_random;

/** @brief The board's public key (code 129); the layout of #oxlink_random. */
typedef oxlink_random oxlink_publickey;

/**
 * @brief Hands a content key to the board (#OXLINK_REQ_KDMKEY_LOAD).
 *
 * The key is given in the encoding of the low four bits of @p flags
 * (#ku_kdmkey_encoding): raw or reversed, @p size bytes; hexadecimal,
 * @p size characters, two per byte (upper or lower case; an odd last
 * character is ignored); base64, @p size characters of the standard
 * alphabet with "=" padding only at the end and whole groups of four.
 * Blanks, tabs, carriage returns and line feeds are removed from a base64
 * text in @p value itself, which is therefore changed.  The board always
 * receives plain bytes: the flags sent have their low four bits set to 1.
 * The request record and every buffer that held the key are wiped before
 * the call returns.
 *
 * @param ku     the handle.
 * @param keyid  the board's key id.
 * @param value  the key text or bytes; compacted in place for base64.
 * @param size   bytes of @p value.
 * @param flags  encoding in bits 0-3, the rest passed to the board.
 * @return #KU_OK; #KU_ERROR_PARAMETER for another encoding, a null
 *         @p value with a size, a character outside the alphabet, "="
 *         before the end or a base64 text not of whole groups of four;
 *         #KU_ERROR_PROGRAM for a key of more than 256 bytes or a base64
 *         text of more than 345 characters; #KU_ERROR_BUFFER_TOLARGE for a
 *         base64 text that decodes to more than 256 bytes (nothing sent in
 *         these cases); the driver's status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_kdmkey_load(ku_handle *ku, int keyid, char *value, int size, int flags);

/**
 * @brief Reads the board's record of the last key loaded
 * (#OXLINK_REQ_KDMKEY_READBACK); never the key itself.
 * @param ku     the handle.
 * @param keyid  receives the key id on success; may be null.
 * @param data   receives min(@p size, 138) bytes on success; may be null.
 * @param size   bytes of @p data.
 * @return #KU_OK; the driver's status or #KU_ERROR_IOCTL_FAILED (nothing
 *         written then).
 */
KU_API int ku_kdmkey_readback(ku_handle *ku, int *keyid, void *data, int size);

/**
 * @brief Fills a buffer with random bytes from the board
 * (#OXLINK_REQ_RANDOM), 128 bytes per request.
 * @param ku    the handle.
 * @param data  the buffer.
 * @param size  its bytes; 0 or less sends nothing.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p data; the status of
 *         the request that failed, whose bytes (zeros unless the driver
 *         wrote some) are still delivered.
 */
KU_API int ku_random(ku_handle *ku, void *data, int size);

/**
 * @brief Reads the board's public key (#OXLINK_REQ_PUBLICKEY).
 * @param ku    the handle.
 * @param data  receives min(@p size, 512) bytes; a @p size above 512 first
 *              clears all @p size bytes.
 * @param size  bytes of @p data.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null @p data; the driver's
 *         status or #KU_ERROR_IOCTL_FAILED.
 */
KU_API int ku_publickey(ku_handle *ku, void *data, int size);

/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

KU_STATIC_ASSERT(sizeof(oxlink_jack) == 92, "oxlink_jack");
KU_STATIC_ASSERT(offsetof(oxlink_jack, value) == 48, "oxlink_jack.value");
KU_STATIC_ASSERT(offsetof(oxlink_jack, string) == 52, "oxlink_jack.string");
KU_STATIC_ASSERT(offsetof(oxlink_jack, channel) == 88, "oxlink_jack.channel");
KU_STATIC_ASSERT(sizeof(oxlink_jack_matrix) == 236, "oxlink_jack_matrix");
KU_STATIC_ASSERT(offsetof(oxlink_jack_matrix, matrix) == 36, "oxlink_jack_matrix.matrix");
KU_STATIC_ASSERT(offsetof(oxlink_jack_matrix, flags) == 108, "oxlink_jack_matrix.flags");
KU_STATIC_ASSERT(sizeof(oxlink_jackmemory_entry) == 96, "oxlink_jackmemory_entry");
KU_STATIC_ASSERT(offsetof(oxlink_jackmemory_entry, info_frames) == 36, "oxlink_jackmemory_entry.info_frames");
KU_STATIC_ASSERT(sizeof(oxlink_jackmemory) == 1600, "oxlink_jackmemory");
KU_STATIC_ASSERT(offsetof(oxlink_jackmemory, jack) == 64, "oxlink_jackmemory.jack");
KU_STATIC_ASSERT(sizeof(ku_jack_info) == 272, "ku_jack_info");
KU_STATIC_ASSERT(sizeof(ku_jack_memoryinfo) == 324, "ku_jack_memoryinfo");
KU_STATIC_ASSERT(sizeof(ku_jack_matrixinfo) == 152, "ku_jack_matrixinfo");
KU_STATIC_ASSERT(offsetof(ku_jack_memoryinfo, limit) == 64, "ku_jack_memoryinfo.limit");
KU_STATIC_ASSERT(offsetof(ku_jack_memoryinfo, info) == 132, "ku_jack_memoryinfo.info");
KU_STATIC_ASSERT(sizeof(oxlink_kdmkey_load) == 284, "oxlink_kdmkey_load");
KU_STATIC_ASSERT(offsetof(oxlink_kdmkey_load, value) == 28, "oxlink_kdmkey_load.value");
KU_STATIC_ASSERT(sizeof(oxlink_kdmkey_readback) == 160, "oxlink_kdmkey_readback");
KU_STATIC_ASSERT(offsetof(oxlink_kdmkey_readback, data) == 20, "oxlink_kdmkey_readback.data");
KU_STATIC_ASSERT(sizeof(oxlink_random) == 560, "oxlink_random");
KU_STATIC_ASSERT(offsetof(oxlink_random, data) == 48, "oxlink_random.data");
KU_STATIC_ASSERT(sizeof(oxlink_dma) == 80, "oxlink_dma");
KU_STATIC_ASSERT(offsetof(oxlink_dma, size) == 24, "oxlink_dma.size");
KU_STATIC_ASSERT(offsetof(oxlink_dma, offsetl) == 36, "oxlink_dma.offsetl");
KU_STATIC_ASSERT(offsetof(oxlink_dma, offseth) == 64, "oxlink_dma.offseth");
KU_STATIC_ASSERT(sizeof(oxlink_tick) == 176, "oxlink_tick");
KU_STATIC_ASSERT(offsetof(oxlink_tick, recordclock) == 32, "oxlink_tick.recordclock");
KU_STATIC_ASSERT(offsetof(oxlink_tick, clock_low) == 92, "oxlink_tick.clock_low");
KU_STATIC_ASSERT(offsetof(oxlink_tick, closetick_high) == 124, "oxlink_tick.closetick_high");
KU_STATIC_ASSERT(sizeof(oxlink_clock) == 100, "oxlink_clock");
KU_STATIC_ASSERT(offsetof(oxlink_clock, tick_high) == 32, "oxlink_clock.tick_high");
KU_STATIC_ASSERT(sizeof(oxlink_memorysetup) == 68, "oxlink_memorysetup");
KU_STATIC_ASSERT(offsetof(oxlink_memorysetup, addr_high) == 44, "oxlink_memorysetup.addr_high");
KU_STATIC_ASSERT(sizeof(oxlink_jackoffset) == 72, "oxlink_jackoffset");
KU_STATIC_ASSERT(offsetof(oxlink_jackoffset, addr_high) == 48, "oxlink_jackoffset.addr_high");
KU_STATIC_ASSERT(sizeof(oxlink_lutoffset) == 52, "oxlink_lutoffset");
KU_STATIC_ASSERT(offsetof(oxlink_lutoffset, offset_high) == 36, "oxlink_lutoffset.offset_high");
KU_STATIC_ASSERT(sizeof(oxlink_lutdata) == 576, "oxlink_lutdata");
KU_STATIC_ASSERT(offsetof(oxlink_lutdata, lut) == 64, "oxlink_lutdata.lut");
KU_STATIC_ASSERT(sizeof(ku_vsyncwait_info) == 140, "ku_vsyncwait_info");
KU_STATIC_ASSERT(offsetof(ku_vsyncwait_info, recordaddr_high) == 48, "ku_vsyncwait_info.recordaddr_high");
KU_STATIC_ASSERT(offsetof(ku_vsyncwait_info, tick_high) == 56, "ku_vsyncwait_info.tick_high");
KU_STATIC_ASSERT(sizeof(ku_dmalist) == 12, "ku_dmalist");
KU_STATIC_ASSERT(sizeof(oxlink_capture) == 192, "oxlink_capture");
KU_STATIC_ASSERT(offsetof(oxlink_capture, tick_low) == 36, "oxlink_capture.tick_low");
KU_STATIC_ASSERT(offsetof(oxlink_capture, lineoffset) == 72, "oxlink_capture.lineoffset");
KU_STATIC_ASSERT(offsetof(oxlink_capture, matrixtype) == 80, "oxlink_capture.matrixtype");
KU_STATIC_ASSERT(offsetof(oxlink_capture, audioformat) == 128, "oxlink_capture.audioformat");
KU_STATIC_ASSERT(offsetof(oxlink_capture, audiomute) == 148, "oxlink_capture.audiomute");
KU_STATIC_ASSERT(offsetof(oxlink_capture, tick_high) == 168, "oxlink_capture.tick_high");
KU_STATIC_ASSERT(sizeof(oxlink_capture_wait) == 80, "oxlink_capture_wait");
KU_STATIC_ASSERT(sizeof(oxlink_captureinfo) == 76, "oxlink_captureinfo");
KU_STATIC_ASSERT(offsetof(oxlink_captureinfo, lineoffset) == 44, "oxlink_captureinfo.lineoffset");
KU_STATIC_ASSERT(sizeof(ku_capturebuffer) == 128, "ku_capturebuffer");
KU_STATIC_ASSERT(offsetof(ku_capturebuffer, audiooffset) == 80, "ku_capturebuffer.audiooffset");
KU_STATIC_ASSERT(offsetof(ku_capturebuffer, tick_high) == 108, "ku_capturebuffer.tick_high");
KU_STATIC_ASSERT(sizeof(ku_capture_info) == 60, "ku_capture_info");
KU_STATIC_ASSERT(sizeof(ku_overlapped) - sizeof(ku_overlapped_internal) >= sizeof(oxlink_capture),
                 "a capture record fits the temp area");

/* ------------------------------------------------------------------ */
/* VTR master and slave control                                         */
/* ------------------------------------------------------------------ */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup vtr VTR master and slave control (ku_vtr)
 * The board runs a deck over its deck-control port (master) or is run by an
 * edit controller (slave).  Every call checks the handle first
 * (#KU_ERROR_KUNULL, #KU_ERROR_KUMAGIC, nothing sent) and is safe from
 * several threads: requests go through the handle's request serialisation,
 * and the calls that wait hold no lock between their polls.
 * @{
 */

/**
 * @brief Longest that a VTR wait polls the deck before it gives up with
 * #KU_ERROR_TIMEOUT, in microseconds: a shuttle from one end of a long
 * tape to the other, with margin.
 */
#define KU_VTR_WAIT_LIMIT_US (15LL * 60 * 1000000)

/**
 * @brief Sets a master setting or sends a master opcode (option request,
 * command #OXLINK_OPTION_MASTER_SET).
 * @param ku      the handle.
 * @param opcode  the master opcode (#ku_vtr_opcode and the driver's own).
 * @param value   its value.
 * @return the driver's status.
 */
KU_API int ku_vtrmaster(ku_handle *ku, int opcode, int value);

/**
 * @brief Reads a master setting (command #OXLINK_OPTION_MASTER_GET).
 * @param ku           the handle.
 * @param opcode       the master opcode.
 * @param pvalue       receives the value (may be null).
 * @param pvalue_high  receives its high word (may be null).
 * @return the driver's status; with a wrong handle tag both outputs are 0.
 */
KU_API int ku_vtrmaster_get(ku_handle *ku, int opcode, int *pvalue, int *pvalue_high);

/**
 * @brief Sets a slave setting (command #OXLINK_OPTION_SLAVE_SET).
 * @param ku      the handle.
 * @param option  the slave setting's code.
 * @param value   its value.
 * @return the driver's status.
 */
KU_API int ku_vtrslave_set(ku_handle *ku, int option, int value);

/**
 * @brief Reads a slave setting (command #OXLINK_OPTION_SLAVE_GET).
 * @param ku      the handle.
 * @param option  the slave setting's code.
 * @param pvalue  receives the value (may be null).
 * @return the driver's status.
 */
KU_API int ku_vtrslave_get(ku_handle *ku, int option, int *pvalue);

/**
 * @brief Sends one raw deck command (#OXLINK_REQ_MASTERRAW).
 * @param ku        the handle.
 * @param cmdstr    hexadecimal text; characters other than hex digits are
 *                  skipped.  The first three digits are the 12-bit command
 *                  code, every further pair one data byte (an odd last digit
 *                  fills a high nibble that is not counted).
 * @param replystr  null, or receives "%03x" of the reply's code and " %02x"
 *                  per reply byte (at most 16): room for 52 characters.  On
 *                  failure it is the empty string.
 * @return #KU_OK; #KU_ERROR_PARAMETER for a null text, a text without a
 *         digit or more than 16 data bytes (nothing is sent); the driver's
 *         status.
 */
KU_API int ku_vtrmaster_raw(ku_handle *ku, char *cmdstr, char *replystr);

/**
 * @brief Reads the deck's timecode, user bits and status bytes
 * (#OXLINK_REQ_MASTERTCINFO).  Every output may be null; each is set from
 * the reply whatever the status.
 * @param ku          the handle.
 * @param ptimecode   receives the timecode word.
 * @param puserbytes  receives the user bits.
 * @param pinfobits   receives 16 status bytes.
 * @param ptick       receives the board tick of the timecode.
 * @param pclock      receives the board clock of the timecode.
 * @return the driver's status.
 */
KU_API int ku_vtrmaster_info(ku_handle *ku, int *ptimecode, int *puserbytes, char *pinfobits, uint64_t *ptick,
                             uint64_t *pclock);

/**
 * @brief Starts an edit or transport command on the deck, or reads the
 * state of the one running.
 * @param ku       the handle.
 * @param binput   nonzero: a record edit (flags & 7 must be 0).
 * @param init     nonzero: send the in point @p tc and the command with
 *                 @p nframes; zero: only read the state.
 * @param tc       the in point, a timecode word.
 * @param nframes  the edit length.
 * @param pwhen    receives the tick of the deck's action (may be null).
 * @param pvtrtc   receives the deck's timecode (may be null).
 * @param flags    bits 0-2 choose the play command: 1 play, 2 and 3 play
 *                 edit variants, 0 play edit.
 * @return the first failing request's status, else the deck's error, else
 *         #KU_ERROR_NOTRUNNING when no edit runs, else #KU_OK;
 *         #KU_ERROR_PARAMETER for a record edit with play flags.
 */
KU_API int ku_vtrcontrol64(ku_handle *ku, int binput, int init, int tc, int nframes, uint64_t *pwhen,
                           int *pvtrtc, int flags);

/**
 * @brief ku_vtrcontrol64() with a 32-bit tick: @p pwhen in and out.
 *
 * Parameters, waits and thread safety as ku_vtrcontrol64(); @p pwhen may
 * be null.
 * @return as ku_vtrcontrol64(); #KU_ERROR_32BITOVERFLOW when the tick does
 *         not fit 32 bits and nothing else failed (the low half is stored).
 */
KU_API int ku_vtrcontrol(ku_handle *ku, int binput, int init, int tc, int nframes, int *pwhen, int *pvtrtc,
                         int flags);

/**
 * @brief Starts a play edit of @p nframes at the in point @p tc:
 * ku_vtrcontrol64() with init 1, play flags 0 and no tick asked for.
 * @param ku       the handle.
 * @param tc       the in point on tape, a timecode word.
 * @param nframes  frames of the edit.
 * @return as ku_vtrcontrol64().
 */
KU_API int ku_vtredit(ku_handle *ku, int tc, int nframes);

/**
 * @brief Reads the VDCP clip being played (#OXLINK_REQ_SLAVEINFO_VDCP).
 * Every output may be null and is set whatever the status.
 * @param ku                the handle.
 * @param ptick             receives the board tick.
 * @param pclock            receives the board clock.
 * @param pclipidstr        receives the clip id bytes, not terminated, at
 *                          most 253; only with @p pclipidstrlength.
 * @param pclipidstrlength  receives the bytes copied.
 * @param ploopcount        receives the loops played.
 * @param pspeed            receives the speed.
 * @return the driver's status.
 */
KU_API int ku_slaveinfo_vdcp(ku_handle *ku, uint64_t *ptick, uint64_t *pclock, char *pclipidstr,
                             unsigned char *pclipidstrlength, int *ploopcount, int *pspeed);

/**
 * @brief Reads the VDCP hook filter: 128 bytes into @p pfilter.
 * @param ku          the handle.
 * @param pfilter     receives the filter.
 * @param filtersize  must be 128.
 * @param flags       not used.
 * @return the driver's status; #KU_ERROR_PROGRAM for a null filter or
 *         another size.
 */
KU_API int ku_slave_vdcphook_filter_get(ku_handle *ku, unsigned char *pfilter, unsigned int filtersize,
                                        unsigned int flags);

/**
 * @brief Sets the VDCP hook filter from 128 bytes.
 * @param ku          the handle.
 * @param pfilter     the filter; only read.
 * @param filtersize  must be 128.
 * @param flags       not used.
 * @return the driver's status; #KU_ERROR_PROGRAM for a null filter or
 *         another size (nothing sent).
 */
KU_API int ku_slave_vdcphook_filter_set(ku_handle *ku, const unsigned char *pfilter, unsigned int filtersize,
                                        unsigned int flags);

/**
 * @brief Reads the VDCP commands the driver kept.
 * @param ku        the handle.
 * @param pcmdlist  receives up to @p maxcount commands (never more than 8).
 * @param maxcount  room in @p pcmdlist.
 * @param pcount    receives the number copied (0 first; may be null).
 * @return the driver's status; #KU_ERROR_PROGRAM for a null list.
 */
KU_API int ku_slave_vdcphook_commandlist(ku_handle *ku, ku_slave_vdcphook_cmd *pcmdlist,
                                         const unsigned int maxcount, unsigned int *pcount);

/**
 * @brief Answers VDCP command @p seqnr with three status bytes.
 * @param ku              the handle.
 * @param seqnr           the command's sequence number, as
 *                        ku_slave_vdcphook_commandlist() gave it.
 * @param pstatusbytes    the status bytes; only read.
 * @param statusbytesize  must be 3.
 * @return the driver's status; #KU_ERROR_PARAMETER for null bytes or a
 *         size other than 3 (nothing sent).
 */
KU_API int ku_slave_vdcphook_status(ku_handle *ku, unsigned long long seqnr,
                                    const unsigned char *pstatusbytes, unsigned int statusbytesize);

/**
 * @brief Sets the slave state (#OXLINK_REQ_SLAVEINFO_SET) from @p slaveinfo.
 * @param ku         the handle.
 * @param slaveinfo  the state to send; only read, the caller's.
 * @return the driver's status; #KU_ERROR_PARAMETER for a null record
 *         (nothing sent).
 */
KU_API int ku_slaveinfo_set(ku_handle *ku, ku_slaveinfo *slaveinfo);

/**
 * @brief Reads the slave state (#OXLINK_REQ_SLAVEINFO_GET) into
 * @p slaveinfo, whose flags are sent; filled whatever the status.
 * @param poverlapped  must be null.
 * @return the driver's status; #KU_ERROR_PARAMETER for a null record or an
 *         overlapped.
 */
KU_API int ku_slaveinfo_get(ku_handle *ku, ku_slaveinfo *slaveinfo, ku_overlapped *poverlapped);

/** @} */

/**
 * @defgroup lists Playing, recording and the slave display list (ku_vtr)
 * Frames played from the board's frame memory to the output or recorded
 * into it from the input, at once, at a tick, or in step with a deck cued
 * by the VTR helpers; the slave mode and the display positions the board
 * keeps while an edit controller runs it.  Handle checks and thread safety
 * as the VTR calls above; with a deck, every wait ends within
 * #KU_VTR_WAIT_LIMIT_US.
 * @{
 */

/**
 * @brief Switches the slave mode (#OXLINK_REQ_SLAVE).
 * @param ku    the handle.
 * @param mode  0 off, 4 or 5 the slave modes.
 * @return the driver's status; #KU_ERROR_PARAMETER for any other mode,
 *         with nothing sent.
 */
KU_API int ku_slave(ku_handle *ku, int mode);

/**
 * @brief Plays frames @p start to @p start + @p nframes of the frame
 * memory: in point, out point (-1 when @p nframes is -1: open-ended), then
 * play at once, or, with @p tc, at the tick a deck cued to that timecode
 * starts playing (the output is switched to black while the deck cues).
 * @param ku       the handle.
 * @param memp     must be null (frames come from the frame memory).
 * @param memsize  not used.
 * @param xsize    not used.
 * @param ysize    not used.
 * @param start    the first frame.
 * @param nframes  how many frames; -1 open-ended (not with a deck).
 * @param tc       0, or the deck timecode to start at.
 * @return #KU_OK or the first failure; with a deck, the result of waiting
 *         for it; #KU_ERROR_PARAMETER for a @p memp, or a negative
 *         @p nframes with a deck, with nothing sent.
 */
KU_API int ku_display(ku_handle *ku, char *memp, int memsize, int xsize, int ysize, int start, int nframes,
                      int tc);

/**
 * @brief Records frames @p start to @p start + @p nframes into the frame
 * memory, at once, or with @p tc in step with a deck cued to that timecode
 * (the output is switched to live first).
 * @param ku       the handle.
 * @param memp     must be null.
 * @param memsize  not used.
 * @param pxsize   if given, receives the frame width of the memory
 *                 information (0 when it could not be read), whatever the
 *                 result.
 * @param pysize   the same for the height.
 * @param start    the first frame.
 * @param nframes  how many frames (not negative with a deck).
 * @param tc       0, or the deck timecode to start at.
 * @return #KU_OK or the first failure; #KU_ERROR_PARAMETER for a @p memp
 *         (checked before the deck is touched) or a negative @p nframes
 *         with a deck.
 */
KU_API int ku_record(ku_handle *ku, char *memp, int memsize, int *pxsize, int *pysize, int start, int nframes,
                     int tc);

/**
 * @brief Plays from @p inpoint to @p outpoint at @p speed; with @p tc, the
 * output shows black while a deck cues to that timecode, and the play
 * starts at the tick the deck starts playing.
 * @param ku        the handle.
 * @param inpoint   the first frame; -1 leaves the board's in point.
 * @param outpoint  the end frame; -1 leaves the board's out point.
 * @param speed     1.0 normal speed, negative backwards; sent in 16.16.
 * @param tc        0, or the deck timecode to start at.
 * @param flags     not used.
 * @return #KU_OK or the first failure; #KU_ERROR_PARAMETER, with nothing
 *         sent, for a speed that is not a finite number or does not fit
 *         16.16, or a negative point with a deck.
 */
KU_API int ku_memory_play(ku_handle *ku, int inpoint, int outpoint, double speed, int tc, int flags);

/**
 * @brief Records the input into the frames from @p inpoint to @p outpoint
 * at @p speed; with @p tc, the output is switched to live while a deck
 * cues, and the recording starts at the tick the deck starts.
 *
 * Returns once the recording is started (with a deck, once the deck rolls);
 * the board goes on recording alone.  The frames are overwritten.
 * Parameters and statuses as ku_memory_play().
 */
KU_API int ku_memory_record(ku_handle *ku, int inpoint, int outpoint, double speed, int tc, int flags);

/**
 * @brief Reads the slave display list (#OXLINK_REQ_SLAVEINFOLIST) and
 * fills @p *pcount entries: those the board holds, and the rest
 * extrapolated from the last of them (from position 0 at speed 0 when the
 * board holds none).  When that entry's speed is beyond 1.5 times normal
 * speed either way, nothing is extrapolated and @p *pcount is lowered to
 * the entries held.  Extrapolated entries have preset 0, the last entry's
 * speed, clip id and audio preset (0xFFFF when none).
 * @param ku                the handle.
 * @param ptick             if given, the list's tick.
 * @param pclock            if given, the list's clock.
 * @param pframelist        @p *pcount frames.
 * @param pfieldlist        @p *pcount position fractions (0 to 65535).
 * @param pspeedlist        @p *pcount speeds, 16.16.
 * @param ppresetlist       @p *pcount presets.
 * @param pclipidlist       if given, @p *pcount clip ids.
 * @param pcount            in: entries wanted; out: entries filled.
 * @param ptimecode         if given, the timecode.
 * @param puserbytes        if given, the user bits.
 * @param pinfobits         if given, 16 status bytes.
 * @param paudiopresetlist  @p *pcount audio presets.
 * @return the driver's status; #KU_ERROR_PROGRAM (before the handle
 *         checks) for a missing list or a negative count.
 */
KU_API int ku_slaveinfo_displaylist(ku_handle *ku, uint64_t *ptick, uint64_t *pclock, int *pframelist,
                                    int *pfieldlist, int *pspeedlist, int *ppresetlist, uint64_t *pclipidlist,
                                    int *pcount, int *ptimecode, int *puserbytes, char *pinfobits,
                                    int *paudiopresetlist);

/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

KU_STATIC_ASSERT(sizeof(oxlink_mastertcinfo) == 120, "oxlink_mastertcinfo");
KU_STATIC_ASSERT(offsetof(oxlink_mastertcinfo, infobits) == 36, "oxlink_mastertcinfo.infobits");
KU_STATIC_ASSERT(offsetof(oxlink_mastertcinfo, tick_high) == 52, "oxlink_mastertcinfo.tick_high");
KU_STATIC_ASSERT(sizeof(oxlink_masterraw) == 100, "oxlink_masterraw");
KU_STATIC_ASSERT(offsetof(oxlink_masterraw, vtr_command) == 52, "oxlink_masterraw.vtr_command");
KU_STATIC_ASSERT(offsetof(oxlink_masterraw, reply_data) == 84, "oxlink_masterraw.reply_data");
KU_STATIC_ASSERT(sizeof(oxlink_slaveinfo) == 156, "oxlink_slaveinfo");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfo, status_timecode) == 60, "oxlink_slaveinfo.status_timecode");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfo, command_lost) == 120, "oxlink_slaveinfo.command_lost");
KU_STATIC_ASSERT(sizeof(oxlink_slaveinfo_vdcp) == 2128, "oxlink_slaveinfo_vdcp");
KU_STATIC_ASSERT(sizeof(oxlink_slave) == 24, "oxlink_slave");
KU_STATIC_ASSERT(sizeof(oxlink_slavelist_entry) == 32, "oxlink_slavelist_entry");
KU_STATIC_ASSERT(sizeof(oxlink_slaveinfolistv3) == 2128, "oxlink_slaveinfolistv3");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfolistv3, infobits) == 56, "oxlink_slaveinfolistv3.infobits");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfolistv3, tick_high) == 72, "oxlink_slaveinfolistv3.tick_high");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfolistv3, list) == 80, "oxlink_slaveinfolistv3.list");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfo_vdcp, clipidstr) == 33, "oxlink_slaveinfo_vdcp.clipidstr");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfo_vdcp, loopcount) == 288, "oxlink_slaveinfo_vdcp.loopcount");
KU_STATIC_ASSERT(offsetof(oxlink_slaveinfo_vdcp, tick_high) == 296, "oxlink_slaveinfo_vdcp.tick_high");
KU_STATIC_ASSERT(sizeof(oxlink_vdcphook_entry) == 272, "oxlink_vdcphook_entry");
KU_STATIC_ASSERT(sizeof(oxlink_slavevdcphook) == 2204, "oxlink_slavevdcphook");
KU_STATIC_ASSERT(offsetof(oxlink_slavevdcphook, u.cmdlist.entrycount) == 2200,
                 "oxlink_slavevdcphook.entrycount");
KU_STATIC_ASSERT(sizeof(ku_slaveinfo) == 164, "ku_slaveinfo");
KU_STATIC_ASSERT(offsetof(ku_slaveinfo, status_data) == 36, "ku_slaveinfo.status_data");
KU_STATIC_ASSERT(sizeof(ku_slave_vdcphook_cmd) == 272, "ku_slave_vdcphook_cmd");

#endif /* VIZOVI_H */
