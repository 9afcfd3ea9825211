// Capture: the synchronous and asynchronous forms, their results, and the
// capture geometry.
#include <algorithm>
#include <new>

#include "ku_internal.h"
#include "ku_mem_colour.h"

namespace {

// Captures a picture into the caller's buffer and reports its geometry, tick and clock. Without an
// overlapped, the call posts the request, waits under the capture slot's lock, copies the results
// out and then works on the buffer: muting if asked, and colour conversion. With an overlapped,
// the request is built in the caller's own storage and only posted; its results are read later
// through the ready functions, and the buffer is neither muted nor converted here. A separate
// query reports the capture geometry.
constexpr uint32_t capture_flag_waitfornext = KU_CAPTURE_FLAG_WAITFORNEXT;
constexpr uint32_t capture_flag_noconvert = KU_CAPTURE_FLAG_NOCONVERT;
constexpr uint32_t capture_flag_audiomute = KU_CAPTURE_FLAG_AUDIOMUTE;
// Storage modes that are no 8-bit 4:2:2 picture: nothing to convert.
constexpr uint32_t storagemode_packed_mask = 0x1F0000;
// One audio frame holds 16 channels of 4 bytes, 64 bytes in all.
constexpr uint32_t audio_frame_bytes = 16 * 4;

// Holds a slot's lock for the length of a scope, so that every way out releases it. Copying is
// deleted because a copy would unlock the same mutex a second time.
class SlotGuard {
public:
    SlotGuard(ku_handle *ku, ku_lockslot &slot) : ku_(ku), slot_(slot) { ox_driver_lock(ku_, &slot_.lock); }
    SlotGuard(const SlotGuard &) = delete;
    SlotGuard &operator=(const SlotGuard &) = delete;
    ~SlotGuard() { ox_driver_unlock(ku_, &slot_.lock); }

private:
    ku_handle *ku_;
    ku_lockslot &slot_;
};

// Builds the request in storage the caller provides, either a local record or the temp area of an
// overlapped, which must be large enough and aligned for it. ku_record_init clears the whole
// record, so the fields can be set only after it.
oxlink_capture *init_capture(void *at, char *buffer, int buffersize, int flags)
{
    auto *rec = new (at) oxlink_capture;
    ku_record_init(rec);
    rec->addr = reinterpret_cast<uintptr_t>(buffer);
    rec->size = static_cast<uint32_t>(buffersize);
    rec->flags = static_cast<uint32_t>(flags);
    return rec;
}

// Posts the capture in the capture slot and waits for it, the slot's lock
// held throughout; `copy_out` reads the record under the same lock.
template <class F>
int capture_now(ku_handle *ku, oxlink_capture &rec, F &&copy_out)
{
    ku_lockslot &slot = ku_internal(ku)->locked.capture;
    SlotGuard guard(ku, slot);
    // The slot is shared by successive captures, so the state of the previous one is cleared
    // before posting, under the lock.
    slot.overlapped = ku_overlapped_internal{};
    int res = ox_driver_post(ku, OXLINK_REQ_CAPTURE, &rec, &slot.overlapped);
    // The status of the post is handed on, and the one that comes back replaces it. copy_out
    // receives that final status and may change it; its return value is the result of the call.
    res = ox_driver_ready(ku, &rec, &slot.overlapped, res);
    return copy_out(res);
}

int wait_for_next(ku_handle *ku)
{
    oxlink_capture_wait rec;
    ku_record_init(&rec);
    return ox_driver_call(ku, OXLINK_REQ_CAPTURE_WAIT, &rec);
}

// Zeroes the muted channels of every whole 16-sample frame of the audio
// area, which must lie wholly inside the buffer (computed in 64 bits: the
// driver's offset and size are any 32-bit values).
void mute_audio(char *buffer, int buffersize, const oxlink_capture &rec)
{
    // A negative size has to be refused before the cast in the next test, where it would turn into
    // a huge unsigned number and let any area pass.
    if (rec.audiomute == 0 || rec.audioformat != KU_AUDIOFORMAT_16X32 || buffersize < 0)
        return;
    // With offset 0xFFFFFFC0 and size 0x80, a 32-bit sum would wrap to 0x40 and seem to fit; in 64
    // bits it is 0x100000040 and is rejected.
    if (uint64_t{rec.audiooffset} + rec.audiosize > static_cast<uint64_t>(buffersize))
        return;
    char *area = buffer + rec.audiooffset;
    // Bytes after the last whole frame stay as they are: 200 bytes give 3 frames and leave 8
    // untouched.
    const uint32_t frames = rec.audiosize / audio_frame_bytes;
    // Bit k of the mask mutes channel k. With mask 0x5, frame 1 loses bytes 64 to 67 and 72 to 75
    // of the area.
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t k = 0; k < 16; ++k)
            if ((rec.audiomute >> k & 1) != 0)
                std::fill_n(area + uint64_t{f} * audio_frame_bytes + k * 4, 4, '\0');
}

