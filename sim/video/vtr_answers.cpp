// The deck and slave answers: master and slave settings (option request
// 71, commands 4 to 7), the deck's timecode (24), raw deck commands (103),
// the slave record (29, 30), the VDCP clip (136) and the VDCP hooks (158).
// The master state (26) shows the deck once the library has commanded it.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "boards/board.h"
#include "driver/records.h"
#include "video/deck.h"
#include "video/records.h"
#include "video/slave.h"
#include "video/timecode.h"
#include "video/video.h"

namespace zorsim::video {

namespace {

// Turns the byte offset of a record field into an index into the kept copy of that record, which
// is held as 32-bit words without the oxlink_base header. The offset must lie at or past the end
// of the header, since the subtraction is unsigned: a field 8 bytes past it gives word 2.
constexpr size_t master_word(size_t offset) { return (offset - sizeof(oxlink_base)) / 4; }

// Whole microseconds, rounded down: 1999 ns gives 1.
constexpr uint64_t clock_units(uint64_t ns) { return ns / 1000; }

constexpr uint32_t normal_speed = 0x10000;
// Upper limit on the commands one CMDLIST answer carries. It must not exceed the entry array of
// the record, which is filled without a further check.
constexpr size_t vdcp_entries = 8;

} // namespace

// Puts a Deck together anew for each request from the kept state, the present raster, the master
// record and the board's settings, so a change to any of them takes effect with the next request.
Deck Video::deck(Board &board) const
{
    const uint32_t base = timecode_base(raster());
    uint32_t preroll = state().master[master_word(offsetof(oxlink_masterinfo, vtr_preroll))];
    // Zero in the master record counts as "not set" and gives way to the default for this timecode
    // base.
    if (preroll == 0)
        preroll = default_preroll_frames(base);
    return Deck(kept().deck, raster().fps(), base, preroll, deck_faults(board.settings()));
}

void Video::show_deck(std::span<std::byte> record, Board &board) const
{
    // Before the first deck command the record passes through with the values it came with.
    if (state().deck.commanded == 0)
        return;
    Deck d = deck(board);
    // A single view at one tick feeds the fields below, so position, mode and ticks describe the
    // same moment.
    const DeckView v = d.view(tick());
    // Worked on as a local struct and copied back, because a span of bytes need not be aligned for
    // the record type. The span must hold at least sizeof r bytes.
    oxlink_masterinfo r;
    std::memcpy(&r, record.data(), sizeof r);
    r.vtr_error = v.error;
    r.vtr_timecode = d.timecode(v.position);
    r.vtr_mode = v.mode;
    r.vtr_info = v.info;
    r.vtr_editing = v.editing;
    // The in point and the frame count are the values last kept for these opcodes; they do not
    // come from the view.
    r.vtr_inpoint = state().deck.opcodes[KU_VTR_INPOINT];
    r.vtr_nframes = state().deck.opcodes[KU_VTR_NFRAMES];
    // 64-bit ticks travel as two 32-bit halves: 0x100000002 becomes low 2 and high 1.
    r.vtr_edittick_low = static_cast<uint32_t>(v.edittick);
    r.vtr_edittick_high = static_cast<uint32_t>(v.edittick >> 32);
    r.vtr_timetick_low = static_cast<uint32_t>(v.timetick);
    r.vtr_timetick_high = static_cast<uint32_t>(v.timetick >> 32);
    r.vtr_devaction = v.devaction;
    // The device action carries the edit tick, so this pair has to follow the assignments of
    // vtr_edittick above.
    r.vtr_devactiontick_low = r.vtr_edittick_low;
    r.vtr_devactiontick_high = r.vtr_edittick_high;
    r.vtr_infobits[0] = v.info;
    r.vtr_infobits[1] = v.mode;
    std::memcpy(record.data(), &r, sizeof r);
}

// Slave options are plain words in the kept state, while master options go through a Deck, which
// has its own get and set. A get returns its result in r.value; a set takes its input from there.
int Video::vtr_option(oxlink_option &r, Board &board) const
{
    SlaveState &slave = kept().slave;
    switch (r.command) {
    case OXLINK_OPTION_SLAVE_GET:
        // The option number comes from the caller and indexes the array directly, so it is checked
        // first; r.value stays as it was on an error.
        if (r.option >= slave_options)
            return KU_ERROR_PARAMETER;
        r.value = slave.options[r.option];
        return KU_OK;
    case OXLINK_OPTION_SLAVE_SET:
        if (r.option >= slave_options)
            return KU_ERROR_PARAMETER;
        slave.options[r.option] = r.value;
        return KU_OK;
    case OXLINK_OPTION_MASTER_GET:
        return deck(board).get(r.option, r.value, r.value_high);
    case OXLINK_OPTION_MASTER_SET:
        return deck(board).set(r.option, r.value, tick());
    default:
        return KU_ERROR_PARAMETER;
    }
}

// Answers from the same deck view that show_deck uses, so the timecode here and the one in the
// master state agree for the same tick.
int Video::deck_timecode(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_mastertcinfo>(record.data(), [&](oxlink_mastertcinfo &r) {
        Deck d = deck(board);
        const uint64_t now = tick();
        const DeckView v = d.view(now);
        const uint64_t clock = clock_units(now_ns());
        r.timecode = d.timecode(v.position);
        // The user bytes are the preset word of the master record, not something the deck view
        // supplies.
        r.userbytes = state().master[master_word(offsetof(oxlink_masterinfo, vtr_preset))];
        r.tick_low = static_cast<uint32_t>(v.timetick);
        r.tick_high = static_cast<uint32_t>(v.timetick >> 32);
        r.clock_low = static_cast<uint32_t>(clock);
        r.clock_high = static_cast<uint32_t>(clock >> 32);
        std::memset(r.infobits, 0, sizeof r.infobits);
        // Spreads info over the first four bytes, lowest byte first: 0x11223344 is stored as 44 33
        // 22 11. The mode follows in byte 4 and the rest stay zero from the memset.
        for (size_t i = 0; i < 4; ++i)
            r.infobits[i] = static_cast<uint8_t>(v.info >> (8 * i));
        r.infobits[4] = static_cast<uint8_t>(v.mode);
        return static_cast<int>(KU_OK);
    });
}

// Passes a raw command to the deck and hands back its reply only if the caller asked for one.
int Video::deck_raw(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_masterraw>(record.data(), [&](oxlink_masterraw &r) {
        // Cleared before any check, so that a refused command, or one sent without asking for a
        // reply, does not show old reply data.
        r.reply_command = 0;
        r.reply_length = 0;
        std::memset(r.reply_data, 0, sizeof r.reply_data);
        // A command has at most 12 bits. The length has to be checked before the span below is
        // built from it, or the span would reach past vtr_data.
        if (r.vtr_command > 0xFFF || r.vtr_length > sizeof r.vtr_data)
            return static_cast<int>(KU_ERROR_PARAMETER);
        Deck d = deck(board);
        const RawReply reply = raw_reply(d, tick(), r.vtr_command, std::span(r.vtr_data, r.vtr_length));
        // raw_reply has run by now in either case; backnowledge decides only whether its result is
        // copied out.
        if (r.backnowledge != 0) {
            r.reply_command = reply.command;
            r.reply_length = reply.length;
            // Copies the full size of the field whatever reply.length says, so reply.data must be
            // at least that large.
            std::memcpy(r.reply_data, reply.data, sizeof r.reply_data);
        }
        return static_cast<int>(KU_OK);
    });
}

// Returns the kept slave record, updated with the newest scripted command if one has arrived since
// the last read. commands_read remembers how far the caller has got, so reading here changes the
// state.
int Video::slave_get(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_slaveinfo>(record.data(), [&](oxlink_slaveinfo &r) {
        SlaveState &slave = kept().slave;
        // The copy below covers everything after the header, flags included, so the caller's flags
        // are saved and put back.
        const uint32_t flags = r.flags;
        std::memcpy(reinterpret_cast<std::byte *>(&r) + sizeof(oxlink_base), slave.record,
                    sizeof slave.record);
        r.flags = flags;
        const std::vector<SlaveCommand> &script = script_;
        const uint64_t now = tick();
        const uint32_t arrived = arrived_by(script, now);
        r.command_lost = 0;
        // Only the newest command is delivered; those between it and the last one read count as
        // lost. With 2 read and 5 arrived, script[4] is returned, command_lost is 5 - 2 - 1 = 2,
        // and commands_read becomes 5.
        if (arrived > slave.commands_read) {
            const SlaveCommand &c = script[arrived - 1];
            r.command_cmd = c.command;
            r.command_tick_low = static_cast<uint32_t>(c.tick);
            r.command_tick_high = static_cast<uint32_t>(c.tick >> 32);
            r.command_length = static_cast<uint32_t>(c.data.size());
            // Cleared first, so a short command is not followed by bytes of a longer one kept from
            // before.
            std::memset(r.command_data, 0, sizeof r.command_data);
            std::copy(c.data.begin(), c.data.end(), r.command_data);
            r.command_lost = arrived - slave.commands_read - 1;
            slave.commands_read = arrived;
            // The last command stays in the record until the next arrives.
            std::memcpy(slave.record, reinterpret_cast<std::byte *>(&r) + sizeof(oxlink_base),
                        sizeof slave.record);
            // A loss is reported once, by the read that found it, so the kept copy holds zero.
            slave.record[master_word(offsetof(oxlink_slaveinfo, command_lost))] = 0;
        }
        return static_cast<int>(KU_OK);
    });
}

// Replaces the whole kept record after the header, including its command fields. commands_read is
// not touched, so a command that has arrived but was not read is still delivered by the next
// slave_get.
int Video::slave_set(std::span<std::byte> record, Board &) const
{
    return copy_in_out<oxlink_slaveinfo>(record.data(), [&](oxlink_slaveinfo &r) {
        std::memcpy(kept().slave.record, reinterpret_cast<std::byte *>(&r) + sizeof(oxlink_base),
                    sizeof kept().slave.record);
        return static_cast<int>(KU_OK);
    });
}

int Video::vdcp_clip_info(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_slaveinfo_vdcp>(record.data(), [&](oxlink_slaveinfo_vdcp &r) {
        // The version is checked before any field is filled in.
        if (r.version != 1)
            return static_cast<int>(KU_ERROR_VERSION);
        const uint64_t now = tick(), clock = clock_units(now_ns());
        r.tick_low = static_cast<uint32_t>(now);
        r.tick_high = static_cast<uint32_t>(now >> 32);
        r.clock_low = static_cast<uint32_t>(clock);
        r.clock_high = static_cast<uint32_t>(clock >> 32);
        const std::string clip = vdcp_clip(board.settings());
        std::memset(r.clipidstr, 0, sizeof r.clipidstr);
        // Cut to the size of the field. A name that fills it completely has no zero byte after it.
        std::memcpy(r.clipidstr, clip.data(), std::min(clip.size(), sizeof r.clipidstr));
        // A setting may claim a different length, so cliplength need not match the name that was
        // copied.
        r.cliplength = static_cast<uint8_t>(
            vdcp_claimed_cliplength(board.settings()).value_or(static_cast<uint32_t>(clip.size())));
        r.loopcount = 0;
        // Speed zero goes with an empty clip name.
        r.speed = clip.empty() ? 0 : normal_speed;
        return static_cast<int>(KU_OK);
    });
}

// Serves the hook's subcommands from the kept filter and the same script that slave_get reads.
// Listing commands here does not advance commands_read, so slave_get still delivers them.
int Video::vdcp_hook(std::span<std::byte> record, Board &board) const
{
    return copy_in_out<oxlink_slavevdcphook>(record.data(), [&](oxlink_slavevdcphook &r) {
        if (r.version != 1)
            return static_cast<int>(KU_ERROR_VERSION);
        SlaveState &slave = kept().slave;
        const std::vector<SlaveCommand> &script = script_;
        const uint64_t now = tick();
        const size_t arrived = arrived_by(script, now);
        switch (r.subcommand) {
        case OXLINK_VDCPHOOK_FILTER_SET:
            std::memcpy(slave.filter, r.u.hookfilter, sizeof slave.filter);
            return static_cast<int>(KU_OK);
        case OXLINK_VDCPHOOK_FILTER_GET:
            std::memcpy(r.u.hookfilter, slave.filter, sizeof slave.filter);
            return static_cast<int>(KU_OK);
        case OXLINK_VDCPHOOK_CMDLIST: {
            // Clears the whole union, so entries past the last command read as zero.
            std::memset(&r.u, 0, sizeof r.u);
            // The last commands that arrived, oldest first.
            const size_t first = arrived - std::min(arrived, vdcp_entries);
            // With 11 commands arrived, first is 11 - 8 = 3: entries 0 to 7 take script[3] to
            // script[10] and carry the sequence numbers 4 to 11.
            for (size_t i = first; i < arrived; ++i) {
                oxlink_vdcphook_entry &e = r.u.cmdlist.entry[i - first];
                const SlaveCommand &c = script[i];
                const uint64_t seqnr = i + 1;
                e.seqnr_hi = static_cast<uint32_t>(seqnr >> 32);
                e.seqnr_low = static_cast<uint32_t>(seqnr);
                e.tick_hi = static_cast<uint32_t>(c.tick >> 32);
                e.tick_low = static_cast<uint32_t>(c.tick);
                // The command code leads the data, high byte first: 0x1234 becomes 12 34, and the
                // command's own bytes start at index 2.
                e.data[0] = static_cast<uint8_t>(c.command >> 8);
                e.data[1] = static_cast<uint8_t>(c.command);
                std::copy(c.data.begin(), c.data.end(), e.data + 2);
            }
            // A setting may claim another count; the entries themselves stay as filled above.
            r.u.cmdlist.entrycount = static_cast<uint8_t>(
                vdcp_claimed_entrycount(board.settings()).value_or(static_cast<uint32_t>(arrived - first)));
            return static_cast<int>(KU_OK);
        }
        case OXLINK_VDCPHOOK_STATUS: {
            // Sequence numbers start at 1, as CMDLIST hands them out. With 5 commands arrived, 1
            // to 5 are accepted while 0 and 6 are refused.
            const uint64_t seqnr = uint64_t{r.u.statusreply.seqnr_hi} << 32 | r.u.statusreply.seqnr_low;
            return static_cast<int>(seqnr >= 1 && seqnr <= arrived ? KU_OK : KU_ERROR_PARAMETER);
        }
        default:
            return static_cast<int>(KU_ERROR_PARAMETER);
        }
    });
}

} // namespace zorsim::video
