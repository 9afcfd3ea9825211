// The board's state in one record: four driver replies combined.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Storage formats that carry a key channel, and the monochrome ones.
constexpr int key_formats[] = {1, 5, 7, 17, 19, 20};
constexpr int mono_formats[] = {2, 8};

// What the record says when the video setting cannot be read.
constexpr int32_t fallback_xsize = 720;
constexpr int32_t fallback_ysize = 576;
constexpr int32_t fallback_nbit = 8;
// ... and when the frame memory cannot be read.
constexpr int32_t fallback_colormode = 2;

template <size_t N>
constexpr bool in(const int (&list)[N], uint32_t value)
{
    return std::find(std::begin(list), std::end(list), static_cast<int>(value)) != std::end(list);
}

constexpr int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

// Frames times frame size in KiB.  Computed in 64 bits: a frame store past
// 4 GiB would wrap in 32; one past 2 TiB does not fit the field and is
// clamped.
constexpr int32_t ramsize_kib(uint32_t nframes, uint32_t framesize)
{
    const uint64_t kib = (static_cast<uint64_t>(nframes) * framesize) >> 10;
    return static_cast<int32_t>(std::min<uint64_t>(kib, INT32_MAX));
}

// The two halves form one 64-bit byte count before the shift, so high = 1 and low = 0 give 4096
// MiB.
constexpr int32_t disksize_mib(uint32_t low, uint32_t high)
{
    return s32(static_cast<uint32_t>(((static_cast<uint64_t>(high) << 32) | low) >> 20));
}

// 30 frames with drop frame is 29970 mHz.
constexpr int32_t framerate_mhz(uint32_t fps, uint32_t dropframe)
{
    // Multiplying before dividing keeps the precision: 60 with drop frame gives 59940, the
    // fraction being cut off.
    return s32(dropframe != 0 ? fps * 1000000u / 1001u : fps * 1000u);
}

static_assert(ramsize_kib(1000, 4u << 20) == 4096000);
static_assert(ramsize_kib(2048, 4u << 20) == 8388608);
static_assert(ramsize_kib(UINT32_MAX, UINT32_MAX) == INT32_MAX);
static_assert(framerate_mhz(30, 1) == 29970 && framerate_mhz(25, 0) == 25000);
static_assert(disksize_mib(0, 1) == 4096);

// Called for a failed video request too, since that is when the fallbacks are needed. The fallback
// path leaves config and iomode unwritten.
void apply_video(ku_info &info, bool ok, const oxlink_video &video, const oxlink_memoryinfo &memory)
{
    if (!ok) {
        info.xsize = fallback_xsize;
        info.ysize = fallback_ysize;
        info.nbit = fallback_nbit;
        info.sync = 0;
        info.video.sofdelay = 0;
        return;
    }
    info.xsize = s32(video.xsize);
    info.ysize = s32(video.ysize);
    // The bit depth comes from the memory reply, not the video one, so both requests must have
    // been made before this runs.
    info.nbit = s32(memory.nbits);
    info.config = s32(video.mode);
    info.sync = s32(video.sync);
    info.video.sofdelay = s32(video.hdelay);
    info.video.iomode = s32(video.iomode);
}

void apply_master(ku_info &info, const oxlink_masterinfo &m, const oxlink_video &video)
{
    auto &out = info.master;
    out.timecode = s32(m.vtr_timecode);
    out.info = s32(m.vtr_info);
    out.error = s32(m.vtr_error);
    out.preset = s32(m.vtr_preset);
    out.preroll = s32(m.vtr_preroll);
    out.postroll = s32(m.vtr_postroll);
    out.editlag = s32(m.vtr_editlag);
    out.parktime = s32(m.vtr_parktime);
    out.autopark = s32(m.vtr_autopark);
    out.timecodetype = s32(m.vtr_tctype);
    out.tolerance = s32(m.vtr_tolerance);
    // Bit 1 of the flags alone: 0x2 gives 1 and 0x5 gives 0. The whole word is also passed on in
    // out.flags.
    out.forcedropframe = s32((m.vtr_flags >> 1) & 1u);
    out.device = s32(m.vtr_device);
    out.inpoint = s32(m.vtr_inpoint);
    out.nframes = s32(m.vtr_nframes);
    out.recoffset = s32(m.vtr_recoffset);
    out.disoffset = s32(m.vtr_disoffset);
    // Taken from the video reply, so it reads 0 when that request failed and left its record
    // cleared.
    out.framerate = s32(video.fps);
    out.debug = 0;
    out.flags = s32(m.vtr_flags);
    std::copy(std::begin(m.vtr_infobits), std::end(m.vtr_infobits), std::begin(out.infobits));
}

