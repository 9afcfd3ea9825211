// Eight threads on one handle for a stretch of the board's virtual time:
// two capture (one waiting, one posting and finishing), two write and two
// read frame memory by DMA, one reads the status and sets and reads an
// option, one cues the deck and sends it raw commands.  Every answer is
// checked.  ZOR_SOAK_MINUTES sets the length in minutes of board time (a
// decimal number; by default a short run).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ku_internal.h"
#include "soak_log.h"
#include "testing/sim_dir.h"
#include "vizovi.h"

namespace {

using soak::ThreadLog;

// The board runs PAL: 25 frames a second, 720 x 576 in 8-bit 4:2:2.
constexpr int fps = 25;
constexpr int width = 720;
constexpr int height = 576;
constexpr int line_bytes = width * 2;
constexpr int frames = 8;
constexpr int audio_bytes = 48000 / fps * 16 * 4; // 16 channels of 32-bit samples

constexpr double default_minutes = 0.2;
// A thread that has gone this wrong stops the run: more adds nothing.
constexpr uint64_t failure_limit = 100;

double soak_minutes()
{
    const char *value = std::getenv("ZOR_SOAK_MINUTES");
    if (value == nullptr || *value == '\0')
        return default_minutes;
    char *end = nullptr;
    const double minutes = std::strtod(value, &end);
    return end != value && *end == '\0' ? minutes : 0;
}

// A failure's description from its parts.
template <class... Parts>
std::string text(const Parts &...parts)
{
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

std::string hex(uint32_t v)
{
    std::ostringstream out;
    out << std::hex << v;
    return out.str();
}

uint64_t join(int32_t high, int32_t low)
{
    return uint64_t{static_cast<uint32_t>(high)} << 32 | static_cast<uint32_t>(low);
}

// ---- Timecodes at 25 frames a second ----------------------------------

uint32_t bcd(uint64_t v) { return static_cast<uint32_t>(v / 10 << 4 | v % 10); }

int timecode_of(uint64_t frame)
{
    const uint64_t s = frame / fps;
    return static_cast<int>(bcd(s / 3600 % 24) << 24 | bcd(s / 60 % 60) << 16 | bcd(s % 60) << 8 |
                            bcd(frame % fps));
}

uint64_t frames_of(int tc)
{
    auto digits = [](int byte) { return static_cast<uint64_t>((byte >> 4 & 0xF) * 10 + (byte & 0xF)); };
    return ((digits(tc >> 24 & 0x3F) * 60 + digits(tc >> 16 & 0x7F)) * 60 + digits(tc >> 8 & 0x7F)) * fps +
           digits(tc & 0x3F);
}

// ---- The picture --------------------------------------------------------

using Group = std::array<uint8_t, 4>; // Cb Y0 Cr Y1

// The 75 % bars in BT.601 video range: white, yellow, cyan, green,
// magenta, red, blue, black.
constexpr std::array<Group, 8> bars = {{{128, 180, 128, 180},
                                        {44, 162, 142, 162},
                                        {156, 131, 44, 131},
                                        {72, 112, 58, 112},
                                        {184, 84, 198, 84},
                                        {100, 65, 212, 65},
                                        {212, 35, 114, 35},
                                        {128, 16, 128, 16}}};
constexpr Group white = {128, 235, 128, 235};
constexpr Group black = {128, 16, 128, 16};
constexpr int bar_lines = height / 8 * 7;
constexpr int mark_width = 16;
constexpr int mark_step = 8;
constexpr int line_sample = 16;

// Empty when the picture is the bars over the black strip whose white mark
// stands where frame `tick` puts it; else what is wrong.
std::string picture_fault(const char *picture, uint64_t tick)
{
    const auto *p = reinterpret_cast<const uint8_t *>(picture);
    const int mark = static_cast<int>(tick * mark_step % width);
    for (int x = 0; x < width; x += 2) {
        const Group &bar = bars[static_cast<size_t>(x * 8 / width)];
        const Group &strip = x >= mark && x < mark + mark_width ? white : black;
        if (std::memcmp(p + x * 2, bar.data(), bar.size()) != 0)
            return text("bar wrong at pixel ", x, " of frame ", tick);
        if (std::memcmp(p + bar_lines * line_bytes + x * 2, strip.data(), strip.size()) != 0)
            return text("strip wrong at pixel ", x, " of frame ", tick);
    }
    // Every sixteenth line and the last of each part repeat the first of
    // theirs (a sample: the whole picture would cost most of the run).
    std::vector<int> lines = {bar_lines - 1, height - 1};
    for (int y = line_sample; y < height; y += line_sample)
        lines.push_back(y);
    for (int y : lines) {
        const int model = y < bar_lines ? 0 : bar_lines;
        if (std::memcmp(p + y * line_bytes, p + model * line_bytes, line_bytes) != 0)
            return text("line ", y, " differs from its first of frame ", tick);
    }
    return {};
}

// ---- Frame memory patterns ----------------------------------------------

constexpr int region_bytes = 64 * 1024;
constexpr int transfers_per_frame = 1;

// What writer `writer` puts in its region the seq-th time: the sequence
// number and the writer in the first twelve bytes, then bytes no other
// write gives.
void fill(std::vector<char> &out, uint32_t writer, uint64_t seq)
{
    std::memcpy(out.data(), &seq, sizeof seq);
    std::memcpy(out.data() + sizeof seq, &writer, sizeof writer);
    uint64_t x = (seq + 1) * 0x9E3779B97F4A7C15ULL ^ (uint64_t{writer} + 1) << 56;
    for (size_t at = 16; at + sizeof x <= out.size(); at += sizeof x) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(out.data() + at, &x, sizeof x);
    }
}

// One writer's region and how far its writes have got: a write `started`
// before its transfer and `done` after it.
struct Region {
    uint32_t writer = 0;
    int offset = 0;
    std::atomic<uint64_t> started{0};
    std::atomic<uint64_t> done{0};
};

// ---- The run --------------------------------------------------------------

// The frames the capture threads have seen arrive.  The other threads keep
// step with them: a waiting call costs no real time in board time, so a
// thread left to itself would run the board's clock ahead of the captures
// and keep the others from the handle's locks.
class Frames {
public:
    void arrived(uint64_t tick)
    {
        {
            std::lock_guard lock(mu_);
            latest_ = std::max(latest_, tick);
        }
        cv_.notify_all();
    }

