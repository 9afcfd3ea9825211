// Wire layouts of the video requests as the driver sees them: unsigned
// 32-bit little-endian words after the 16-byte header.  Laid out here
// because the public header does not carry them; the static_asserts pin
// every size and the offsets the answers rely on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vizovi.h"

namespace zorsim::video {

// Request codes of the video services.
inline constexpr uint32_t req_tick = 16;
inline constexpr uint32_t req_version = 17;
inline constexpr uint32_t req_video = 21;
inline constexpr uint32_t req_opmode = 23;
inline constexpr uint32_t req_mastertcinfo = 24;
inline constexpr uint32_t req_masterinfo = 26;
// slave_mode() takes commands 0, 2 and 3 and answers KU_ERROR_PARAMETER to others. It reads the
// record as oxlink_slave, so no struct below describes it.
inline constexpr uint32_t req_slave = 28;
inline constexpr uint32_t req_slaveinfo_get = 29;
inline constexpr uint32_t req_slaveinfo_set = 30;
inline constexpr uint32_t req_memory = 41;
inline constexpr uint32_t req_memoryinfo = 42;
inline constexpr uint32_t req_memorysetup = 49;
inline constexpr uint32_t req_clock = 61;
inline constexpr uint32_t req_rasterinfo = 64;
inline constexpr uint32_t req_dma = 77;
inline constexpr uint32_t req_menu = 81;
// slave_list() fills this one as oxlink_slaveinfolistv3 and returns KU_ERROR_VERSION unless the
// record's version word is 3.
inline constexpr uint32_t req_slaveinfolistv3 = 93;
inline constexpr uint32_t req_capture = 95;
inline constexpr uint32_t req_monitorinfo = 99;
inline constexpr uint32_t req_timecode_feedback = 100;
inline constexpr uint32_t req_option_at = 101;
inline constexpr uint32_t req_jack = 102;
inline constexpr uint32_t req_masterraw = 103;
inline constexpr uint32_t req_lutoffset = 104;
inline constexpr uint32_t req_captureinfo = 105;
inline constexpr uint32_t req_jackmemory = 106;
inline constexpr uint32_t req_jackoffset = 107;
inline constexpr uint32_t req_hwverify = 108;
inline constexpr uint32_t req_kdmkey_load = 122;
inline constexpr uint32_t req_kdmkey_readback = 124;
inline constexpr uint32_t req_realtimeclock = 128;
inline constexpr uint32_t req_publickey = 129;
inline constexpr uint32_t req_random = 130;
inline constexpr uint32_t req_lutdata = 131;
inline constexpr uint32_t req_slaveinfo_vdcp = 136;
// Has no struct below: capture_wait_size gives the whole record, 16 header bytes and 16 words of
// 4, 80 in all.
inline constexpr uint32_t req_capture_wait = 146;
inline constexpr uint32_t req_jack_matrix = 153;
inline constexpr uint32_t req_slavevdcphook = 158;
inline constexpr uint32_t req_channel_resources = 159;
inline constexpr uint32_t req_hw_periph = 160;

// Request 21.
struct VideoRecord {
    // The header has to stay first, since the offsets count its 16 bytes: word n after it, from 0,
    // lies at 16 + 4n.
    oxlink_base base;
    uint32_t flags, mode, sync, hdelay, carrier, svhs, vdelay, xsize, ysize, nbits, overlay, inputport,
        genlock, format, fps, interlace, streamer, field1size, field2size, iomode, dropframe, syncout,
        outduringrec, fieldcount, segmented, syncoutdelay, rasterid, gamma, gamma_red, gamma_green,
        gamma_blue, matrix, pad1, syncoutvdelay, syncstate, pulldownfps;
};
static_assert(sizeof(VideoRecord) == 160);
// fps is word 14, so 16 + 56 = 72, and iomode is word 19, so 16 + 76 = 92. A field inserted or
// dropped ahead of either one moves it and stops the build.
static_assert(offsetof(VideoRecord, fps) == 72 && offsetof(VideoRecord, iomode) == 92);
static_assert(offsetof(VideoRecord, rasterid) == 120 && offsetof(VideoRecord, pulldownfps) == 156);

// Request 26.
struct MasterInfoRecord {
    oxlink_base base;
    uint32_t vtr_flags, vtr_error, vtr_timecode, vtr_tolerance, vtr_parktime, vtr_editlag, vtr_preroll,
        vtr_postroll, vtr_device, vtr_inpoint, vtr_nframes, vtr_mode, vtr_state, vtr_edittick_low, vtr_info,
        vtr_preset, vtr_autopark, vtr_editing, vtr_timetick_low, vtr_disoffset, vtr_recoffset, vtr_tctype,
        vtr_devaction, vtr_devactiontick_low;
    uint32_t vtr_infobits[4];
    // The upper halves of the three ticks whose _low words stand in the list above. Each pair lies
    // apart, vtr_edittick at 68 and 128 for instance, so a 64-bit tick has to be split and written
    // as two words.
    uint32_t vtr_edittick_high, vtr_timetick_high, vtr_devactiontick_high;
    uint32_t pad[16];
};
static_assert(sizeof(MasterInfoRecord) == 204);
static_assert(offsetof(MasterInfoRecord, vtr_tctype) == 100 &&
              offsetof(MasterInfoRecord, vtr_infobits) == 112);
static_assert(offsetof(MasterInfoRecord, vtr_devactiontick_high) == 136);

// Request 42.
struct MemoryInfoRecord {
    oxlink_base base;
    // The words are unsigned, so an open-ended out point of -1 reads as 0xFFFFFFFF, the value
    // run_end() turns into the end of the memory.
    uint32_t inpoint, outpoint, nframes, position, speed, speedbase, compression, xsize, ysize, framesize,
        memorysize_low, format, repeat, slowmotion, fastmotion, loopmode, nbits, delay, fps, interlace,
        posfield, streamer, dmahsw, preset, dropframe, videoformat, audioformat, segmented, fieldcount,
        pulldown, nbit10type, yuvmatrix, nbittype, abits, achannels, afrequency, memorysize_high;
};
// 164 is no multiple of 8: a uint64_t member would raise the struct's alignment and round its size
// up to 168. The memory size therefore stays two words, at 56 and 160.
static_assert(sizeof(MemoryInfoRecord) == 164);
static_assert(offsetof(MemoryInfoRecord, memorysize_low) == 56 && offsetof(MemoryInfoRecord, fps) == 88);
static_assert(offsetof(MemoryInfoRecord, achannels) == 152 &&
              offsetof(MemoryInfoRecord, memorysize_high) == 160);

// Request 17.
struct VersionRecord {
    oxlink_base base;
    // The parts of the version number are not neighbours: major and minor are at 16 and 20, patch
    // at 36 and fix at 84.
    uint32_t version_major, version_minor, command, videocards, epldoptions, version_patch, loaderror,
        serialnumber, cardtype, debugdriver, cardoptions, audiocards, cardversion, epldversion, epldloaderror,
        devmode, reserved, version_fix;
};
static_assert(sizeof(VersionRecord) == 88);
static_assert(offsetof(VersionRecord, serialnumber) == 44 && offsetof(VersionRecord, devmode) == 76);

// Request 108.
struct HwVerifyRecord {
    oxlink_base base;
    uint32_t queryindex, queryparam, expectedvalue, actualvalue, divisor;
    uint32_t pad[8];
};
static_assert(sizeof(HwVerifyRecord) == 68 && offsetof(HwVerifyRecord, divisor) == 32);

// The raster table entry, 332 bytes, signed words.
struct RasterHead {
    // The text fields have fixed lengths, 8 and 48 bytes. Both are multiples of 4, so no padding
    // arises and lines falls at 8 + 4 + 48 = 60.
    char id[8];
    int32_t sdata;
    char name[48];
    int32_t lines, vrate, ilace, il_id, dfreq, dsout, rfreq, pels, clen, cdly, hlen, hdly;
    int32_t vlen[4], svlen[4], vdly[4], svdly[4];
    int32_t dvihsoffset, dvihswidth, dvivsoffset, dvivswidth;
    // These 64 bytes keep vmod at its place, 188 + 64 = 252; a new field here has to take its
    // words out of the array.
    int32_t reserved1[16];
    int32_t vmod, svind, shlen, shdly;
    int32_t sof[4];
    int32_t options, group;
    int32_t reserved2[2];
    int32_t disable, clormap, nbitmap, abitmap, index, supported;
    int32_t unused[2];
};
static_assert(sizeof(RasterHead) == 332);
static_assert(offsetof(RasterHead, lines) == 60 && offsetof(RasterHead, vlen) == 108);
static_assert(offsetof(RasterHead, vmod) == 252 && offsetof(RasterHead, index) == 316);

// Request 64.
struct RasterInfoRecord {
    oxlink_base base;
    uint32_t rasterid, nrasters, command;
    // Three words and these seven take 40 bytes after the header, which puts rmhead at 56; with
    // its 332 bytes the record ends at 388.
    uint32_t spare[7];
    RasterHead rmhead;
};
static_assert(sizeof(RasterInfoRecord) == 388 && offsetof(RasterInfoRecord, rmhead) == 56);

// Request 99.
struct MonitorInfoRecord {
    oxlink_base base;
    uint32_t map;
    uint32_t pad[7];
    uint8_t buffer[256];
};
static_assert(sizeof(MonitorInfoRecord) == 304 && offsetof(MonitorInfoRecord, buffer) == 48);

// One direction of request 100.
struct TimecodeSection {
    uint32_t size, tick_low, altc_tc, altc_ub, altc_received;
    uint32_t avitc_tc[2], avitc_ub[2], afilm_tc[2], afilm_ub[2], aprod_tc[2], aprod_ub[2];
    uint32_t vtr_tc, vtr_ub, vtr_received, dltc_tc, dltc_ub;
    uint32_t dvitc_tc[2], dvitc_ub[2], dfilm_tc[2], dfilm_ub[2], dprod_tc[2], dprod_ub[2];
    // The upper half of tick_low, 132 bytes further on. Inside request 100 it lies at 16 + 136 =
    // 152 for output and 280 + 136 = 416 for input.
    uint32_t tick_high;
    uint32_t pad[31];
};
static_assert(sizeof(TimecodeSection) == 264);
static_assert(offsetof(TimecodeSection, vtr_tc) == 68 && offsetof(TimecodeSection, tick_high) == 136);

// Request 100.
struct TimecodeFeedbackRecord {
    oxlink_base base;
    TimecodeSection output;
    TimecodeSection input;
};
static_assert(sizeof(TimecodeFeedbackRecord) == 544 && offsetof(TimecodeFeedbackRecord, input) == 280);

// Request 128.
struct RealTimeClockRecord {
    oxlink_base base;
    uint32_t command, flags;
    // Six words fill the gap from 24 to 48, where the date begins.
    uint32_t pad[6];
    uint32_t year, month, day, weekday, hours, minutes, seconds, microseconds;
};
static_assert(sizeof(RealTimeClockRecord) == 80 && offsetof(RealTimeClockRecord, year) == 48);

// Request 16.
struct TickRecord {
    oxlink_base base;
    uint32_t tick_low, command, value, recordvsync;
    // The four words before them end at 32, a multiple of 8, so these 64-bit fields need no
    // padding in front.
    uint64_t recordclock, displayclock;
    // The low clock word comes first here, at 92, then the high one at 96; ClockRecord and
    // CaptureRecord have them the other way round.
    uint32_t recordlost, displaylost, recordaddr_low, displayaddr_low, recordframe, displayframe,
        recordtick_low, displaytick_low, openprogram, opentick_low, closetick_low, clock_low, clock_high,
        recordaddr_high, displayaddr_high, tick_high, recordtick_high, displaytick_high, opentick_high,
        closetick_high;
    uint32_t pad[11];
};
// The named fields end at 172. The 64-bit clocks align the struct to 8, so four unnamed bytes
// follow pad and make it 176.
static_assert(sizeof(TickRecord) == 176);
static_assert(offsetof(TickRecord, recordclock) == 32 && offsetof(TickRecord, recordlost) == 48);
static_assert(offsetof(TickRecord, clock_low) == 92 && offsetof(TickRecord, closetick_high) == 124);

// Request 61.
struct ClockRecord {
    oxlink_base base;
    // The high clock word precedes the low one, while the tick has its low word at 20 and its high
    // word at 32.
    uint32_t command, tick_low, clock_high, clock_low, tick_high;
    uint32_t pad[16];
};
static_assert(sizeof(ClockRecord) == 100 && offsetof(ClockRecord, tick_high) == 32);

// Request 146: the header and sixteen zero words.
inline constexpr uint32_t capture_wait_size = 80;

// Request 95: a capture into the caller's buffer at addr.
struct CaptureRecord {
    oxlink_base base;
    uint64_t addr;
    // The order of halves varies: usercookie has its high word first, proxyid its low word, and
    // offset, cookie and tick have their high words at the end of the list, at 160, 164 and 168.
    uint32_t size, flags, offset_low, tick_low, clock_high, clock_low, xsize, ysize, storagemode, xoffset,
        yoffset, dataoffset, lineoffset, cookie_low, matrixtype, iomatrixtype, timecode, framenumber,
        buffertype, ltc, vitc, vtrslave, vtrmaster, dltc, dvitc, eyemode, audioformat, audiooffset, audiosize,
        usercookie_high, usercookie_low, audiomute, proxyid_low, proxyid_high, offset_high, cookie_high,
        tick_high;
    uint32_t pad[4];
};
// addr aligns the struct to 8: pad ends at 188 and four unnamed bytes bring the size to 192.
static_assert(sizeof(CaptureRecord) == 192);
static_assert(offsetof(CaptureRecord, tick_low) == 36 && offsetof(CaptureRecord, matrixtype) == 80);
static_assert(offsetof(CaptureRecord, audioformat) == 128 && offsetof(CaptureRecord, tick_high) == 168);

// Request 105.
struct CaptureInfoRecord {
    oxlink_base base;
    uint32_t version, storagemode, maxbuffersize, maxxsize, maxysize, xsize, ysize, lineoffset;
    uint32_t pad[7];
};
// lineoffset is the last of eight words, 16 + 28 = 44; the seven of pad then run from 48 to 76.
static_assert(sizeof(CaptureInfoRecord) == 76 && offsetof(CaptureInfoRecord, lineoffset) == 44);

} // namespace zorsim::video
