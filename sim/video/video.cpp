#include "video/video.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "boards/board.h"
#include "video/records.h"
#include "video/settings.h"
#include "video/timecode.h"

namespace zorsim::video {

namespace {

__extension__ using u128 = unsigned __int128;
constexpr uint64_t ns_per_second = 1000000000;

int64_t host_ns()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

} // namespace

std::unique_ptr<Video> Video::open(const std::string &dir, const Settings &conf, std::string *error,
                                   uint64_t *clock_ns)
{
    std::unique_ptr<Video> video(new Video);
    if (int e = video->file_.open(dir + "/video.img", sizeof(VideoState)); e != 0) {
        *error = dir + "/video.img: " + std::strerror(e);
        return nullptr;
    }
    video->options_ = OptionStore::open(dir, error);
    if (video->options_ == nullptr)
        return nullptr;
    VideoState &s = video->state();
    const bool fresh = s.magic != state_magic || s.layout != state_layout || raster_index(s.mode) < 0;
    if (fresh)
        s = default_state(0);
    video->use_clock(clock_ns);
    video->memory_ = std::make_unique<FrameMemory>(dir + "/frames.img");
    video->luts_ = std::make_unique<std::vector<uint32_t>[]>(lut_codes + 1);
    // The real-time clock shows host time now, whatever the board's clock
    // counted before, and runs on with the board's clock.
    if (fresh)
        s.rtc_offset_ns = host_ns() - static_cast<int64_t>(video->now_ns());
    video->jacks_ = Jacks::open(dir, error);
    video->security_ = Security::open(dir, error);
    if (video->jacks_ == nullptr || video->security_ == nullptr)
        return nullptr;
    *error = video->reconfigure(conf);
    if (!error->empty())
        return nullptr;
    return video;
}

std::string Video::reconfigure(const Settings &conf)
{
    // The board's settings are conf whether or not its video keys are
    // good, so the identity follows them either way.
    identity_ = Identity{conf.u32_or("driverversion", 0x00050000), conf.u32_or("serial", 0),
                         conf.u32_or("cardtype", 0)};
    std::string error = apply_settings(conf, state(), now_ns(), tick());
    if (error.empty() && jacks_ != nullptr)
        jacks_->reconfigure(conf);
    if (error.empty() && security_ != nullptr)
        security_->reconfigure(conf);
    if (error.empty())
        script_ = slave_script(conf).value_or(std::vector<SlaveCommand>{});
    return error;
}

void Video::use_clock(uint64_t *clock_ns) { clock_ = clock_ns != nullptr ? clock_ns : &state().clock_ns; }

uint64_t Video::tick_at(uint64_t t) const
{
    const VideoState &s = state();
    if (t <= s.base_ns)
        return s.tick_base;
    const Raster &r = raster();
    u128 elapsed = t - s.base_ns;
    return s.tick_base + static_cast<uint64_t>(elapsed * r.rate_num / (u128{r.rate_den} * ns_per_second));
}

// The boundary n of the mode's frames (or fields) lies at
// base + ceil(n * den * 1e9 / (num * per_frame)).
uint64_t Video::next_boundary(uint64_t t, bool fields) const
{
    const VideoState &s = state();
    const Raster &r = raster();
    const u128 per_frame = fields && r.interlaced ? 2 : 1;
    const u128 rate = r.rate_num * per_frame;
    const u128 period_scale = u128{r.rate_den} * ns_per_second;
    u128 elapsed = t > s.base_ns ? t - s.base_ns : 0;
    u128 next = elapsed * rate / period_scale + 1;
    return s.base_ns + static_cast<uint64_t>((next * period_scale + rate - 1) / rate);
}

uint32_t Video::timecode_at(uint64_t tick) const
{
    return frame_to_timecode(tick + state().timecode_start, raster());
}

uint32_t Video::framesize() const
{
    const Raster &r = raster();
    if (state().framesize != follow_mode)
        return state().framesize;
    // 8-bit 4:2:2: two bytes a sample, rounded up to whole pages.
    return (r.xsize * r.ysize * 2 + 4095) / 4096 * 4096;
}

uint32_t Video::memory_fps() const
{
    return state().memory_fps != follow_mode ? state().memory_fps : raster().fps();
}

int64_t Video::rtc_ns() const { return state().rtc_offset_ns + static_cast<int64_t>(now_ns()); }

const Video::Handler *Video::handler(uint32_t code)
{
    static constexpr Handler handlers[] = {
        {req_tick, &Video::vsync_wait},
        {req_version, &Video::version_status},
        {req_video, &Video::video_status},
        {req_masterinfo, &Video::master_status},
        {req_memoryinfo, &Video::memory_status},
        {req_clock, &Video::current_time},
        {req_rasterinfo, &Video::raster_status},
        {req_monitorinfo, &Video::monitor_info},
        {req_timecode_feedback, &Video::timecode_feedback},
        {req_hwverify, &Video::hwverify},
        {req_realtimeclock, &Video::realtime_clock},
        {req_capture_wait, &Video::capture_wait},
        {req_opmode, &Video::operation_mode},
        {req_memory, &Video::memory_command},
        {req_channel_resources, &Video::channel_resources},
        {req_hw_periph, &Video::hw_periph},
        {req_jack, &Video::jack_request},
        {req_jack_matrix, &Video::jack_matrix},
        {req_jackmemory, &Video::jack_memory},
        {req_kdmkey_load, &Video::kdmkey_load},
        {req_kdmkey_readback, &Video::kdmkey_readback},
        {req_random, &Video::random_bytes},
        {req_publickey, &Video::public_key},
        {req_dma, &Video::dma_transfer},
        {req_memorysetup, &Video::memory_setup},
        {req_jackoffset, &Video::jack_offset},
        {req_lutoffset, &Video::lut_offset},
        {req_lutdata, &Video::lut_data},
        {OXLINK_REQ_OPTION, &Video::option},
        {req_option_at, &Video::option_at},
        {req_menu, &Video::menu},
        {req_capture, &Video::capture},
        {req_captureinfo, &Video::capture_info},
        {req_mastertcinfo, &Video::deck_timecode},
        {req_masterraw, &Video::deck_raw},
        {req_slaveinfo_get, &Video::slave_get},
        {req_slaveinfo_set, &Video::slave_set},
        {req_slaveinfo_vdcp, &Video::vdcp_clip_info},
        {req_slavevdcphook, &Video::vdcp_hook},
        {req_slave, &Video::slave_mode},
        {req_slaveinfolistv3, &Video::slave_list},
    };
    // Every request looks its answer up here, twice (answers() first), so
    // by code in an index made from the table above; the first row of a
    // code answers it.
    static constexpr uint32_t last_code = [] {
        uint32_t last = 0;
        for (const Handler &h : handlers)
            last = std::max(last, h.code);
        return last;
    }();
    static constexpr uint8_t no_answer = 0xFF;
    static_assert(std::size(handlers) < no_answer);
    static constexpr auto by_code = [] {
        std::array<uint8_t, last_code + 1> index{};
        index.fill(no_answer);
        for (size_t i = 0; i < std::size(handlers); ++i)
            if (index[handlers[i].code] == no_answer)
                index[handlers[i].code] = static_cast<uint8_t>(i);
        return index;
    }();
    if (code > last_code || by_code[code] == no_answer)
        return nullptr;
    return &handlers[by_code[code]];
}

bool Video::answers(uint32_t code) { return handler(code) != nullptr; }

int Video::request(uint32_t code, std::span<std::byte> record, Board &board)
{
    const Handler *h = handler(code);
    // Timed option sets whose tick has come take effect before anything is answered.
    options_->apply_due(state(), now_ns(), [this](uint64_t t) { return tick_at(t); });
    // So does what the play and record engine did since the last request.
    bring_playback_up(tick());
    return h != nullptr ? (this->*h->answer)(record, board) : KU_ERROR_NOTSUPPORTED;
}

} // namespace zorsim::video