    void end()
    {
        {
            std::lock_guard lock(mu_);
            ended_ = true;
        }
        cv_.notify_all();
    }

    bool ended()
    {
        std::lock_guard lock(mu_);
        return ended_;
    }

    // Waits for a frame after `seen` and moves `seen` to it; false once the
    // run has ended.
    bool next(uint64_t &seen)
    {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return ended_ || latest_ > seen; });
        seen = latest_;
        return !ended_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    uint64_t latest_ = 0;
    bool ended_ = false;
};

struct SoakRun {
    ku_handle *ku = nullptr;
    int mode = 0;
    int capture_size = 0;
    uint64_t start_tick = 0;
    uint64_t target_ticks = 0;
    std::array<Region, 2> regions;
    Frames frames;

    // A capture of frame `tick`: the run ends once the board's clock has
    // gone far enough.
    void captured(uint64_t tick)
    {
        frames.arrived(tick);
        if (tick - start_tick >= target_ticks)
            frames.end();
    }

    // False once the run is over; a thread that has failed too often ends it.
    bool go_on(const ThreadLog &log)
    {
        if (log.failures() > failure_limit)
            frames.end();
        return !frames.ended();
    }

    // As go_on(), after waiting for the next frame.
    bool next_frame(const ThreadLog &log, uint64_t &seen) { return go_on(log) && frames.next(seen); }
};