// Converts the picture to the type the application asked the board for
// when it is not already; returns the type the buffer holds.
int convert_picture(char *buffer, int buffersize, int flags, const oxlink_capture &rec)
{
    const auto from = static_cast<int>(rec.matrixtype);
    if ((static_cast<uint32_t>(flags) & capture_flag_noconvert) != 0 || rec.matrixtype == rec.iomatrixtype ||
        (rec.storagemode & storagemode_packed_mask) != 0)
        return from;
    // Two bytes per pixel: 720 x 576 gives 829440 bytes. The smaller of this and the buffer size
    // is converted, so a short buffer is not overrun, and a negative size converts nothing.
    const uint64_t picture = 2 * uint64_t{rec.xsize} * rec.ysize;
    const uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(std::max(buffersize, 0)), picture);
    // The source type comes back unchanged when there is no matrix for the pair, for example when
    // the target is type 1 or 2, so the result still describes the buffer.
    return ku_colour_convert(reinterpret_cast<uint8_t *>(buffer), bytes, from,
                             static_cast<int>(rec.iomatrixtype));
}

// Fills the caller's structure up to the version the caller names. Fields of later versions are
// not touched, because a structure built for an older version may end before them. A new field
// therefore needs its own version step.
void copy_capturebuffer(const oxlink_capture &rec, int version, ku_capturebuffer *p)
{
    auto s = [](uint32_t v) { return static_cast<int32_t>(v); };
    p->cookie = s(rec.cookie_low);
    p->tick = s(rec.tick_low);
    p->clockhigh = s(rec.clock_high);
    p->clocklow = s(rec.clock_low);
    p->storagemode = s(rec.storagemode);
    p->lineoffset = s(rec.lineoffset);
    p->xsize = s(rec.xsize);
    p->ysize = s(rec.ysize);
    p->matrixtype = s(rec.matrixtype);
    if (version >= 2) {
        p->buffertype = s(rec.buffertype);
        p->timecode = s(rec.timecode);
        p->framenumber = s(rec.framenumber);
        p->ltc = s(rec.ltc);
        p->vitc = s(rec.vitc);
        p->vtrslave = s(rec.vtrslave);
        p->vtrmaster = s(rec.vtrmaster);
        p->dltc = s(rec.dltc);
        p->dvitc = s(rec.dvitc);
    }
    if (version >= 3)
        p->eyemode = s(rec.eyemode);
    if (version >= 4) {
        p->audioformat = s(rec.audioformat);
        p->audiooffset = s(rec.audiooffset);
        p->audiosize = s(rec.audiosize);
    }
    if (version >= 5) {
        p->usercookiehigh = s(rec.usercookie_high);
        p->usercookielow = s(rec.usercookie_low);
    }
    if (version >= 6)
        p->proxyid = s(rec.proxyid_low);
    if (version >= 7) {
        p->proxyid_high = s(rec.proxyid_high);
        p->cookie_high = s(rec.cookie_high);
        p->tick_high = s(rec.tick_high);
    }
}

