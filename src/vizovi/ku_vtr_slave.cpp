// The slave record and the VDCP clip and hooks.
#include <algorithm>
#include <cstring>

#include "ku_internal.h"

namespace {

// The sizes are taken from the wire record itself (sizeof evaluates nothing), so the argument
// checks below follow any change of its layout.
constexpr unsigned filter_size = sizeof(oxlink_slavevdcphook{}.u.hookfilter);
constexpr unsigned status_size = sizeof(oxlink_slavevdcphook{}.u.statusreply.data);
constexpr unsigned list_capacity =
    sizeof(oxlink_slavevdcphook{}.u.cmdlist.entry) / sizeof(oxlink_vdcphook_entry);

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 2 give 0x100000002.
uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

// All hook operations share one request code and differ by subcommand. The caller initialises the
// record and fills the union member its subcommand uses; on return the same record holds the
// reply.
int send_hook(ku_handle *ku, uint32_t subcommand, oxlink_slavevdcphook *rec)
{
    rec->version = 1;
    rec->subcommand = subcommand;
    return ox_driver_call(ku, OXLINK_REQ_SLAVEVDCPHOOK, rec);
}

// The fields of ku_slaveinfo and oxlink_slaveinfo that share a name.
template <typename From, typename To>
void copy_slaveinfo(const From &f, To &t)
{
    // Used in both directions: caller to record in ku_slaveinfo_set, record to caller in
    // ku_slaveinfo_get. The low half of the command tick has a different name on each side, so
    // both callers move it themselves. A field added under one name to both structures must be
    // added here, or it is silently not passed on.
    t.command_cmd = f.command_cmd;
    t.command_length = f.command_length;
    // The size is that of the destination, so the arrays must be equally long on both sides for
    // either direction to work.
    std::memcpy(t.command_data, f.command_data, sizeof t.command_data);
    t.command_lost = f.command_lost;
    std::memcpy(t.status_data, f.status_data, sizeof t.status_data);
    t.status_timecode = f.status_timecode;
    t.status_speed = f.status_speed;
    t.status_userbytes = f.status_userbytes;
    t.flags = f.flags;
    t.edit_preset = f.edit_preset;
    t.edit_inpoint = f.edit_inpoint;
    t.edit_outpoint = f.edit_outpoint;
    t.edit_ainpoint = f.edit_ainpoint;
    t.edit_aoutpoint = f.edit_aoutpoint;
    t.setup_devicetype = f.setup_devicetype;
    t.setup_preroll = f.setup_preroll;
    t.setup_recinhibit = f.setup_recinhibit;
    t.setup_timermode = f.setup_timermode;
    t.setup_postroll = f.setup_postroll;
    t.command_tick_high = f.command_tick_high;
}

} // namespace

extern "C" int ku_slaveinfo_set(ku_handle *ku, ku_slaveinfo *slaveinfo)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (slaveinfo == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_slaveinfo rec;
    ku_record_init(&rec);
    copy_slaveinfo(*slaveinfo, rec);
    // Only the low half is set here; command_tick_high has already gone over with the shared
    // fields.
    rec.command_tick_low = static_cast<uint32_t>(slaveinfo->command_tick);
    return ox_driver_call(ku, OXLINK_REQ_SLAVEINFO_SET, &rec);
}

extern "C" int ku_slaveinfo_get(ku_handle *ku, ku_slaveinfo *slaveinfo, ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // There is no asynchronous form: a non-null poverlapped is refused before the driver is
    // called.
    if (poverlapped != nullptr || slaveinfo == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_slaveinfo rec;
    ku_record_init(&rec);
    // The flags are input as well as output: the caller's value goes out with the request and is
    // overwritten by the copy below.
    rec.flags = static_cast<uint32_t>(slaveinfo->flags);
    const int res = ox_driver_call(ku, OXLINK_REQ_SLAVEINFO_GET, &rec);
    // The copy does not depend on `res`, so the caller's structure is overwritten after a failed
    // driver call too; check the status before using it.
    copy_slaveinfo(rec, *slaveinfo);
    slaveinfo->command_tick = static_cast<int>(rec.command_tick_low);
    return res;
}

// Each output is optional, but the clip id needs both its pointers; with one of them null neither
// is written. As in ku_slaveinfo_get, outputs are filled whatever the driver status.
extern "C" int ku_slaveinfo_vdcp(ku_handle *ku, uint64_t *ptick, uint64_t *pclock, char *pclipidstr,
                                 unsigned char *pclipidstrlength, int *ploopcount, int *pspeed)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_slaveinfo_vdcp rec;
    ku_record_init(&rec);
    rec.version = 1;
    const int res = ox_driver_call(ku, OXLINK_REQ_SLAVEINFO_VDCP, &rec);
    if (ptick != nullptr)
        *ptick = join(rec.tick_high, rec.tick_low);
    if (pclock != nullptr)
        *pclock = join(rec.clock_high, rec.clock_low);
    if (pclipidstr != nullptr && pclipidstrlength != nullptr) {
        // The length byte can claim up to 255; the record holds 253.
        const auto n = std::min<size_t>(rec.cliplength, sizeof rec.clipidstr);
        *pclipidstrlength = static_cast<unsigned char>(n);
        // No terminator is added: the text is exactly *pclipidstrlength bytes long, and the
        // caller's buffer must have room for the full size of the record's array.
        std::memcpy(pclipidstr, rec.clipidstr, n);
    }
    if (ploopcount != nullptr)
        *ploopcount = static_cast<int>(rec.loopcount);
    if (pspeed != nullptr)
        *pspeed = static_cast<int>(rec.speed);
    return res;
}

