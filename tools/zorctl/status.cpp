// zorctl status: the board's state as ku_status combines it.
#include <cstdio>
#include <string>

#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// Drops the blanks at the end of the driver's text and turns an empty or all-blank one into "-",
// so the VTR line of the listing has no hole in it.
std::string vtr_state_text(int32_t info)
{
    // Zeroed beforehand, so the buffer is a valid empty string even if nothing is written to it.
    char text[128] = {};
    ku_support_vtrinfo2string(text, sizeof text, info);
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s.empty() ? "-" : s;
}

// The name is looked up from the value alone, with null in place of a board handle.
std::string colormode_text(int32_t colormode) { return ku_option_value2string(nullptr, 23, colormode); }

// The text form is a selection for reading. Fields such as genlock or tolerance are found in the
// JSON form only, so a field added to one form does not appear in the other by itself.
void print_text(std::FILE *out, const Board &board, const ku_info &i)
{
    std::fprintf(out, "Board:        card %d, %s\n", board.card, board.node.c_str());
    // The mode is shown by name and as the raw word in eight hex digits; a word of 33 prints as
    // 0x00000021. The cast gives %x the unsigned argument it expects.
    std::fprintf(out, "Video mode:   %s (0x%08x)\n", mode_text(i.config).c_str(),
                 static_cast<unsigned>(i.config));
    std::fprintf(out, "Raster:       %d x %d, %d bit, %s\n", i.xsize, i.ysize, i.nbit,
                 colormode_text(i.colormode).c_str());
    // The driver counts in thousandths of a hertz: 59940 is shown as 59.940.
    std::fprintf(out, "Frame rate:   %s Hz\n", framerate_text(i.video.framerate_mHz).c_str());
    std::fprintf(out, "Sync:         %s\n", sync_text(i.sync).c_str());
    std::fprintf(out, "I/O mode:     %s\n", iomode_text(i.video.iomode).c_str());
    std::fprintf(out, "Device mode:  %s\n", ku_support_devmode2string(i.video.state));
    // The position appears twice, as the timecode and as the plain frame number, each from its own
    // field of the driver's.
    std::fprintf(out, "Position:     %s (frame %d)\n", timecode_text(i.video.positiontc).c_str(),
                 i.video.position);
    std::fprintf(out, "Playback:     frames %d to %d, speed %d/%d\n", i.video.inpoint, i.video.outpoint,
                 i.video.speed, i.video.speedbase);
    std::fprintf(out, "VTR:          %s, timecode %s, error %d\n", vtr_state_text(i.master.info).c_str(),
                 timecode_text(i.master.timecode).c_str(), i.master.error);
    // Any nonzero audio value adds the words at the end of the line; zero adds nothing.
    std::fprintf(out, "Memory:       %d frames of %d x %d, %d KiB in use of %d MiB%s\n", i.setup.nframes,
                 i.setup.storagexsize, i.setup.storageysize, i.setup.ramsize, i.setup.disksize,
                 i.setup.audio ? ", with audio" : "");
}

// Fields are passed on as the driver's raw numbers. Where a number needs decoding, its text stands
// beside it under a key of its own, as with timecode and timecodetext, so a script can compare the
// one and show the other.
Document master_object(const ku_info &i)
{
    const auto &m = i.master;
    return {{"timecode", m.timecode},   {"timecodetext", timecode_text(m.timecode)},
            {"info", m.info},           {"infotext", vtr_state_text(m.info)},
            {"error", m.error},         {"preset", m.preset},
            {"preroll", m.preroll},     {"postroll", m.postroll},
            {"editlag", m.editlag},     {"parktime", m.parktime},
            {"autopark", m.autopark},   {"timecodetype", m.timecodetype},
            {"tolerance", m.tolerance}, {"forcedropframe", m.forcedropframe},
            {"device", m.device},       {"inpoint", m.inpoint},
            {"nframes", m.nframes},     {"recoffset", m.recoffset},
            {"disoffset", m.disoffset}, {"framerate", m.framerate},
            {"debug", m.debug},         {"flags", m.flags},
            {"infobits", m.infobits}};
}

// Nothing is translated here: audio stays a number, where the text form turns it into words.
Document setup_object(const ku_info &i)
{
    const auto &s = i.setup;
    return {{"ramsize", s.ramsize},
            {"disksize", s.disksize},
            {"nframes", s.nframes},
            {"genlock", s.genlock},
            {"ccube", s.ccube},
            {"audio", s.audio},
            {"preset", s.preset},
            {"key", s.key},
            {"mono", s.mono},
            {"compression", s.compression},
            {"rgbm", s.rgbm},
            {"flags", s.flags},
            {"storagexsize", s.storagexsize},
            {"storageysize", s.storageysize}};
}

// positiontc, state and iomode are each given twice, raw and as text, through the same helpers as
// the text form, so that both outputs use the same wording.
Document video_object(const ku_info &i)
{
    const auto &v = i.video;
    return {{"position", v.position},
            {"positiontc", v.positiontc},
            {"positiontext", timecode_text(v.positiontc)},
            {"inpoint", v.inpoint},
            {"outpoint", v.outpoint},
            {"speed", v.speed},
            {"speedbase", v.speedbase},
            {"slavemode", v.slavemode},
            {"state", v.state},
            {"statename", ku_support_devmode2string(v.state)},
            {"error", v.error},
            {"sofdelay", v.sofdelay},
            {"iomode", v.iomode},
            {"iomodename", iomode_text(v.iomode)},
            {"clip_updateflag", v.clip_updateflag},
            {"tl_position", v.tl_position},
            {"supervisorflag", v.supervisorflag},
            {"framerate_mHz", v.framerate_mHz},
            {"flags", v.flags}};
}

// Builds the whole JSON document: the board's identity and general fields at the top, with master,
// setup and video as nested objects. Their field names can therefore recur, as "error" does in
// master and video, without clashing. The card and node come from the opened Board, the rest from
// the driver's reply.
Document info_object(const Board &board, const ku_info &i)
{
    return {{"card", board.card},       {"node", zor::json::text(board.node)},
            {"config", i.config},       {"videomodename", mode_text(i.config)},
            {"colormode", i.colormode}, {"colormodename", colormode_text(i.colormode)},
            {"xsize", i.xsize},         {"ysize", i.ysize},
            {"sync", i.sync},           {"syncname", sync_text(i.sync)},
            {"nbit", i.nbit},           {"master", master_object(i)},
            {"setup", setup_object(i)}, {"video", video_object(i)}};
}

} // namespace

int status(const Output &o, Board &board)
{
    // Filled by one call and then only read, so all parts of the output belong to the same
    // snapshot. If the call fails, nothing but the error message is written.
    ku_info info{};
    if (int res = ku_status(board.ku.get(), &info); res != KU_OK)
        return failure(o.err, "ku_status", res);
    if (o.json)
        zor::json::print(o.out, info_object(board, info));
    else
        print_text(o.out, board, info);
    return done;
}

} // namespace zorctl