// Returns without waiting for the picture. The record lies inside the overlapped, so the caller
// must keep that and the buffer alive until the capture has completed.
int post_capture(ku_handle *ku, oxlink_capture *rec, ku_overlapped *poverlapped)
{
    return ox_driver_post(ku, OXLINK_REQ_CAPTURE, rec, &poverlapped->overlapped);
}

} // namespace

extern "C" int ku_capture(ku_handle *ku, char *buffer, int buffersize, int lineoffset, int *pxsize,
                          int *pysize, int *ptick, uint32_t *pclockhigh, uint32_t *pclocklow, int flags,
                          ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (poverlapped != nullptr) {
        oxlink_capture *rec = init_capture(poverlapped->temp, buffer, buffersize, flags);
        rec->lineoffset = static_cast<uint32_t>(lineoffset);
        return post_capture(ku, rec, poverlapped);
    }
    // Waiting is a request of its own that comes before the capture; if it fails, nothing is
    // captured and the outputs stay unwritten.
    if ((static_cast<uint32_t>(flags) & capture_flag_waitfornext) != 0)
        if (int res = wait_for_next(ku); res != KU_OK)
            return res;
    oxlink_capture rec;
    init_capture(&rec, buffer, buffersize, flags);
    rec.lineoffset = static_cast<uint32_t>(lineoffset);
    // The outputs are filled whatever the status is, so the caller must look at the result before
    // using them.
    const int res = capture_now(ku, rec, [&](int status) {
        if (pxsize != nullptr)
            *pxsize = static_cast<int>(rec.xsize);
        if (pysize != nullptr)
            *pysize = static_cast<int>(rec.ysize);
        if (ptick != nullptr)
            *ptick = static_cast<int>(rec.tick_low);
        if (pclockhigh != nullptr)
            *pclockhigh = rec.clock_high;
        if (pclocklow != nullptr)
            *pclocklow = rec.clock_low;
        return status;
    });
    if (res != KU_OK || buffer == nullptr)
        return res;
    // This runs after the slot's lock is released, since it needs only the caller's buffer and the
    // local record. The resulting type is dropped because this call has no output for it.
    convert_picture(buffer, buffersize, flags, rec);
    return KU_OK;
}

extern "C" int ku_captureex(ku_handle *ku, char *buffer, int buffersize, ku_capturebuffer *pcapture,
                            int version, int flags, ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (poverlapped != nullptr)
        return post_capture(ku, init_capture(poverlapped->temp, buffer, buffersize, flags), poverlapped);
    if ((static_cast<uint32_t>(flags) & capture_flag_waitfornext) != 0)
        if (int res = wait_for_next(ku); res != KU_OK)
            return res;
    oxlink_capture rec;
    init_capture(&rec, buffer, buffersize, flags);
    const int res = capture_now(ku, rec, [&](int status) {
        if (pcapture == nullptr)
            return status;
        copy_capturebuffer(rec, version, pcapture);
        // Older callers cannot see the high words: a value there would be
        // read wrong.
        if (version <= 6 && (rec.proxyid_high != 0 || rec.cookie_high != 0 || rec.tick_high != 0))
            return status == KU_OK ? static_cast<int>(KU_ERROR_32BITOVERFLOW) : status;
        return status;
    });
    // An overflow status from the lambda ends the call here as well, with the picture still in the
    // type that pcapture->matrixtype names.
    if (res != KU_OK || buffer == nullptr)
        return res;
    if ((static_cast<uint32_t>(flags) & capture_flag_audiomute) != 0)
        mute_audio(buffer, buffersize, rec);
    // pcapture still holds the type from the record; it is replaced by the one the buffer holds
    // after conversion.
    const int type = convert_picture(buffer, buffersize, flags, rec);
    if (pcapture != nullptr)
        pcapture->matrixtype = type;
    return KU_OK;
}