// Each capture gets a later frame than the one before in the same thread.
struct FrameOrder {
    uint64_t tick = 0;
    uint64_t clock = 0;
    bool any = false;

    void check(ThreadLog &log, const char *what, uint64_t t, uint64_t c)
    {
        if (any && (t <= tick || c <= clock))
            log.fail(what, text("frame ", t, " after ", tick));
        tick = t;
        clock = c;
        any = true;
    }
};

void capture_waiting(SoakRun &run, ThreadLog &log)
{
    std::vector<char> buffer(static_cast<size_t>(run.capture_size));
    FrameOrder order;
    while (run.go_on(log)) {
        ku_capturebuffer c{};
        if (!log.check("ku_captureex",
                       ku_captureex(run.ku, buffer.data(), run.capture_size, &c, 7, 0, nullptr) == KU_OK))
            continue;
        const uint64_t tick = join(c.tick_high, c.tick);
        run.captured(tick);
        order.check(log, "ku_captureex", tick, join(c.clockhigh, c.clocklow));
        if (c.xsize != width || c.ysize != height || c.lineoffset != line_bytes)
            log.fail("ku_captureex", text("size ", c.xsize, " x ", c.ysize));
        if (c.matrixtype != KU_MATRIX_BT601_VIDEO || c.framenumber != static_cast<int>(tick % frames) ||
            c.timecode != timecode_of(tick))
            log.fail("ku_captureex",
                     text("frame ", tick, ": timecode ", hex(static_cast<uint32_t>(c.timecode))));
        if (c.audioformat != KU_AUDIOFORMAT_16X32 || c.audiosize != audio_bytes)
            log.fail("ku_captureex", text("audio ", hex(static_cast<uint32_t>(c.audioformat)), " of ",
                                          static_cast<uint32_t>(c.audiosize), " bytes"));
        if (std::string fault = picture_fault(buffer.data(), tick); !fault.empty())
            log.fail("ku_captureex", fault);
    }
}

void capture_posted(SoakRun &run, ThreadLog &log)
{
    std::vector<char> buffer(static_cast<size_t>(run.capture_size));
    FrameOrder order;
    while (run.go_on(log)) {
        ku_overlapped ov{};
        int res = ku_captureex(run.ku, buffer.data(), run.capture_size, nullptr, 7, 0, &ov);
        log.check("ku_captureex posted", res == KU_ACTIVE || res == KU_OK, text("status ", res));
        res = ku_memory_dma_ready(run.ku, &ov, res);
        if (!log.check("ku_memory_dma_ready", res == KU_OK, text("status ", res)))
            continue;
        int xsize = 0, ysize = 0;
        uint64_t tick = 0, clock = 0;
        if (!log.check("ku_capture_ready64",
                       ku_capture_ready64(run.ku, &ov, &xsize, &ysize, &tick, &clock) == KU_OK))
            continue;
        run.captured(tick);
        order.check(log, "ku_capture_ready64", tick, clock);
        if (xsize != width || ysize != height)
            log.fail("ku_capture_ready64", text("size ", xsize, " x ", ysize));
        if (std::string fault = picture_fault(buffer.data(), tick); !fault.empty())
            log.fail("ku_capture_ready64", fault);
    }
}

void dma_writer(SoakRun &run, Region &region, ThreadLog &log)
{
    std::vector<char> data(region_bytes);
    uint64_t seq = region.done.load();
    for (uint64_t seen = 0; run.next_frame(log, seen);) {
        for (int i = 0; i < transfers_per_frame; ++i) {
            region.started = ++seq;
            fill(data, region.writer, seq);
            if (log.check("ku_memory_dma write", ku_memory_dma(run.ku, 1, data.data(), region.offset,
                                                               region_bytes, nullptr) == KU_OK))
                region.done = seq;
        }
    }
}

