// Status texts of the library, and the small console reports built on them.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <utility>

#include "vizovi.h"

namespace {

// Turns a numeric status code into a constant text and prints such texts to the console. One table
// holds code, name and text per row, and compile-time checks compare its order, spelling and
// completeness with the status enumeration, so a mismatch stops the build. From the checked table
// the compiler fills an array with one text pointer per code value, gaps included. At run time a
// lookup is a range check and one array read, and the string and print functions go through that
// same lookup. The data is constant, so calls share no state that changes.
struct error {
    // Held as int, the type the public functions take, so a caller's code and computed values such
    // as first_code + i compare with it without a cast.
    int code;
    // Made by the preprocessor's # operator from the same macro argument as the code, so the two
    // cannot drift apart. The closing row is the exception and writes its name by hand.
    const char *name; // the enumerator's own spelling
    // This pointer itself is what callers receive. It refers to a string literal that lives as
    // long as the program, so a caller must neither free it nor write through it.
    const char *text;
};

// Every row names its enumerator once; the spelling is kept for the checks
// below, which compare it with the enumeration and with the text.
#define ZOR_ERR(code, text)                                                                                  \
    error { code, #code, text }

// Ascending by code, closed by MAXERRCODE.  Two texts spell their code's
// name otherwise than the enumeration (52 and 102); callers match on them.
constexpr error global_zor_errors[] = {
    ZOR_ERR(KU_ACTIVE, "KU_ACTIVE"),
    ZOR_ERR(KU_OK, "KU_OK"),
    ZOR_ERR(KU_ERROR_PARAMETER, "KU_ERROR_PARAMETER. Parameter error."),
    ZOR_ERR(KU_ERROR_MALLOC, "KU_ERROR_MALLOC. Memory allocation failed."),
    ZOR_ERR(KU_ERROR_NOTIMPLEMENTED, "KU_ERROR_NOTIMPLEMENTED. A not implemented function was called."),
    ZOR_ERR(KU_ERROR_BUFFERSIZE, "KU_ERROR_BUFFERSIZE. Buffer too small."),
    ZOR_ERR(KU_ERROR_NOTEXTSYNC, "KU_ERROR_NOTEXTSYNC. No external sync signal."),
    ZOR_ERR(KU_ERROR_VIDEOMODE, "KU_ERROR_VIDEOMODE. Illegal video mode."),
    ZOR_ERR(KU_ERROR_FILEOPEN, "KU_ERROR_FILEOPEN. Couldn't open file."),
    ZOR_ERR(KU_ERROR_FILECREATE, "KU_ERROR_FILECREATE. Couldn't create file."),
    ZOR_ERR(KU_ERROR_DATALOST, "KU_ERROR_DATALOST. Data lost during transfer."),
    ZOR_ERR(KU_ERROR_KUNULL, "KU_ERROR_KUNULL. Invalid KU handle."),
    ZOR_ERR(KU_ERROR_KUMAGIC, "KU_ERROR_KUMAGIC. Invalid KU magic number."),
    ZOR_ERR(KU_ERROR_FILEREAD, "KU_ERROR_FILEREAD. Couldn't read from file."),
    ZOR_ERR(KU_ERROR_FILEWRITE, "KU_ERROR_FILEWRITE. Couldn't write to file."),
    ZOR_ERR(KU_ERROR_FILECLOSE, "KU_ERROR_FILECLOSE. Couldn't close file."),
    ZOR_ERR(KU_ERROR_FILEDIRECT, "KU_ERROR_FILEDIRECT. Couldn't open file for direct access."),
    ZOR_ERR(KU_ERROR_FILESEEK, "KU_ERROR_FILESEEK. Couldn't seek in file."),
    ZOR_ERR(KU_ERROR_FILETRUNCATE, "KU_ERROR_FILETRUNCATE. Couldn't truncate file."),
    ZOR_ERR(KU_ERROR_KUJ_FRAMENR, "KU_ERROR_KUJ_FRAMENR. Frame number out of range."),
    ZOR_ERR(KU_ERROR_KUJ_NULL, "KU_ERROR_KUJ_NULL. Invalid frame store handle."),
    ZOR_ERR(KU_ERROR_SCSI, "KU_ERROR_SCSI. SCSI error."),
    ZOR_ERR(KU_ERROR_TIMECODE, "KU_ERROR_TIMECODE. Illegal timecode."),
    ZOR_ERR(KU_ERROR_MASTER, "KU_ERROR_MASTER. Master control error."),
    ZOR_ERR(KU_ERROR_MEM_NULL, "KU_ERROR_MEM_NULL. Invalid memory handle."),
    ZOR_ERR(KU_ERROR_MEM_BUFFERSIZE, "KU_ERROR_MEM_BUFFERSIZE. Memory buffer too small."),
    ZOR_ERR(KU_ERROR_VIDEOPAGE, "KU_ERROR_VIDEOPAGE. Illegal video page."),
    ZOR_ERR(KU_ERROR_TRANSFER, "KU_ERROR_TRANSFER. Transfer failed."),
    ZOR_ERR(KU_ERROR_NOCARRIER, "KU_ERROR_NOCARRIER. No carrier on input."),
    ZOR_ERR(KU_ERROR_NOGENLOCK, "KU_ERROR_NOGENLOCK. No genlock signal."),
    ZOR_ERR(KU_ERROR_NODRAM, "KU_ERROR_NODRAM. No video memory installed."),
    ZOR_ERR(KU_ERROR_FIRMWARE, "KU_ERROR_FIRMWARE. The firmware version is wrong."),
    ZOR_ERR(KU_ERROR_QUANTLOSS, "KU_ERROR_QUANTLOSS. Quantization loss."),
    ZOR_ERR(KU_ERROR_RECORD, "KU_ERROR_RECORD. Record error."),
    ZOR_ERR(KU_ERROR_SLAVE, "KU_ERROR_SLAVE. Slave control error."),
    ZOR_ERR(KU_ERROR_DISKFORMAT, "KU_ERROR_DISKFORMAT. Wrong disk format."),
    ZOR_ERR(KU_ERROR_PROGRAM, "KU_ERROR_PROGRAM. Illegal internal state."),
    ZOR_ERR(KU_ERROR_TIMELINE, "KU_ERROR_TIMELINE. Timeline error."),
    ZOR_ERR(KU_ERROR_SCSIDEVICE, "KU_ERROR_SCSIDEVICE. SCSI device not found."),
    ZOR_ERR(KU_ERROR_SCSIWRITE, "KU_ERROR_SCSIWRITE. SCSI write failed."),
    ZOR_ERR(KU_ERROR_SCSIREAD, "KU_ERROR_SCSIREAD. SCSI read failed."),
    ZOR_ERR(KU_ERROR_DTM_TIMEOUT, "KU_ERROR_DTM_TIMEOUT. Disk transfer timed out."),
    ZOR_ERR(KU_ERROR_NOTSUPPORTED, "KU_ERROR_NOTSUPPORTED. Not supported feature."),
    ZOR_ERR(KU_ERROR_CLIP_NOTFOUND, "KU_ERROR_CLIP_NOTFOUND. Clip not found."),
    ZOR_ERR(KU_ERROR_CLIP_NAMEEXISTS, "KU_ERROR_CLIP_NAMEEXISTS. Clip name already exists."),
    ZOR_ERR(KU_ERROR_CLIP_NOENTRY, "KU_ERROR_CLIP_NOENTRY. No free clip entry."),
    ZOR_ERR(KU_ERROR_CLIP_OVERLAP, "KU_ERROR_CLIP_OVERLAP. Clips overlap."),
    ZOR_ERR(KU_ERROR_CLIPDIR_NOTFOUND, "KU_ERROR_CLIPDIR_NOTFOUND. Clip directory not found."),
    ZOR_ERR(KU_ERROR_CLIPDIR_NAMEEXISTS, "KU_ERROR_CLIPDIR_NAMEEXISTS. Clip directory name already exists."),
    ZOR_ERR(KU_ERROR_CLIPDIR_NOENTRY, "KU_ERROR_CLIPDIR_NOENTRY. No free clip directory entry."),
    ZOR_ERR(KU_ERROR_CLIPDIR_OVERLAP, "KU_ERROR_CLIPDIR_OVERLAP. Clip directories overlap."),
    ZOR_ERR(KU_ERROR_FRAME_NOACCESS, "KU_ERROR_FRAME_NOACCESS. Frame cannot be accessed."),
    ZOR_ERR(KU_ERROR_PARTITION_NOENTRY, "KU_ERROR_PATTITION_NOENTRY. No free entry in partition table."),
    ZOR_ERR(KU_ERROR_PARTITION_NOSPACE, "KU_ERROR_PARTITION_NOSPACE. No space left in partition."),
    ZOR_ERR(KU_ERROR_PARTITION_NOTLAST, "KU_ERROR_PARTITION_NOTLAST. Partition is not the last one."),
    ZOR_ERR(KU_ERROR_PARTITION_NOTFOUND, "KU_ERROR_PARTITION_NOTFOUND. Partition not found."),
    ZOR_ERR(KU_ERROR_PARTITION_INVALID, "KU_ERROR_PARTITION_INVALID. Invalid partition."),
    ZOR_ERR(KU_ERROR_AUDIO_SEGMENT, "KU_ERROR_AUDIO_SEGMENT. Audio segment error."),
    ZOR_ERR(KU_ERROR_POLL_TASK_ACTIVE, "KU_ERROR_POLL_TASK_ACTIVE. Polling task is already active."),
    ZOR_ERR(KU_ERROR_HARDWARELOAD, "KU_ERROR_HARDWARELOAD. Loading the hardware failed."),
    ZOR_ERR(KU_ERROR_CLIPDIR_NOTEMPTY, "KU_ERROR_CLIPDIR_NOTEMPTY. Clip directory is not empty."),
    ZOR_ERR(KU_ERROR_DISABLED, "KU_ERROR_DISABLED. A disabled function has been called."),
    ZOR_ERR(KU_ERROR_WRONG_HARDWARE, "KU_ERROR_WRONG_HARDWARE. Wrong hardware for operation."),
    ZOR_ERR(KU_ERROR_SYNCMODE, "KU_ERROR_SYNCMODE. Illegal sync mode."),
    ZOR_ERR(KU_ERROR_IOMODE, "KU_ERROR_IOMODE. Illegal I/O mode."),
    ZOR_ERR(KU_ERROR_VIDEO_RASTER_TABLE, "KU_ERROR_VIDEO_RASTER_TABLE. Video raster table error."),
    ZOR_ERR(KU_ERROR_VIDEO_RASTER_FILE, "KU_ERROR_VIDEO_RASTER_FILE. Video raster file error."),
    ZOR_ERR(KU_ERROR_SYNC_CALCULATION, "KU_ERROR_SYNC_CALCULATION. Sync calculation failed."),
    ZOR_ERR(KU_ERROR_SYNC_OUTPUT, "KU_ERROR_SYNC_OUTPUT. Sync output error."),
    ZOR_ERR(KU_ERROR_FLASH_ERASETIMEOUT,
            "KU_ERROR_FLASH_ERASETIMEOUT. A timeout during the erase of the flash appeared."),
    ZOR_ERR(KU_ERROR_FLASH_VERIFY, "KU_ERROR_FLASH_VERIFY. Verify of the flash after programming failed."),
    ZOR_ERR(KU_ERROR_EPLD_MAGIC, "KU_ERROR_EPLD_MAGIC. An EPLD with the wrong magic number detected."),
    ZOR_ERR(KU_ERROR_EPLD_PRODUCT, "KU_ERROR_EPLD_PRODUCT. An EPLD from the wrong device detected."),
    ZOR_ERR(KU_ERROR_EPLD_CHIP, "KU_ERROR_EPLD_CHIP. An EPLD with the wrong chip ID detected."),
    ZOR_ERR(KU_ERROR_EPLD_VERSION, "KU_ERROR_EPLD_VERSION. An EPLD with the wrong version detected."),
    ZOR_ERR(KU_ERROR_NOTREADY, "KU_ERROR_NOTREADY. Operation is not ready."),
    ZOR_ERR(KU_ERROR_NOTDEBUGDRIVER, "KU_ERROR_NOTDEBUGDRIVER. Driver is not a debug driver."),
    ZOR_ERR(KU_ERROR_DRIVER_CONNECTIRQ,
            "KU_ERROR_DRIVER_CONNECTIRQ. Driver could not connect the interrupt."),
    ZOR_ERR(KU_ERROR_DRIVER_MAPIOSPACE, "KU_ERROR_DRIVER_MAPIOSPACE. Driver could not map the I/O space."),
    ZOR_ERR(KU_ERROR_DRIVER_RESOURCES,
            "KU_ERROR_DRIVER_RESOURCES. Driver did not get resources from the kernel."),
    ZOR_ERR(KU_ERROR_DRIVER_MALLOC, "KU_ERROR_DRIVER_MALLOC. Driver memory allocation failed."),
    ZOR_ERR(KU_ERROR_VSYNCPASSED, "KU_ERROR_VSYNCPASSED. Vertical sync has already passed."),
    ZOR_ERR(KU_ERROR_VSYNCFUTURE, "KU_ERROR_VSYNCFUTURE. Vertical sync is too far in the future."),
    ZOR_ERR(KU_ERROR_IOCTL_FAILED, "KU_ERROR_IOCTL_FAILED. An ioctl operation failed."),
    ZOR_ERR(KU_ERROR_FIFO_TIMEOUT, "KU_ERROR_FIFO_TIMEOUT. FIFO timed out."),
    ZOR_ERR(KU_ERROR_FIFO_PUTBUFFER, "KU_ERROR_FIFO_PUTBUFFER. FIFO could not take the buffer."),
    ZOR_ERR(KU_ERROR_SAMPLINGFREQ, "KU_ERROR_SAMPLINGFREQ. Illegal sampling frequency."),
    ZOR_ERR(KU_ERROR_MMAPFAILED, "KU_ERROR_MMAPFAILED. Memory mapping function failed."),
    ZOR_ERR(KU_ERROR_TIMEOUT, "KU_ERROR_TIMEOUT. Operation timed out."),
    ZOR_ERR(KU_ERROR_CANCELED, "KU_ERROR_CANCELED. Operation was cancelled."),
    ZOR_ERR(KU_ERROR_UNKNOWNFLASH,
            "KU_ERROR_UNKNOWNFLASH. This flash chip is not supported by the software."),
    ZOR_ERR(KU_ERROR_WRONG_COLORMODE, "KU_ERROR_WRONG_COLORMODE. Wrong color mode."),
    ZOR_ERR(KU_ERROR_DRIVER_HWPATH, "KU_ERROR_DRIVER_HWPATH. Driver hardware path error."),
    ZOR_ERR(KU_ERROR_DISPLAYONLY, "KU_ERROR_DISPLAYONLY. Device is display only."),
    ZOR_ERR(KU_ERROR_VTR_OFFLINE, "KU_ERROR_VTR_OFFLINE. VTR is offline."),
    ZOR_ERR(KU_ERROR_VTR_LOCAL, "KU_ERROR_VTR_LOCAL. VTR is in local mode."),
    ZOR_ERR(KU_ERROR_VTR_SERIAL, "KU_ERROR_VTR_SERIAL. VTR serial communication error."),
    ZOR_ERR(KU_ERROR_VTR_NAK, "KU_ERROR_VTR_NAK. VTR answered with NAK."),
    ZOR_ERR(KU_ERROR_VTR_GOTOERROR, "KU_ERROR_VTR_GOTOERROR. VTR could not reach the timecode."),
    ZOR_ERR(KU_ERROR_VTR_NOSTATUS, "KU_ERROR_VTR_NOSTATUS. VTR sent no status."),
    ZOR_ERR(KU_ERROR_VTR_NOACK, "KU_ERROR_VTR_NOACK. VTR sent no acknowledge."),
    ZOR_ERR(KU_ERROR_VTR_NOTIMECODE, "KU_ERROR_VTR_NOTIMECODE. VTR sent no timecode."),
    ZOR_ERR(KU_ERROR_VTR_NOTIMECODECHANGE, "KU_ERROR_VTR_NOTCHANGE. Timecode did not change during edit."),
    ZOR_ERR(KU_ERROR_VTR_TCORDER, "KU_ERROR_VTR_TCORDER. VTR timecodes out of order."),
    ZOR_ERR(KU_ERROR_VTR_TICKORDER, "KU_ERROR_VTR_TICKORDER. VTR ticks out of order."),
    ZOR_ERR(KU_ERROR_VTR_EDIT, "KU_ERROR_VTR_EDIT. VTR edit failed."),
    ZOR_ERR(KU_ERROR_BUFFER_NOTALIGNED, "KU_ERROR_BUFFER_NOTALIGNED. Buffer is not aligned."),
    ZOR_ERR(KU_ERROR_BUFFER_NULL, "KU_ERROR_BUFFER_NULL. Buffer is null."),
    ZOR_ERR(KU_ERROR_BUFFER_TOLARGE, "KU_ERROR_BUFFER_TOLARGE. Buffer too large."),
    ZOR_ERR(KU_ERROR_NOTFRAMESTORAGE, "KU_ERROR_NOTFRAMESTORAGE. Not a frame storage device."),
    ZOR_ERR(KU_ERROR_NOTRUNNING, "KU_ERROR_NOTRUNNING. A polled operation is no longer active."),
    ZOR_ERR(KU_ERROR_NOHSWTRANSFER, "KU_ERROR_NOHSWTRANSFER. Hardware transfer not available."),
    ZOR_ERR(KU_ERROR_INPUT_VIDEO_NOSIGNAL, "KU_ERROR_INPUT_VIDEO_NOSIGNAL. No video input signal."),
    ZOR_ERR(KU_ERROR_INPUT_VIDEO_RASTER, "KU_ERROR_INPUT_VIDEO_RASTER. Wrong video input raster."),
    ZOR_ERR(KU_ERROR_INPUT_KEY_NOSIGNAL, "KU_ERROR_INPUT_KEY_NOSIGNAL. No key input signal."),
    ZOR_ERR(KU_ERROR_INPUT_KEY_RASTER, "KU_ERROR_INPUT_KEY_RASTER. Wrong key input raster."),
    ZOR_ERR(KU_ERROR_INPUT_AUDIO_NOAESEBU, "KU_ERROR_INPUT_AUDIO_NOAESEBU. No AES/EBU audio input."),
    ZOR_ERR(KU_ERROR_TRANSFER_NOAUDIO, "KU_ERROR_TRANSFER_NOAUDIO. Transfer has no audio."),
    ZOR_ERR(KU_ERROR_FLASH_ERASEVERIFY,
            "KU_ERROR_FLASH_ERASEVERIFY. Verification of the flash erase failed."),
    ZOR_ERR(KU_ERROR_INPUT_AUDIO_FREQUENCY, "KU_ERROR_INPUT_AUDIO_FREQUENCY. Wrong audio input frequency."),
    ZOR_ERR(KU_ERROR_INPUT_AUDIO_NOAIV, "KU_ERROR_INPUT_AUDIO_NOAIV. No AIV audio input."),
    ZOR_ERR(KU_ERROR_CHECKWORD, "KU_ERROR_CHECKWORD. Checkword is wrong."),
    ZOR_ERR(KU_ERROR_CLIPDIR_NOTSELECT, "KU_ERROR_CLIPDIR_NOTSELECT. No clip directory selected."),
    ZOR_ERR(KU_ERROR_EPLD_NOTFOUND,
            "KU_ERROR_EPLD_NOTFOUND. Could not find the PLD files needed to program the hardware."),
    ZOR_ERR(KU_ERROR_PARAMETER_NEGATIVE, "KU_ERROR_PARAMETER_NEGATIVE. Parameter is negative."),
    ZOR_ERR(KU_ERROR_PARAMETER_TOLARGE, "KU_ERROR_PARAMETER_TOLARGE. Parameter too large."),
    ZOR_ERR(KU_ERROR_ALREADY_RUNNING, "KU_ERROR_ALREADY_RUNNING. Operation is already running."),
    ZOR_ERR(KU_ERROR_WRONG_OS, "KU_ERROR_WRONG_OS. Wrong operating system."),
    ZOR_ERR(KU_ERROR_TOMANYAUDIOCHANNELS, "KU_ERROR_TOMANYAUDIOCHANNELS. Too many audio channels."),
    ZOR_ERR(KU_ERROR_CLIP_BLOCKED, "KU_ERROR_CLIP_BLOCKED. Clip is blocked."),
    ZOR_ERR(KU_ERROR_CLIP_INVALID, "KU_ERROR_CLIP_INVALID. Invalid clip."),
    ZOR_ERR(KU_ERROR_FILEFORMAT, "KU_ERROR_FILEFORMAT. Wrong file format."),
    ZOR_ERR(KU_ERROR_VTR_UNDEFINEDCOMMAND, "KU_ERROR_VTR_UNDEFINEDCOMMAND. VTR command not defined."),
    ZOR_ERR(KU_ERROR_NOTASYNCCALL,
            "KU_ERROR_NOTASYNCCALL. This function cannot be called in an asynchronous mode."),
    ZOR_ERR(KU_ERROR_ASYNCNOTFOUND, "KU_ERROR_ASYNCNOTFOUND. This asynchronous call is no longer available."),
    ZOR_ERR(KU_ERROR_OBSOLETE, "KU_ERROR_OBSOLETE. A function was called that is obsolete."),
    ZOR_ERR(KU_ERROR_DRIVER_MISMATCH, "KU_ERROR_DRIVER_MISMATCH. Driver and library version mismatch."),
    ZOR_ERR(KU_ERROR_TOLERANCE, "KU_ERROR_TOLERANCE. Value out of tolerance."),
    ZOR_ERR(KU_ERROR_NOTAVAILABLE, "KU_ERROR_NOTAVAILABLE. Not available."),
    ZOR_ERR(KU_ERROR_DATARATE, "KU_ERROR_DATARATE. Illegal data rate."),
    ZOR_ERR(KU_ERROR_WRONGMODE, "KU_ERROR_WRONGMODE. Wrong mode for operation."),
    ZOR_ERR(KU_ERROR_FIFOOPENED,
            "KU_ERROR_FIFOOPENED. This command cannot be done while the FIFO is opened."),
    ZOR_ERR(KU_ERROR_NOINPUTANDOUTPUT,
            "KU_ERROR_NOINPUTANDOUTPUT. Input and output cannot be used together."),
    ZOR_ERR(KU_ERROR_FIFOCLOSED,
            "KU_ERROR_FIFOCLOSED. This command cannot be done while the FIFO is closed."),
    ZOR_ERR(KU_ERROR_ALREADY_OPENED, "KU_ERROR_ALREADY_OPENED. The resource is already opened."),
    ZOR_ERR(KU_ERROR_ALREADY_CLOSED, "KU_ERROR_ALREADY_CLOSED. The resource is already closed."),
    ZOR_ERR(KU_ERROR_ANCONSWITCHINGLINE, "KU_ERROR_ANCONSWITCHINGLINE. Ancillary data on switching line."),
    ZOR_ERR(KU_ERROR_WRONG_BITDEPTH, "KU_ERROR_WRONG_BITDEPTH. Wrong bit depth."),
    ZOR_ERR(KU_ERROR_NOTFORDDR, "KU_ERROR_NOTFORDDR. Not supported for DDR."),
    ZOR_ERR(KU_ERROR_KUOPENSTRING, "KU_ERROR_KUOPENSTRING. There is a syntax error in the ku_open() string."),
    ZOR_ERR(KU_ERROR_DEVICEINUSE, "KU_ERROR_DEVICEINUSE. The device is in use."),
    ZOR_ERR(KU_ERROR_DEVICENOTFOUND, "KU_ERROR_DEVICENOTFOUND. The device could not be found."),
    ZOR_ERR(KU_ERROR_FLASH_WRITE, "KU_ERROR_FLASH_WRITE. Flash write failed."),
    ZOR_ERR(KU_ERROR_CLIP_NOTCREATED, "KU_ERROR_CLIP_NOTCREATED. Clip was not created."),
    ZOR_ERR(KU_ERROR_CLIP_TOOBIG, "KU_ERROR_CLIP_TOOBIG. Clip too big."),
    ZOR_ERR(KU_ERROR_INTERNALMAGIC, "KU_ERROR_INTERNALMAGIC. An internal library check failed."),
    ZOR_ERR(KU_ERROR_OPENTYPE, "KU_ERROR_OPENTYPE. You have not opened this resource."),
    ZOR_ERR(KU_ERROR_DRIVER_MEMORY, "KU_ERROR_DRIVER_MEMORY. Driver memory error."),
    ZOR_ERR(KU_ERROR_DRIVER_MEMORYMATCH, "KU_ERROR_DRIVER_MEMORYMATCH. Driver memory mismatch."),
    ZOR_ERR(KU_ERROR_CLIP_PROTECTED, "KU_ERROR_CLIP_PROTECTED. Clip is protected."),
    ZOR_ERR(KU_ERROR_SYNCDELAY, "KU_ERROR_SYNCDELAY. Illegal sync delay."),
    ZOR_ERR(KU_ERROR_DRIVER_BADPCIMAPPING, "KU_ERROR_DRIVER_BADPCIMAPPING. Driver has a bad PCI mapping."),
    ZOR_ERR(KU_ERROR_SERIALNUMBER, "KU_ERROR_SERIALNUMBER. Wrong serial number."),
    ZOR_ERR(KU_ERROR_FILEEXISTS, "KU_ERROR_FILEEXISTS. File already exists."),
    ZOR_ERR(KU_ERROR_DIRCREATE, "KU_ERROR_DIRCREATE. Couldn't create directory."),
    ZOR_ERR(KU_ERROR_USERNOTALLOWED, "KU_ERROR_USERNOTALLOWED. User not allowed."),
    ZOR_ERR(KU_ERROR_MALLOC_FRAGMENTED, "KU_ERROR_MALLOC_FRAGMENTED. Memory too fragmented."),
    ZOR_ERR(KU_ERROR_HIGH_MEMORY, "KU_ERROR_HIGH_MEMORY. High memory cannot be used."),
    ZOR_ERR(KU_ERROR_INPUT_VIDEO_DETECTING,
            "KU_ERROR_INPUT_VIDEO_DETECTING. Video input still being detected."),
    ZOR_ERR(KU_ERROR_WRONG_PCISPEED, "KU_ERROR_WRONG_PCISPEED. Wrong PCI speed."),
    ZOR_ERR(KU_ERROR_FIFO_STOPPED, "KU_ERROR_FIFO_STOPPED. FIFO is stopped."),
    ZOR_ERR(KU_ERROR_INF_MISMATCH, "KU_ERROR_INF_MISMATCH. Driver installation file mismatch."),
    ZOR_ERR(KU_ERROR_SYNC_MISSING, "KU_ERROR_SYNC_MISSING. Sync signal missing."),
    ZOR_ERR(KU_ERROR_JACK_INVALID, "KU_ERROR_JACK_INVALID. Invalid jack."),
    ZOR_ERR(KU_ERROR_JACK_ASSIGNMENT, "KU_ERROR_JACK_ASSIGNMENT. Jack assignment error."),
    ZOR_ERR(KU_ERROR_JACK_NOTASSIGNED, "KU_ERROR_JACK_NOTASSIGNED. Jack not assigned."),
    ZOR_ERR(KU_ERROR_JPEG2K_CODESTREAM, "KU_ERROR_JPEG2K_CODESTREAM. Invalid JPEG2000 codestream."),
    ZOR_ERR(KU_ERROR_NODATA, "KU_ERROR_NODATA. No data provided."),
    ZOR_ERR(KU_ERROR_JACK_NOBYPASS, "KU_ERROR_JACK_NOBYPASS. Jack has no bypass."),
    ZOR_ERR(KU_ERROR_VERSION, "KU_ERROR_VERSION. Version mismatch detected."),
    ZOR_ERR(KU_ERROR_VOLTAGE_TOOLOW, "KU_ERROR_VOLTAGE_TOOLOW. Voltage too low."),
    ZOR_ERR(KU_ERROR_VOLTAGE_TOOHIGH, "KU_ERROR_VOLTAGE_TOOHIGH. Voltage too high."),
    ZOR_ERR(KU_ERROR_FANSPEED, "KU_ERROR_FANSPEED. Fan speed too low."),
    ZOR_ERR(KU_ERROR_TEMPERATURE, "KU_ERROR_TEMPERATURE. Temperature too high."),
    ZOR_ERR(KU_ERROR_IOCHANNEL_INVALID, "KU_ERROR_IOCHANNEL_INVALID. Invalid I/O channel."),
    ZOR_ERR(KU_ERROR_DRIVER_MAPPEDSIZE, "KU_ERROR_DRIVER_MAPPEDSIZE. Driver mapped size too small."),
    ZOR_ERR(KU_ERROR_MULTICHANNEL_RASTER,
            "KU_ERROR_MULTICHANNEL_RASTER. Raster not supported in multichannel mode."),
    ZOR_ERR(KU_ERROR_DRIVER_HWCHECK, "KU_ERROR_DRIVER_HWCHECK. Driver hardware check failed."),
    ZOR_ERR(KU_ERROR_DRIVER_MEMORYINIT, "KU_ERROR_DRIVER_MEMORYINIT. Driver memory initialization failed."),
    ZOR_ERR(KU_ERROR_SLEEPING,
            "KU_ERROR_SLEEPING. Driver is still in sleep mode. Please reopen video board."),
    ZOR_ERR(KU_ERROR_MISSING_SLAVE_TASK, "KU_ERROR_MISSING_SLAVE_TASK. Slave task missing."),
    ZOR_ERR(KU_ERROR_RESOURCENOTAVAILABLE, "KU_ERROR_RESOURCENOTAVAILABLE. Resource not available."),
    ZOR_ERR(KU_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5,
            "KU_ERROR_WRONGMODE_QUADMODE_DUALLINK_1GB5. Quad mode not possible with dual link 1.5G."),
    ZOR_ERR(KU_ERROR_JPEG2K_DECODE, "KU_ERROR_JPEG2K_DECODE. JPEG2000 decode failed."),
    ZOR_ERR(KU_ERROR_WRONG_TIME, "KU_ERROR_WRONG_TIME. Illegal time detected."),
    ZOR_ERR(KU_ERROR_DIRECT_NULL, "KU_ERROR_DIRECT_NULL. Direct API handle is null."),
    ZOR_ERR(KU_ERROR_DIRECT_INVALID, "KU_ERROR_DIRECT_INVALID. Invalid Direct API handle."),
    ZOR_ERR(KU_ERROR_DIRECT_BUFFER_INDEX, "KU_ERROR_DIRECT_BUFFER_INDEX. Invalid Direct API buffer index."),
    ZOR_ERR(KU_ERROR_DIRECT_BUFFER_ALREADY_BOUND,
            "KU_ERROR_DIRECT_BUFFER_ALREADY_BOUND. Direct API buffer already bound."),
    ZOR_ERR(KU_ERROR_DIRECT_BUFFER_NOT_BOUND,
            "KU_ERROR_DIRECT_BUFFER_NOT_BOUND. Direct API buffer not bound."),
    ZOR_ERR(KU_ERROR_DIRECT_BUFFER_SYNC, "KU_ERROR_DIRECT_BUFFER_SYNC. Direct API buffer sync failed."),
    ZOR_ERR(KU_ERROR_DIRECT_TIMECODE_ALREADY_BOUND,
            "KU_ERROR_DIRECT_TIMECODE_ALREADY_BOUND. Direct API timecode already bound."),
    ZOR_ERR(KU_ERROR_DIRECT_TIMECODE_NOT_BOUND,
            "KU_ERROR_DIRECT_TIMECODE_NOT_BOUND. Direct API timecode not bound."),
    ZOR_ERR(KU_ERROR_DIRECT_TEXTURE_INVALID, "KU_ERROR_DIRECT_TEXTURE_INVALID. Invalid Direct API texture."),
    ZOR_ERR(KU_ERROR_DIRECT_OPENED,
            "KU_ERROR_DIRECT_OPENED. This command cannot be done when a Direct API instance is opened."),
    ZOR_ERR(KU_ERROR_DIRECT_CLOSED,
            "KU_ERROR_DIRECT_CLOSED. This command cannot be done when a Direct API instance is closed."),
    ZOR_ERR(KU_ERROR_DIRECT_STARTED,
            "KU_ERROR_DIRECT_STARTED. This command cannot be done when a Direct API instance is started."),
    ZOR_ERR(KU_ERROR_DIRECT_STOPPED,
            "KU_ERROR_DIRECT_STOPPED. This command cannot be done when a Direct API instance is stopped."),
    ZOR_ERR(KU_ERROR_DIRECT_STORAGEMODE_INVALID,
            "KU_ERROR_DIRECT_STORAGEMODE_INVALID. Invalid Direct API storage mode."),
    ZOR_ERR(KU_ERROR_DIRECT_CUDA_PTR_INVALID, "KU_ERROR_DIRECT_CUDA_PTR_INVALID. Invalid CUDA pointer."),
    ZOR_ERR(KU_ERROR_DIRECT_CUDA_ARRAY_INVALID, "KU_ERROR_DIRECT_CUDA_ARRAY_INVALID. Invalid CUDA array."),
    ZOR_ERR(KU_ERROR_DIRECT_DIRECT3D_INVALID, "KU_ERROR_DIRECT_DIRECT3D_INVALID. Invalid Direct3D resource."),
    ZOR_ERR(KU_ERROR_WRONGMODE_ROUTING, "KU_ERROR_WRONGMODE_ROUTING. Wrong routing mode."),
    ZOR_ERR(KU_ERROR_WRONGMODE_MULTICHANNEL, "KU_ERROR_WRONGMODE_MULTICHANNEL. Wrong multichannel mode."),
    ZOR_ERR(KU_ERROR_DIRECT_ANC_ALREADY_BOUND,
            "KU_ERROR_DIRECT_ANC_ALREADY_BOUND. Direct API ancillary buffer already bound."),
    ZOR_ERR(KU_ERROR_VIDEOINIT, "KU_ERROR_VIDEOINIT. Video initialization failed."),
    ZOR_ERR(KU_ERROR_DEVICELOST, "KU_ERROR_DEVICELOST. The device was lost due to hotplug event."),
    ZOR_ERR(KU_ERROR_JPEG2K_RATECONTROL, "KU_ERROR_JPEG2K_RATECONTROL. JPEG2000 rate control failed."),
    ZOR_ERR(KU_ERROR_INPUT_VIDEO_INSTABLE, "KU_ERROR_INPUT_VIDEO_INSTABLE. Video input is unstable."),
    ZOR_ERR(KU_ERROR_32BITOVERFLOW,
            "KU_ERROR_32BITOVERFLOW. 32bit overflow detected, use 64bit bit capable functions instead."),
    error{MAXERRCODE, "MAXERRCODE", "Sorry, no error text available."},
};

#undef ZOR_ERR

// Counts the closing MAXERRCODE row as well, so a loop that must leave that row out has to stop
// one earlier.
constexpr std::size_t error_count = std::size(global_zor_errors);
// The last row does two jobs: its code marks the upper end of the range, and its text is the
// answer for codes that have no row. A new row therefore goes above it, at the place its number
// demands.
constexpr const error &end_entry = global_zor_errors[error_count - 1];

// Texts whose name part differs from the enumerator.
struct respelling {
    // Key into the table: the row whose text is allowed to differ.
    int code;
    // Just the name part as it stands in the text, without the ". " that follows it there.
    std::string_view spelled;
};
// This list relaxes the text check alone; the comparison with the enumeration still uses the row's
// real name. If one of these texts is changed to the enumerator's spelling, its entry here must go
// too, because the check would go on demanding the old spelling and stop the build.
constexpr respelling respellings[] = {
    {KU_ERROR_PARTITION_NOENTRY, "KU_ERROR_PATTITION_NOENTRY"},
    {KU_ERROR_VTR_NOTIMECODECHANGE, "KU_ERROR_VTR_NOTCHANGE"},
};

// Proves the two facts the index relies on: the table's codes lie between KU_ACTIVE and
// MAXERRCODE, and no code occurs twice.
constexpr bool ascending_from_active_to_end()
{
    // The ends are tested on their own because rising order says nothing about where the table
    // starts or stops. The last row in particular must be MAXERRCODE, since its text serves as the
    // fallback.
    if (global_zor_errors[0].code != KU_ACTIVE || end_entry.code != MAXERRCODE)
        return false;
    // Starts at 1 because each step looks back at row i - 1.
    for (std::size_t i = 1; i < error_count; ++i) {
        // Equal codes fail as well as falling ones. With two rows for one code, a scan that stops
        // at the first match would never reach the second text.
        if (global_zor_errors[i - 1].code >= global_zor_errors[i].code)
            return false;
    }
    return true;
}

// Gives the name a row's text has to start with: the listed respelling if the code has one, else
// the enumerator's name. For KU_ERROR_PARTITION_NOENTRY that is "KU_ERROR_PATTITION_NOENTRY"; for
// KU_ERROR_SCSI it is the name unchanged.
constexpr std::string_view spelled_name(const error &e)
{
    // A plain scan is enough: the list is tiny and the function is used in a compile-time check,
    // so it costs nothing when the program runs.
    for (const respelling &r : respellings) {
        if (r.code == e.code)
            return r.spelled;
    }
    // The conversion to string_view measures the literal up to its terminating zero, so the name
    // must not be null.
    return e.name;
}

// KU_ACTIVE and KU_OK read as their bare names; every error reads
// "<name>. <sentence>" with the sentence ending in a full stop.
constexpr bool texts_begin_with_their_names()
{
    // The bound i + 1 < error_count leaves out the closing row, whose text is a plain sentence
    // that does not begin with MAXERRCODE and would fail the test.
    for (std::size_t i = 0; i + 1 < error_count; ++i) {
        const error &e = global_zor_errors[i];
        // Viewed as string_view so that the comparisons below look at characters and not at
        // pointer values.
        std::string_view text = e.text;
        std::string_view name = spelled_name(e);
        // The table ascends from KU_ACTIVE and KU_OK is its second row, so this condition picks
        // out exactly those two and leaves the errors for the sentence test.
        if (e.code <= KU_OK) {
            // Demands equality, not just a matching start: adding a sentence to either of these
            // two texts stops the build.
            if (text != name)
                return false;
            // A bare name has no ". " and no closing full stop, so it must not fall through to the
            // test for errors.
            continue;
        }
        // The order matters: starts_with first proves that the text is at least as long as the
        // name, and without that substr could throw. For "KU_ERROR_SCSI. SCSI error." the rest
        // after the name is ". SCSI error.", 13 characters, and passes. The minimum of 4 stands
        // for ". ", one character and the full stop, so a rest of ". ." fails. Requiring ". "
        // right after the name also catches a longer name: "KU_ERROR_SCSIWRITE. ..." starts with
        // KU_ERROR_SCSI, but its rest begins with "WRITE".
        if (!text.starts_with(name) || text.substr(name.size()).size() < 4 ||
            !text.substr(name.size()).starts_with(". ") || !text.ends_with('.'))
            return false;
    }
    return true;
}

// The compiler spells a non-type template argument of enumeration type by
// its enumerator when there is one, and as a cast otherwise; this gives a
// compile-time list of the enumeration to hold the table against.
template <ku_result V>
constexpr std::string_view enumerator_name()
{
    // __PRETTY_FUNCTION__ is an extension of GCC and Clang, not standard C++. It contains the
    // template arguments in readable form, for instance "[with ku_result V = KU_OK; ...]" from GCC
    // or "[V = KU_OK]" from Clang.
    std::string_view f = __PRETTY_FUNCTION__;
    // The search text contains the template parameter's name, so renaming V means changing this
    // string and keeping the skip below in step with it.
    std::size_t at = f.find("V = ");
    // With a compiler that words it differently the result is empty, which the caller reads as "no
    // enumerator here". Codes that have a row then fail the comparison, so the build stops and the
    // check does not pass by accident.
    if (at == std::string_view::npos)
        return {};
    // Steps over the four characters of "V = " to the first character of the value.
    at += 4;
    // A semicolon ends the value in GCC's form and a closing bracket in Clang's; whichever comes
    // first is taken. Should neither be found, substr cuts the overlong length at the end of the
    // string.
    std::size_t end = f.find_first_of(";]", at);
    std::string_view n = f.substr(at, end - at);
    // A value without an enumerator is printed as a cast such as "(ku_result)5", so its first
    // character is a parenthesis and not a letter or underscore. That one character separates a
    // name from a gap in the numbering. The empty test has to come first, as n[0] may not be read
    // on an empty view.
    if (n.empty() || !((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z') || n[0] == '_'))
        return {};
    // The view points into the function's own name string, which has static lifetime, so it stays
    // valid after the return.
    return n;
}

// Works in both directions: a code with a row must have an enumerator of the same name, and a code
// without a row must have no enumerator at all. So neither a forgotten row nor a row for a removed
// status gets through.
constexpr bool entry_matches_enumerator(int code, std::string_view enumerator)
{
    for (const error &e : global_zor_errors) {
        // The first row with the code decides. The ascending check makes sure there is no second
        // one.
        if (e.code == code)
            return enumerator == e.name;
    }
    // No row has this code, which is right only for a gap in the enumeration. Example: a new
    // status added below MAXERRCODE without a table row arrives here with its name, the result is
    // false, and the build stops.
    return enumerator.empty();
}

// The lowest code, and the offset between codes and array positions: subtracting it from KU_ACTIVE
// gives position 0.
constexpr int first_code = KU_ACTIVE;
// Both ends count, hence the + 1: codes from -1 to 3, for example, would need 5 places. The span
// includes the gaps, so the array and the number of enumerator_name instances grow with the
// numeric range and not with the number of rows.
constexpr int code_span = MAXERRCODE - KU_ACTIVE + 1;

// The code must be a template argument for enumerator_name, and a loop variable cannot be one. The
// integer sequence supplies the offsets 0 to code_span - 1 as constants instead.
template <int... I>
constexpr bool table_matches_enumeration(std::integer_sequence<int, I...>)
{
    // The fold joins one comparison per code with &&, so a single mismatch makes the whole result
    // false. Offset 0 tests KU_ACTIVE, and offset code_span - 1 tests MAXERRCODE, which is why the
    // closing row carries a name too.
    return (
        entry_matches_enumerator(first_code + I, enumerator_name<static_cast<ku_result>(first_code + I)>()) &&
        ...);
}

// Fails when a row is put in the wrong place, even if its code and text are correct.
static_assert(ascending_from_active_to_end(), "error table must ascend from KU_ACTIVE to MAXERRCODE");
// Protects callers that match on the start of a text: a mistyped name in a new row does not
// compile unless it is entered in respellings.
static_assert(texts_begin_with_their_names(), "every error text starts with its name and \". \"");
// Looks at values from KU_ACTIVE to MAXERRCODE and no further. An enumerator numbered outside that
// range would go unnoticed here, and the lookup would answer it with the closing text.
static_assert(table_matches_enumeration(std::make_integer_sequence<int, code_span>{}),
              "the error table lists exactly the status enumeration, under its names");

// Direct index from code to text, giving what a scan of the table from its
// first entry gives: the first entry with the code, else the end text.
constexpr std::array<const char *, code_span> make_text_index()
{
    // The braces set the pointers to null first; the loop then gives each place a text, so no null
    // remains.
    std::array<const char *, code_span> index{};
    // Visits codes and not rows, so the gaps between rows get a place and a text as well.
    for (int i = 0; i < code_span; ++i) {
        const char *text = end_entry.text;
        for (const error &e : global_zor_errors) {
            // The second condition makes the closing row match whatever code is sought. A code in
            // a gap passes by the other rows and ends there with "Sorry, no error text available."
            if (e.code == first_code + i || e.code == MAXERRCODE) {
                text = e.text;
                // Needed for the result, not just for speed: without it the scan would go on to
                // the closing row, which matches too, and each place would end up with the
                // fallback text.
                break;
            }
        }
        // Place i belongs to code first_code + i; the lookup undoes this with the same offset, so
        // both must change together.
        index[static_cast<std::size_t>(i)] = text;
    }
    return index;
}

// Being constexpr, the array is filled by the compiler. The nested scan costs build time only, and
// there is no initialization order to worry about when other static objects ask for a text at
// startup.
constexpr std::array<const char *, code_span> text_index = make_text_index();

} // namespace

extern "C" {

// Accepts any int and does not return null. Codes outside the range and codes in a gap both give
// the closing text, so a caller cannot tell the two cases apart by the result.
const char *ku_geterrortext(int errorcode)
{
    // Must come before the subtraction below: a code under first_code would give a negative
    // offset, which turns into a huge index when cast to std::size_t. Inside the range the
    // subtraction cannot overflow either.
    if (errorcode < first_code || errorcode > MAXERRCODE)
        return end_entry.text;
    // KU_ACTIVE reads place 0 and MAXERRCODE reads place code_span - 1, the last one.
    return text_index[static_cast<std::size_t>(errorcode - first_code)];
}

// The handle is not looked at, so the call also works with a null handle, for instance after a
// failed open.
const char *ku_errorstring(ku_handle * /*ku*/, int errorcode) { return ku_geterrortext(errorcode); }

// Writes the text and a line feed to stderr, apart from the two dialog reports below, which go to
// stdout. The handle is ignored here as well.
void ku_errorprint(ku_handle * /*ku*/, int errorcode)
{
    // Goes to fprintf as an argument and not as the format, so a percent sign in a table text
    // would be printed as it stands.
    const char *text = ku_geterrortext(errorcode);
    if (text[0] != '\0')
        std::fprintf(stderr, "%s\n", text);
    else
        std::fprintf(stderr, "Error code %d / 0x%x\n", errorcode, static_cast<unsigned>(errorcode));
}

// Prints a printf-style message to stdout exactly as given, with no line feed added. The format
// must not be null, and the arguments must fit it in number and type, as with printf.
int ox_error_dialog(const char *format, ...)
{
    va_list args;
    // Has to name the last fixed parameter, so a parameter added after format would need a change
    // here.
    va_start(args, format);
    // Uses up args: printing the same arguments a second time would need a va_copy made before
    // this call.
    std::vprintf(format, args);
    // The standard requires va_end in the function that called va_start, so an early return must
    // not be put between them.
    va_end(args);
    // The result is 0 whatever vprintf reports, so it tells the caller nothing about whether the
    // message was written.
    return 0;
}

// The program carries on after the report, so no line feed is forced.
void ox_assert_dialog(const char *test, const char *file, int line)
{
    std::printf("Assert Failed\n%s\nFile:'%s':%d", test, file, line);
}

} // extern "C"