// Reads the results of an overlapped capture from its record. It neither waits nor asks the
// driver, so the capture must have completed before.
extern "C" int ku_capture_ready64(ku_handle *ku, ku_overlapped *poverlapped, int *pxsize, int *pysize,
                                  uint64_t *ptick, uint64_t *pclock)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (poverlapped == nullptr)
        return KU_ERROR_PARAMETER;
    const auto *rec = reinterpret_cast<const oxlink_capture *>(poverlapped->temp);
    // An overlapped that carries another request is refused, because its temp area would be
    // misread as a capture record.
    if (rec->base.cmd_code != OXLINK_REQ_CAPTURE)
        return KU_ERROR_PARAMETER;
    if (pxsize != nullptr)
        *pxsize = static_cast<int>(rec->xsize);
    if (pysize != nullptr)
        *pysize = static_cast<int>(rec->ysize);
    // The high word is widened before the shift: high 1 and low 5 give 4294967301.
    if (ptick != nullptr)
        *ptick = uint64_t{rec->tick_high} << 32 | rec->tick_low;
    if (pclock != nullptr)
        *pclock = uint64_t{rec->clock_high} << 32 | rec->clock_low;
    return KU_OK;
}

// Gives the 64-bit results in 32-bit outputs. A tick that does not fit still has its low word
// stored, and the overflow is reported afterwards. The clock cannot overflow because it is
// returned in two halves, which are written only when both pointers are given.
extern "C" int ku_capture_ready(ku_handle *ku, ku_overlapped *poverlapped, int *pxsize, int *pysize,
                                int *ptick, uint32_t *pclockhigh, uint32_t *pclocklow)
{
    uint64_t tick = 0;
    uint64_t clock = 0;
    const int res = ku_capture_ready64(ku, poverlapped, pxsize, pysize, &tick, &clock);
    if (res != KU_OK)
        return res;
    if (ptick != nullptr)
        *ptick = static_cast<int>(static_cast<uint32_t>(tick));
    if (pclockhigh != nullptr && pclocklow != nullptr) {
        *pclockhigh = static_cast<uint32_t>(clock >> 32);
        *pclocklow = static_cast<uint32_t>(clock);
    }
    return tick >> 32 != 0 ? KU_ERROR_32BITOVERFLOW : KU_OK;
}

extern "C" int ku_capture_status(ku_handle *ku, ku_capture_info *pinfo)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (pinfo == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_captureinfo rec;
    ku_record_init(&rec);
    const int res = ox_driver_call(ku, OXLINK_REQ_CAPTUREINFO, &rec);
    // The defaults are filled in, yet the error is still returned, so a caller can tell them from
    // real values. They agree with each other: 720 pixels of 2 bytes make the line offset of 1440.
    if (res != KU_OK) {
        // What a standard-definition board captures.
        pinfo->version = 1;
        pinfo->storagemode = 0x40000000;
        pinfo->maxbuffersize = 720 * 576 * 2;
        pinfo->maxxsize = pinfo->xsize = 720;
        pinfo->maxysize = pinfo->ysize = 576;
        pinfo->lineoffset = 1440;
        return res;
    }
    auto s = [](uint32_t v) { return static_cast<int32_t>(v); };
    pinfo->version = s(rec.version);
    pinfo->storagemode = s(rec.storagemode);
    pinfo->maxbuffersize = s(rec.maxbuffersize);
    pinfo->maxxsize = s(rec.maxxsize);
    pinfo->maxysize = s(rec.maxysize);
    pinfo->xsize = s(rec.xsize);
    pinfo->ysize = s(rec.ysize);
    pinfo->lineoffset = s(rec.lineoffset);
    return KU_OK;
}