extern "C" int ku_slave_vdcphook_filter_get(ku_handle *ku, unsigned char *pfilter, unsigned int filtersize,
                                            unsigned int /*flags*/)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // The size must match exactly; a shorter or longer buffer is refused, not partly filled.
    if (pfilter == nullptr || filtersize != filter_size)
        return KU_ERROR_PROGRAM;
    oxlink_slavevdcphook rec;
    ku_record_init(&rec);
    const int res = send_hook(ku, OXLINK_VDCPHOOK_FILTER_GET, &rec);
    // Unlike the slaveinfo calls, this one leaves the caller's buffer alone when the driver fails.
    if (res == KU_OK)
        std::memcpy(pfilter, rec.u.hookfilter, filter_size);
    return res;
}

extern "C" int ku_slave_vdcphook_filter_set(ku_handle *ku, const unsigned char *pfilter,
                                            unsigned int filtersize, unsigned int /*flags*/)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (pfilter == nullptr || filtersize != filter_size)
        return KU_ERROR_PROGRAM;
    oxlink_slavevdcphook rec;
    ku_record_init(&rec);
    // The whole filter is replaced. To change part of it, read it with
    // ku_slave_vdcphook_filter_get, edit it and send it back.
    std::memcpy(rec.u.hookfilter, pfilter, filter_size);
    return send_hook(ku, OXLINK_VDCPHOOK_FILTER_SET, &rec);
}

extern "C" int ku_slave_vdcphook_commandlist(ku_handle *ku, ku_slave_vdcphook_cmd *pcmdlist,
                                             const unsigned int maxcount, unsigned int *pcount)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // Cleared before the remaining checks, so after a null list or a driver error the count reads
    // 0. A bad handle returns earlier and leaves it as it was.
    if (pcount != nullptr)
        *pcount = 0;
    if (pcmdlist == nullptr)
        return KU_ERROR_PROGRAM;
    oxlink_slavevdcphook rec;
    ku_record_init(&rec);
    const int res = send_hook(ku, OXLINK_VDCPHOOK_CMDLIST, &rec);
    if (res != KU_OK)
        return res;
    // The count byte can claim more entries than the record holds.
    const unsigned n = std::min({maxcount, static_cast<unsigned>(rec.u.cmdlist.entrycount), list_capacity});
    // maxcount is not sent to the driver; it only limits the copy. With maxcount 4 and six entries
    // in the reply, the first four are handed over and *pcount is 4, with no sign that two were
    // left behind.
    for (unsigned i = 0; i < n; ++i) {
        const oxlink_vdcphook_entry &e = rec.u.cmdlist.entry[i];
        pcmdlist[i].seqnr = join(e.seqnr_hi, e.seqnr_low);
        pcmdlist[i].tick = join(e.tick_hi, e.tick_low);
        // The size is that of the record's array, so the data field of ku_slave_vdcphook_cmd must
        // not be smaller.
        std::memcpy(pcmdlist[i].data, e.data, sizeof e.data);
    }
    if (pcount != nullptr)
        *pcount = n;
    return KU_OK;
}

extern "C" int ku_slave_vdcphook_status(ku_handle *ku, unsigned long long seqnr,
                                        const unsigned char *pstatusbytes, unsigned int statusbytesize)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // A wrong size gives KU_ERROR_PARAMETER here, where the filter and command list calls answer
    // KU_ERROR_PROGRAM.
    if (pstatusbytes == nullptr || statusbytesize != status_size)
        return KU_ERROR_PARAMETER;
    oxlink_slavevdcphook rec;
    ku_record_init(&rec);
    // The reverse of join(): 0x100000002 is sent as high 1 and low 2.
    rec.u.statusreply.seqnr_hi = static_cast<uint32_t>(seqnr >> 32);
    rec.u.statusreply.seqnr_low = static_cast<uint32_t>(seqnr);
    std::memcpy(rec.u.statusreply.data, pstatusbytes, status_size);
    return send_hook(ku, OXLINK_VDCPHOOK_STATUS, &rec);
}
