// The four answers a board status combines: video settings (21), VTR
// master state (26), frame memory (42) and driver and card identity (17).
#include <cstring>

#include "boards/board.h"
#include "driver/records.h"
#include "video/playback.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

int Video::video_status(std::span<std::byte> record, Board &) const
{
    return copy_in_out<VideoRecord>(record.data(), [&](VideoRecord &r) {
        const VideoState &s = state();
        const Raster &raster = this->raster();
        r.flags = 0;
        r.mode = s.mode;
        r.sync = s.sync;
        r.xsize = raster.xsize;
        r.ysize = raster.ysize;
        r.nbits = s.nbits;
        r.genlock = 1;
        r.format = s.storage_format;
        r.fps = raster.fps();
        r.interlace = raster.interlaced ? 1 : 0;
        const uint32_t size = framesize();
        r.field1size = raster.interlaced ? size / 2 : size;
        r.field2size = raster.interlaced ? size - size / 2 : 0;
        r.iomode = s.iomode;
        r.dropframe = raster.slowed() ? 1 : 0;
        r.syncout = s.syncout;
        r.fieldcount = raster.interlaced ? 2 : 1;
        r.rasterid = raster_id();
        r.syncstate = 1; // locked to its reference
        return static_cast<int>(KU_OK);
    });
}

int Video::master_status(std::span<std::byte> record, Board &board) const
{
    std::memcpy(record.data() + sizeof(oxlink_base), state().master, sizeof(state().master));
    show_deck(record, board);
    return KU_OK;
}

int Video::memory_status(std::span<std::byte> record, Board &) const
{
    return copy_in_out<MemoryInfoRecord>(record.data(), [&](MemoryInfoRecord &r) {
        const VideoState &s = state();
        const Raster &raster = this->raster();
        r.inpoint = s.inpoint;
        r.outpoint = s.outpoint;
        r.nframes = s.frames;
        r.position = Playback(kept().playback).frame_at(tick());
        r.speed = s.speed;
        r.speedbase = s.speedbase;
        r.xsize = raster.xsize;
        r.ysize = raster.ysize;
        r.framesize = framesize();
        // The frame memory is a 64-bit size: frames of framesize bytes.
        const uint64_t memory = uint64_t{s.frames} * framesize();
        r.memorysize_low = static_cast<uint32_t>(memory);
        r.memorysize_high = static_cast<uint32_t>(memory >> 32);
        r.format = s.storage_format;
        r.nbits = s.nbits;
        r.fps = memory_fps();
        r.interlace = raster.interlaced ? 1 : 0;
        r.preset = s.preset;
        r.repeat = s.repeat;
        r.pulldown = s.pulldown[0];
        r.dropframe = raster.slowed() ? 1 : 0;
        r.videoformat = s.mode;
        r.fieldcount = raster.interlaced ? 2 : 1;
        r.abits = options().get(option_audio_bits, s);
        r.pulldown = options().get(option_pulldown_first, s);
        r.achannels = s.audio_channels;
        r.afrequency = 48000;
        return static_cast<int>(KU_OK);
    });
}

int Video::version_status(std::span<std::byte> record, Board &) const
{
    return copy_in_out<VersionRecord>(record.data(), [&](VersionRecord &r) {
        const uint32_t driver = identity_.driver;
        r.version_major = driver >> 16 & 0xFF;
        r.version_minor = driver >> 8 & 0xFF;
        r.version_patch = driver & 0xFF;
        r.version_fix = driver >> 24;
        r.videocards = 1;
        r.serialnumber = identity_.serial;
        r.cardtype = identity_.cardtype;
        r.cardversion = 1;
        r.devmode = state().devmode;
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