// The board serves one request at a time, so a read sees one write whole:
// one done before the read began, or one started before it ended.
void dma_reader(SoakRun &run, const Region &region, ThreadLog &log)
{
    std::vector<char> data(region_bytes);
    std::vector<char> expected(region_bytes);
    for (uint64_t seen = 0; run.next_frame(log, seen);) {
        for (int i = 0; i < transfers_per_frame; ++i) {
            const uint64_t oldest = region.done.load();
            if (!log.check("ku_memory_dma read", ku_memory_dma(run.ku, 0, data.data(), region.offset,
                                                               region_bytes, nullptr) == KU_OK))
                continue;
            const uint64_t newest = region.started.load();
            uint64_t seq = 0;
            std::memcpy(&seq, data.data(), sizeof seq);
            if (seq < oldest || seq > newest) {
                log.fail("ku_memory_dma read", text("write ", seq, " read, not one of those since ", oldest));
                continue;
            }
            fill(expected, region.writer, seq);
            if (data != expected)
                log.fail("ku_memory_dma read", text("bytes of write ", seq, " differ"));
        }
    }
}

// An option the board keeps without acting on it.
constexpr int plain_option = 150;
constexpr int option_videomode = 68;

void status_and_options(SoakRun &run, ThreadLog &log)
{
    uint64_t last_tick = 0, last_clock = 0;
    uint32_t round = 0;
    for (uint64_t seen = 0; run.next_frame(log, seen);) {
        ++round;
        ku_info info{};
        if (log.check("ku_status", ku_status(run.ku, &info) == KU_OK) &&
            (info.config != run.mode || info.xsize != width || info.ysize != height ||
             info.setup.nframes != frames))
            log.fail("ku_status", text("mode ", hex(static_cast<uint32_t>(info.config)), ", ",
                                       info.setup.nframes, " frames"));

        uint64_t tick = 0, clock = 0;
        if (log.check("ku_currenttime64", ku_currenttime64(run.ku, 0, &tick, &clock) == KU_OK)) {
            if (tick < last_tick || clock < last_clock)
                log.fail("ku_currenttime64", text("tick ", tick, " after ", last_tick));
            last_tick = tick;
            last_clock = clock;
        }

        const int value = static_cast<int>(round * 2654435761u);
        int back = 0;
        log.check("ku_option_set", ku_option_set(run.ku, plain_option, value) == KU_OK);
        if (log.check("ku_option_get", ku_option_get(run.ku, plain_option, &back) == KU_OK) && back != value)
            log.fail("ku_option_get", text(hex(static_cast<uint32_t>(value)), " set, ",
                                           hex(static_cast<uint32_t>(back)), " read"));
        if (log.check("ku_option_get", ku_option_get(run.ku, option_videomode, &back) == KU_OK) &&
            back != run.mode)
            log.fail("ku_option_get", text("mode ", hex(static_cast<uint32_t>(back))));
    }
}

// ---- The deck -------------------------------------------------------------

constexpr int preroll_frames = 3 * fps;
constexpr int edit_frames = 100;
constexpr int deck_mode_cue = 18;
// Frames a cue may take: far more than the longest wind of these in points.
constexpr uint64_t cue_frames = 100 * fps;

// In points a few minutes of tape apart.
constexpr std::array<int, 4> inpoints = {0x00010000, 0x00002010, 0x00023000, 0x00004524};

// Sends a raw command and checks the whole reply.
void raw(SoakRun &run, ThreadLog &log, const char *command, const std::string &reply)
{
    char got[64] = {};
    std::string cmd = command;
    if (log.check("ku_vtrmaster_raw", ku_vtrmaster_raw(run.ku, cmd.data(), got) == KU_OK, command) &&
        reply != got)
        log.fail("ku_vtrmaster_raw", std::string(command) + " answered '" + got + "', not '" + reply + "'");
}

