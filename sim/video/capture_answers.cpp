// Capture (95) and the capture geometry (105).  A capture completes at the
// next frame boundary of the board's clock with that frame: the picture
// and its audio go into the caller's buffer the way a driver copies to user
// space, and the record says where they lie.  The picture is the input's,
// or with KU_CAPTURE_FLAG_OUTPUT what the output shows then.
#include <algorithm>
#include <vector>

#include "boards/board.h"
#include "driver/caller_memory.h"
#include "driver/records.h"
#include "video/picture.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// The audio area starts on the page after the picture.
constexpr uint64_t audio_alignment = 4096;
constexpr uint32_t audio_frame_bytes = audio_channels * 4;

uint64_t audio_offset(const Raster &r)
{
    return (picture_bytes(r) + audio_alignment - 1) / audio_alignment * audio_alignment;
}

// The most audio one frame of the raster carries.
uint64_t max_audio_bytes(const Raster &r)
{
    return (uint64_t{audio_rate} * r.rate_den + r.rate_num - 1) / r.rate_num * audio_frame_bytes;
}

// The largest raster the board runs.
constexpr uint32_t max_xsize = 1920;
constexpr uint32_t max_ysize = 1080;

} // namespace

uint32_t Video::capture_matrix() const
{
    return state().matrixtype != 0 ? state().matrixtype : raster_matrix(raster());
}

uint32_t Video::capture_iomatrix() const
{
    return state().iomatrixtype != 0 ? state().iomatrixtype : raster_matrix(raster());
}

int Video::capture(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<CaptureRecord>(record.data(), [&](CaptureRecord &c) {
        const Raster &r = raster();
        const uint64_t at = next_boundary(now_ns(), false);
        const uint64_t tick = tick_at(at);
        const uint64_t reported = tick + (uint64_t{state().capture_tick_high} << 32);
        const uint64_t clock = at / 1000; // microseconds, as requests 16 and 61 count
        const uint32_t timecode = timecode_at(tick);
        c.tick_low = static_cast<uint32_t>(reported);
        c.tick_high = static_cast<uint32_t>(reported >> 32);
        c.clock_low = static_cast<uint32_t>(clock);
        c.clock_high = static_cast<uint32_t>(clock >> 32);
        c.xsize = r.xsize;
        c.ysize = r.ysize;
        c.lineoffset = r.xsize * 2;
        c.storagemode = state().storage_format;
        c.matrixtype = capture_matrix();
        c.iomatrixtype = capture_iomatrix();
        c.timecode = c.ltc = c.vitc = c.dltc = c.dvitc = timecode;
        c.framenumber = state().frames != 0 ? static_cast<uint32_t>(tick % state().frames) : 0;
        c.audioformat = c.audiooffset = c.audiosize = 0;
        c.audiomute = state().capture_audiomute;
        board.complete_at(at, true);
        if (c.addr == 0)
            return static_cast<int>(KU_OK); // the geometry alone
        const size_t bytes = picture_bytes(r);
        if (c.size < bytes)
            return static_cast<int>(KU_ERROR_BUFFERSIZE);
        std::vector<uint8_t> picture(bytes);
        if ((c.flags & KU_CAPTURE_FLAG_OUTPUT) != 0) {
            if (auto shown = render_output(picture, c.matrixtype, tick))
                c.framenumber = *shown;
        } else
            render_picture(picture, r, c.matrixtype, tick);
        if (!copy_to_caller(c.addr, picture.data(), bytes))
            return static_cast<int>(KU_ERROR_DRIVER_MEMORY);

        // Audio only when the whole frame of it fits behind the picture.
        const uint64_t offset = audio_offset(r);
        const uint32_t samples = audio_samples(r, tick);
        const uint64_t audio_bytes = uint64_t{samples} * audio_frame_bytes;
        if (offset + audio_bytes > c.size)
            return static_cast<int>(KU_OK);
        std::vector<int32_t> audio(size_t{samples} * audio_channels);
        render_tone(audio, r, tick);
        if (!copy_to_caller(c.addr + offset, audio.data(), audio_bytes))
            return static_cast<int>(KU_ERROR_DRIVER_MEMORY);
        c.audioformat = audio_format_16x32;
        c.audiooffset = static_cast<uint32_t>(offset);
        c.audiosize = static_cast<uint32_t>(audio_bytes);
        if (state().capture_audiooffset != follow_mode)
            c.audiooffset = state().capture_audiooffset;
        if (state().capture_audiosize != follow_mode)
            c.audiosize = state().capture_audiosize;
        return static_cast<int>(KU_OK);
    });
}

int Video::capture_info(std::span<std::byte> record, Board &) const
{
    return copy_in_out<CaptureInfoRecord>(record.data(), [&](CaptureInfoRecord &c) {
        const Raster &r = raster();
        c.version = 1;
        c.storagemode = state().storage_format;
        c.maxbuffersize = static_cast<uint32_t>(audio_offset(r) + max_audio_bytes(r));
        c.maxxsize = max_xsize;
        c.maxysize = max_ysize;
        c.xsize = r.xsize;
        c.ysize = r.ysize;
        c.lineoffset = r.xsize * 2;
        return static_cast<int>(KU_OK);
    });
}

} // namespace zorsim::video