void apply_setup(ku_info &info, const oxlink_memoryinfo &mem)
{
    auto &out = info.setup;
    out.ramsize = ramsize_kib(mem.nframes, mem.framesize);
    out.disksize = disksize_mib(mem.memorysize_low, mem.memorysize_high);
    out.nframes = s32(mem.nframes);
    out.genlock = 1;
    out.ccube = 0;
    out.audio = mem.achannels != 0 ? 1 : 0;
    out.preset = s32(mem.preset);
    // Key and mono are both derived from the one storage format: format 5 gives key 1 and mono 0,
    // format 2 the reverse, and a format in neither list gives 0 for both.
    out.key = in(key_formats, mem.format) ? 1 : 0;
    out.mono = in(mono_formats, mem.format) ? 1 : 0;
    out.compression = s32(mem.compression);
    out.rgbm = 1;
    out.flags = 0;
    out.reserved = 0;
    out.storagexsize = s32(mem.xsize);
    out.storageysize = s32(mem.ysize);
    out.pad[0] = 0;
}

void apply_playback(ku_info &info, const oxlink_memoryinfo &mem, const oxlink_video &video,
                    const oxlink_version &version)
{
    auto &out = info.video;
    out.position = s32(mem.position);
    // The timecode counts with the memory reply's fps, while framerate_mHz below is built from the
    // video reply's, so a failed video request zeroes the rate but not the timecode.
    out.positiontc = mem.fps != 0 ? ku_status_frame2tc(s32(mem.position), s32(mem.fps)) : 0;
    out.slavemode = 1;
    out.error = 0;
    out.inpoint = s32(mem.inpoint);
    out.outpoint = s32(mem.outpoint);
    out.speed = s32(mem.speed);
    out.speedbase = s32(mem.speedbase);
    // The state is the devmode of the version reply, which is why ku_status sends that request at
    // all.
    out.state = s32(version.devmode);
    out.clip_updateflag = 0;
    out.tl_position = 0;
    out.supervisorflag = 0;
    out.flags = 0;
    out.framerate_mHz = framerate_mhz(video.fps, video.dropframe);
    info.colormode = ox_format_to_colormode(s32(mem.format));
}

} // namespace

int32_t ku_status_frame2tc(int32_t frame, int32_t fps)
{
    if (fps <= 0)
        return 0;
    // Negating in unsigned arithmetic keeps the most negative frame defined: it becomes
    // 2147483648, which an int32_t could not hold.
    const uint32_t n = frame < 0 ? 0u - static_cast<uint32_t>(frame) : static_cast<uint32_t>(frame);
    const uint32_t rate = static_cast<uint32_t>(fps);
    const uint32_t seconds = n / rate;
    // Frame 93784 at 25 fps is 3751 seconds and 9 frames, so 01:02:31:09, stored as 0x01023109.
    // Two digits are kept per field, so at rates above 100 the frame part also wraps modulo 100.
    const uint32_t word = ku_infosvc::bcd(n % rate, 2) | ku_infosvc::bcd(seconds % 60, 2) << 8 |
                          ku_infosvc::bcd(seconds / 60 % 60, 2) << 16 |
                          ku_infosvc::bcd(seconds / 3600, 2) << 24;
    return s32(word);
}

// Sends all four requests first and fills the record afterwards, because the apply functions each
// draw on more than one reply. The record is filled as far as the replies allow even when an error
// is returned, so a caller can find usable fields beside a failing status.
extern "C" int ku_status(ku_handle *ku, ku_info *info)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (info == nullptr)
        return KU_ERROR_PARAMETER;
    info->size = sizeof(ku_info);
    info->version = 0;

    // Each request goes out whatever the others gave; a failed one leaves
    // its record cleared, so the fields it feeds read 0.
    oxlink_video video;
    oxlink_masterinfo master;
    oxlink_memoryinfo memory;
    oxlink_version version;
    ku_record_init(&video);
    ku_record_init(&master);
    ku_record_init(&memory);
    ku_record_init(&version);
    const int video_res = ox_driver_call(ku, OXLINK_REQ_VIDEO, &video);
    const int master_res = ox_driver_call(ku, OXLINK_REQ_MASTERINFO, &master);
    const int memory_res = ox_driver_call(ku, OXLINK_REQ_MEMORYINFO, &memory);
    const int version_res = ox_driver_call(ku, OXLINK_REQ_VERSION, &version);

    apply_video(*info, video_res == KU_OK, video, memory);
    // On failure the master part of the caller's record is not written at all, and the other parts
    // are still filled.
    if (master_res == KU_OK)
        apply_master(*info, master, video);
    // Setup and playback both rest on the memory reply, so its failure ends the call here with
    // only the two fallback fields set. Its status therefore wins over any other failure.
    if (memory_res != KU_OK) {
        info->colormode = fallback_colormode;
        info->setup.rgbm = 1;
        return memory_res;
    }
    apply_setup(*info, memory);
    apply_playback(*info, memory, video, version);
    // With the memory reply good, the record is complete as far as it can be, and the first
    // failure in the order master, video, version is returned. If video and version both failed,
    // the caller sees the video status.
    if (master_res != KU_OK)
        return master_res;
    if (video_res != KU_OK)
        return video_res;
    return version_res;
}
