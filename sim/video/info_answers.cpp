// Board information: hardware check (108), raster table (64), monitor
// information (99), timecode feedback (100), real-time clock (128).
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "driver/records.h"
#include "video/monitor.h"
#include "video/records.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// What the hardware check measures, by query index: two supply voltages
// in millivolts and the fan in revolutions per minute.
struct Check {
    // A reading is the value over its divisor: 1003 / 1000 is 1.003 V, while the fan's divisor of
    // 1 leaves plain revolutions.
    uint32_t expected, actual, divisor;
};
constexpr std::array checks = {
    Check{1000, 1003, 1000}, // core supply, 1.0 V
    Check{2500, 2488, 1000}, // I/O supply, 2.5 V
    Check{3000, 2970, 1},    // fan
};

// Text of size bytes or more is cut to size - 1, and the zero fill beforehand ends the string in
// both cases.
void copy_name(char *into, size_t size, std::string_view text)
{
    std::memset(into, 0, size);
    std::memcpy(into, text.data(), text.size() < size ? text.size() : size - 1);
}

RasterHead raster_head(const Raster &r, uint32_t index)
{
    RasterHead h{};
    // One byte longer than the field; snprintf stays inside it and copy_name then cuts to the
    // field. Code 0x12 gives "r0012".
    char id[sizeof h.id + 1];
    std::snprintf(id, sizeof id, "r%04x", r.code);
    copy_name(h.id, sizeof h.id, id);
    copy_name(h.name, sizeof h.name, r.name);
    const int32_t fields = r.interlaced ? 2 : 1;
    h.lines = static_cast<int32_t>(r.total_lines);
    // Integer division drops the rest: 30000/1001 gives 29970.
    h.vrate = static_cast<int32_t>(uint64_t{r.rate_num} * 1000 / r.rate_den); // millihertz
    h.ilace = r.interlaced ? 1 : 0;
    h.dfreq = static_cast<int32_t>(r.sample_clock());
    h.rfreq = h.dfreq;
    h.pels = static_cast<int32_t>(r.xsize);
    h.clen = static_cast<int32_t>(r.total_samples);
    h.hlen = static_cast<int32_t>(r.xsize);
    h.hdly = static_cast<int32_t>(r.total_samples - r.xsize);
    // With 1125 total and 1080 active interlaced lines, both fields have 540 active lines, the
    // totals are 562 and 563, and the delays come out as 22 and 23. A progressive raster runs the
    // loop once, and its second entries stay zero from the initialiser.
    for (int32_t f = 0; f < fields; ++f) {
        // The second field of an odd count of lines holds one line more.
        int32_t active =
            static_cast<int32_t>(r.ysize) / fields + (f == 1 ? static_cast<int32_t>(r.ysize) % 2 : 0);
        int32_t total = static_cast<int32_t>(r.total_lines) / fields +
                        (f == 1 ? static_cast<int32_t>(r.total_lines) % 2 : 0);
        h.vlen[f] = h.svlen[f] = active;
        h.vdly[f] = h.svdly[f] = total - active;
    }
    h.vmod = static_cast<int32_t>(r.code);
    h.index = static_cast<int32_t>(index);
    h.supported = 1;
    return h;
}

// Every timecode source of the section gets the same word, so they cannot disagree; only the
// deck's timecode is passed separately.
void fill_section(TimecodeSection &section, uint64_t tick, uint32_t timecode, uint32_t vtr_timecode)
{
    section.size = sizeof(TimecodeSection);
    section.tick_low = static_cast<uint32_t>(tick);
    section.tick_high = static_cast<uint32_t>(tick >> 32);
    section.altc_tc = timecode;
    section.altc_received = 1;
    section.dltc_tc = timecode;
    for (int field = 0; field < 2; ++field) {
        section.avitc_tc[field] = timecode;
        section.dvitc_tc[field] = timecode;
    }
    section.vtr_tc = vtr_timecode;
    section.vtr_received = 0; // no deck is connected
}

} // namespace