// Cues the deck to the pre-roll point of `in`, polling its timecode and
// status bytes; true once it is parked there.
bool cue(SoakRun &run, ThreadLog &log, int in, uint64_t &seen, uint64_t &last_tick)
{
    if (!log.check("ku_vtrmaster", ku_vtrmaster(run.ku, KU_VTR_INPOINT, in) == KU_OK) ||
        !log.check("ku_vtrmaster", ku_vtrmaster(run.ku, KU_VTR_NFRAMES, edit_frames) == KU_OK) ||
        !log.check("ku_vtrmaster", ku_vtrmaster(run.ku, KU_VTR_NFRAMES_PREROLL, edit_frames) == KU_OK))
        return false;
    int value = 0, high = -1;
    if (log.check("ku_vtrmaster_get", ku_vtrmaster_get(run.ku, KU_VTR_INPOINT, &value, &high) == KU_OK) &&
        (value != in || high != 0))
        log.fail("ku_vtrmaster_get", text("in point ", hex(static_cast<uint32_t>(value)), ", high ",
                                          hex(static_cast<uint32_t>(high))));
    for (const uint64_t from = seen; seen - from < cue_frames;) {
        int tc = 0;
        char status[16] = {};
        uint64_t tick = 0;
        if (!log.check("ku_vtrmaster_info",
                       ku_vtrmaster_info(run.ku, &tc, nullptr, status, &tick, nullptr) == KU_OK))
            return false;
        if (tick < last_tick)
            log.fail("ku_vtrmaster_info", text("tick ", tick, " after ", last_tick));
        last_tick = tick;
        if (status[4] == KU_VTR_MODE_CUED) {
            if (tc != timecode_of(frames_of(in) - preroll_frames))
                log.fail("ku_vtrmaster_info", text("cued at ", hex(static_cast<uint32_t>(tc)), " for ",
                                                   hex(static_cast<uint32_t>(in))));
            return true;
        }
        if (status[4] != deck_mode_cue) {
            log.fail("ku_vtrmaster_info", text("mode ", static_cast<int>(status[4]), " while cueing"));
            return false;
        }
        if (!run.next_frame(log, seen))
            return false;
    }
    log.fail("ku_vtrmaster_info", text("not cued to ", hex(static_cast<uint32_t>(in))));
    return false;
}

void deck(SoakRun &run, ThreadLog &log)
{
    uint64_t last_tick = 0;
    uint64_t seen = 0;
    for (size_t round = 0; run.next_frame(log, seen); ++round) {
        const int in = inpoints[round % inpoints.size()];
        if (!cue(run, log, in, seen, last_tick))
            continue;
        const int at = timecode_of(frames_of(in) - preroll_frames);
        char now[32];
        std::snprintf(now, sizeof now, "704 %02x %02x %02x %02x", at & 0xFF, at >> 8 & 0xFF, at >> 16 & 0xFF,
                      at >> 24 & 0xFF);
        raw(run, log, "60C 01", now);
        raw(run, log, "620 05", "725 00 a0 00 00 0e"); // standby, stopped, cued
        raw(run, log, "011", "111 20 25");
        raw(run, log, "200", "101");
        raw(run, log, "620 05", "725 00 a0 00 00 01"); // standby, stopped
    }
}

class Soak : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (ku != nullptr)
            ku_close(ku);
    }

    zorsim::NodeStats stats() const { return sim.stats("belmar", 0); }

    zorsim::testing::SimDir sim;
    ku_handle *ku = nullptr;
};

uint64_t total(const std::vector<ThreadLog> &logs, const std::string &what)
{
    uint64_t n = 0;
    for (const ThreadLog &log : logs)
        if (auto it = log.calls().find(what); it != log.calls().end())
            n += it->second;
    return n;
}

