// zorctl check: what the output shows, the memory points, channel
// resources, the peripherals and the look-up tables.  Each setting changed
// is read first and set back.
#include <array>
#include <optional>
#include <string>

#include "check.h"

namespace zorctl::check {
namespace {

// Device modes the board reports and the command that brings each back.
struct OutputMode {
    int devmode;
    const char *call;
    int (*send)(ku_handle *);
};
// The function output_mode picks entries 0 and 2 by position, so the order matters as well as the
// contents.
constexpr std::array output_modes{
    OutputMode{1, "ku_black", ku_black},
    OutputMode{2, "ku_live", ku_live},
    OutputMode{9, "ku_colorbar", ku_colorbar},
};

const OutputMode *output_mode(int devmode)
{
    for (const OutputMode &m : output_modes)
        if (m.devmode == devmode)
            return &m;
    return nullptr;
}

// A board needs this many frames for points that differ from any it has.
constexpr int points_frames_needed = 5;

constexpr int periph_bytes = 16;

struct Points {
    int in, out, position;
    bool operator==(const Points &) const = default;
};

// An empty return means success; otherwise the Result is the failure to hand on, and p is
// unchanged. frames is filled if the caller asks for it.
std::optional<Result> read_points(ku_handle *ku, Points &p, int *frames = nullptr)
{
    ku_info info{};
    if (int res = ku_status(ku, &info); res != KU_OK)
        return failure("ku_status", res);
    p = {info.video.inpoint, info.video.outpoint, info.video.position};
    if (frames != nullptr)
        *frames = info.setup.nframes;
    return std::nullopt;
}

// Stops at the first refused call, so the points may be half changed when a failure comes back;
// memory_points sets the old ones again in either case.
std::optional<Result> set_points(ku_handle *ku, const Points &p)
{
    if (int res = ku_inpoint(ku, p.in); res != KU_OK)
        return failure("ku_inpoint", res);
    if (int res = ku_outpoint(ku, p.out); res != KU_OK)
        return failure("ku_outpoint", res);
    if (int res = ku_goto(ku, p.position); res != KU_OK)
        return failure("ku_goto", res);
    return std::nullopt;
}

std::string points_text(const Points &p)
{
    return std::to_string(p.in) + "-" + std::to_string(p.out) + " at " + std::to_string(p.position);
}

int device_mode(ku_handle *ku, int &devmode)
{
    ku_info info{};
    const int res = ku_status(ku, &info);
    // Assigned even if the query failed, so devmode means something only together with KU_OK.
    devmode = info.video.state;
    return res;
}

} // namespace

// Switches the output to another mode, reads it back and returns to the mode found at the start. A
// mode outside output_modes is skipped before anything is sent, since it could not be restored.
Result output_mode(Context &c)
{
    int old = 0;
    if (int res = device_mode(c.ku, old); res != KU_OK)
        return failure("ku_status", res);
    const OutputMode *back = output_mode(old);
    if (back == nullptr)
        return skipped(std::string("the output shows '") + ku_support_devmode2string(old) +
                       "', which no command brings back");
    // The trial mode must differ from the current one, or the read-back would prove nothing: black
    // is tried from live or colour bars, colour bars from black.
    const OutputMode &other = output_modes[back == &output_modes[0] ? 2 : 0];
    std::optional<Result> result;
    int now = 0;
    if (int res = other.send(c.ku); res != KU_OK)
        result = failure(other.call, res);
    else if (res = device_mode(c.ku, now); res != KU_OK)
        result = failure("ku_status", res);
    else if (now != other.devmode)
        result = wrong(std::string("set '") + ku_support_devmode2string(other.devmode) + "', reads '" +
                       ku_support_devmode2string(now) + "'");
    // Runs whatever the trial gave, because a failed trial may still have changed the output. A
    // fault already noted is kept, being nearer to the cause.
    if (int res = back->send(c.ku); res != KU_OK && !result)
        result = failure(back->call, res);
    if (int res = device_mode(c.ku, now); (res != KU_OK || now != old) && !result)
        result = wrong("the output's mode was not put back");
    return result.value_or(works());
}

Result memory_points(Context &c)
{
    Points old{};
    int frames = 0;
    if (std::optional<Result> r = read_points(c.ku, old, &frames))
        return *r;
    if (frames < points_frames_needed)
        return skipped("frame memory holds " + std::to_string(frames) + " frames");
    // Each point moves to a value it does not have, and in <= position <= out holds because in is
    // 1 or 2, position 2 or 3 and out 3 or 4. Old points 1-3 at 2 become 2-4 at 3; 0-99 at 50
    // become 1-3 at 2.
    const Points other{old.in == 1 ? 2 : 1, old.out == 3 ? 4 : 3, old.position == 2 ? 3 : 2};
    std::optional<Result> result = set_points(c.ku, other);
    Points now{};
    if (!result)
        result = read_points(c.ku, now);
    if (!result && now != other)
        result = wrong("set " + points_text(other) + ", read " + points_text(now));
    if (std::optional<Result> r = set_points(c.ku, old); r && !result)
        result = r;
    // The read runs even when a fault is noted, but counts only without one. A filled r is a
    // failed read; an empty r with now != old means the old points did not come back.
    if (std::optional<Result> r = read_points(c.ku, now); !result && (r || now != old))
        result = r ? r : wrong("not put back: " + points_text(now) + " for " + points_text(old));
    return result.value_or(works());
}

// The first call passes no settings and reads; the second hands those same settings back and reads
// again, so no new value is introduced. The SDI resources are the field compared.
Result channel_resources(Context &c)
{
    ku_channel_resourceinfo first{}, again{};
    if (int res = ku_channel_resources(c.ku, 1, 0, nullptr, &first); res != KU_OK)
        return failure("ku_channel_resources", res);
    if (int res = ku_channel_resources(c.ku, 1, 0, &first, &again); res != KU_OK)
        return failure("ku_channel_resources", res);
    if (again.v1.sdi.resources != first.v1.sdi.resources)
        return wrong("set " + std::to_string(first.v1.sdi.resources) + ", read " +
                     std::to_string(again.v1.sdi.resources));
    return works();
}

Result peripheral(Context &c)
{
    unsigned char bytes[periph_bytes] = {};
    int size = periph_bytes;
    if (int res = ku_periph_get(c.ku, 0, bytes, &size); res != KU_OK)
        return failure("ku_periph_get", res);
    // Nothing is written: what a peripheral's bytes mean is the board's.
    return works("read only");
}

// Reports a skip without touching the board, hence the unnamed Context.
Result lookup_table(Context &)
{
    return skipped("the tables in effect cannot be read, so a loaded one could not be put back");
}

} // namespace zorctl::check