int Video::hwverify(std::span<std::byte> record, Board &) const
{
    return copy_in_out<HwVerifyRecord>(record.data(), [&](HwVerifyRecord &r) {
        // The index comes from the caller and must be below 3 here, as it goes straight into the
        // table.
        if (r.queryindex >= checks.size())
            return static_cast<int>(KU_ERROR_PARAMETER);
        const Check &c = checks[r.queryindex];
        r.expectedvalue = c.expected;
        r.actualvalue = c.actual;
        r.divisor = c.divisor;
        return static_cast<int>(KU_OK);
    });
}

int Video::raster_status(std::span<std::byte> record, Board &) const
{
    return copy_in_out<RasterInfoRecord>(record.data(), [&](RasterInfoRecord &r) {
        // Filled in before the range check, so r holds the count even when the id is refused.
        r.nrasters = raster_count;
        if (r.rasterid >= raster_count)
            return static_cast<int>(KU_ERROR_PARAMETER);
        r.rmhead = raster_head(rasters[r.rasterid], r.rasterid);
        return static_cast<int>(KU_OK);
    });
}

int Video::monitor_info(std::span<std::byte> record, Board &) const
{
    return copy_in_out<MonitorInfoRecord>(record.data(), [&](MonitorInfoRecord &r) {
        // A null block means there is none for this map, which is answered as a bad parameter.
        const MonitorBlock *block = monitor_block(r.map);
        if (block == nullptr)
            return static_cast<int>(KU_ERROR_PARAMETER);
        // The length is that of the record's buffer, so a block must hold at least that many
        // bytes.
        std::memcpy(r.buffer, block->data(), sizeof r.buffer);
        return static_cast<int>(KU_OK);
    });
}

int Video::timecode_feedback(std::span<std::byte> record, Board &) const
{
    return copy_in_out<TimecodeFeedbackRecord>(record.data(), [&](TimecodeFeedbackRecord &r) {
        // The tick is read once, so the timecode and both sections describe the same moment.
        const uint64_t now = tick();
        const uint32_t timecode = timecode_at(now);
        // The master state is kept as 32-bit words without the request header, so the field's byte
        // offset loses the header's size and is divided by 4 to give the word index.
        const uint32_t vtr =
            state().master[(offsetof(MasterInfoRecord, vtr_timecode) - sizeof(oxlink_base)) / 4];
        // The board sends its own timecode and receives it back at its input.
        fill_section(r.output, now, timecode, vtr);
        fill_section(r.input, now, timecode, vtr);
        return static_cast<int>(KU_OK);
    });
}

int Video::realtime_clock(std::span<std::byte> record, Board &) const
{
    return copy_in_out<RealTimeClockRecord>(record.data(), [&](RealTimeClockRecord &r) {
        const int64_t ns = rtc_ns();
        std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
        std::tm t{};
        // Breaks the time down as UTC, into a local struct rather than the static one gmtime
        // shares between threads.
        gmtime_r(&seconds, &t);
        // The C library counts years from 1900 and months from 0, hence the two additions; its
        // weekday starts with 0 for Sunday and is passed on as it is.
        r.year = static_cast<uint32_t>(t.tm_year + 1900);
        r.month = static_cast<uint32_t>(t.tm_mon + 1);
        r.day = static_cast<uint32_t>(t.tm_mday);
        r.weekday = static_cast<uint32_t>(t.tm_wday);
        r.hours = static_cast<uint32_t>(t.tm_hour);
        r.minutes = static_cast<uint32_t>(t.tm_min);
        r.seconds = static_cast<uint32_t>(t.tm_sec);
        // What is left below a second, cut to microseconds: 1500000000 ns gives second 1 and
        // 500000 here.
        r.microseconds = static_cast<uint32_t>(ns % 1000000000 / 1000);
        // A clock that lost its time still counts; the driver says so.
        return static_cast<int>(state().rtc_wrong_time != 0 ? KU_ERROR_WRONG_TIME : KU_OK);
    });
}

} // namespace zorsim::video