TEST_F(Soak, EightThreadsOnOneHandleCheckEveryAnswerForMinutesOfBoardTime)
{
    const double minutes = soak_minutes();
    ASSERT_GT(minutes, 0) << "ZOR_SOAK_MINUTES is not a positive number";
    sim.add_node(
        "belmar", 0,
        {{"video", "on"}, {"videomode", "PAL"}, {"frames", std::to_string(frames)}, {"request_ns", "0"}});
    ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);

    SoakRun run;
    run.ku = ku;
    ku_info info{};
    ASSERT_EQ(ku_status(ku, &info), KU_OK);
    ASSERT_EQ(info.xsize, width);
    ASSERT_EQ(info.ysize, height);
    run.mode = info.config;
    ku_capture_info geometry{};
    ASSERT_EQ(ku_capture_status(ku, &geometry), KU_OK);
    ASSERT_GE(geometry.maxbuffersize, line_bytes * height);
    run.capture_size = geometry.maxbuffersize;
    // Every region holds its writer's first write before the readers start.
    for (uint32_t w = 0; w < run.regions.size(); ++w) {
        Region &r = run.regions[w];
        r.writer = w;
        r.offset = static_cast<int>(w) * region_bytes;
        std::vector<char> data(region_bytes);
        fill(data, w, 0);
        ASSERT_EQ(ku_memory_dma(ku, 1, data.data(), r.offset, region_bytes, nullptr), KU_OK);
    }
    uint64_t start_clock = 0;
    ASSERT_EQ(ku_currenttime64(ku, 0, &run.start_tick, &start_clock), KU_OK);
    run.target_ticks = static_cast<uint64_t>(minutes * 60 * fps);
    sim.reset_stats("belmar", 0);

    std::vector<ThreadLog> logs = {ThreadLog("capture waiting"), ThreadLog("capture posted"),
                                   ThreadLog("dma writer 0"),    ThreadLog("dma writer 1"),
                                   ThreadLog("dma reader 0"),    ThreadLog("dma reader 1"),
                                   ThreadLog("status"),          ThreadLog("deck")};
    const std::array<std::function<void(ThreadLog &)>, 8> bodies = {
        [&](ThreadLog &l) { capture_waiting(run, l); },
        [&](ThreadLog &l) { capture_posted(run, l); },
        [&](ThreadLog &l) { dma_writer(run, run.regions[0], l); },
        [&](ThreadLog &l) { dma_writer(run, run.regions[1], l); },
        [&](ThreadLog &l) { dma_reader(run, run.regions[0], l); },
        [&](ThreadLog &l) { dma_reader(run, run.regions[1], l); },
        [&](ThreadLog &l) { status_and_options(run, l); },
        [&](ThreadLog &l) { deck(run, l); },
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back(bodies[i], std::ref(logs[i]));
    for (std::thread &t : threads)
        t.join();

    uint64_t end_tick = 0, end_clock = 0;
    ASSERT_EQ(ku_currenttime64(ku, 0, &end_tick, &end_clock), KU_OK);
    const zorsim::NodeStats s = stats();
    uint64_t failures = 0;
    for (const ThreadLog &log : logs) {
        log.print(std::cout);
        failures += log.failures();
    }
    std::cout << "board time: " << end_tick - run.start_tick << " frames, "
              << (end_clock - start_clock) / 1000 << " ms; driver requests " << s.requests << "\n";
    EXPECT_EQ(failures, 0u);
    EXPECT_GE(end_tick - run.start_tick, run.target_ticks);
    EXPECT_EQ(s.refused, 0u);
    // The driver saw each transfer and capture the threads counted.
    EXPECT_EQ(s.code(OXLINK_REQ_DMA), total(logs, "ku_memory_dma write") + total(logs, "ku_memory_dma read"));
    EXPECT_EQ(s.code(OXLINK_REQ_CAPTURE), total(logs, "ku_captureex") + total(logs, "ku_captureex posted"));
    EXPECT_EQ(s.code(OXLINK_REQ_MASTERRAW), total(logs, "ku_vtrmaster_raw"));
}

} // namespace
