// Private declarations of the VTR services: the wait helpers the display
// and record operations build on, and the raw-command text parser.
#ifndef KU_VTR_H
#define KU_VTR_H

#include <cstdint>

#include "vizovi.h"

// Polls the deck until it leaves the moving modes.  The status of the last
// poll, or KU_ERROR_TIMEOUT after KU_VTR_WAIT_LIMIT_US.
int ox_vtrwait(ku_handle *ku);
// Cues the deck to the pre-roll point of `inpoint` and waits until it is
// there: KU_ERROR_MASTER when the deck reports an error, KU_ERROR_TIMEOUT
// after KU_VTR_WAIT_LIMIT_US.
int ox_vtrpreroll(ku_handle *ku, int inpoint, int nframes);
// Starts the deck (record or play) and waits until its edit tick is at
// most 30 frames away (or past); *pwhen receives the edit tick.
int ox_vtrstart(ku_handle *ku, int record, uint64_t *pwhen);

// The deck state (request 26), with the timecode trace when the handle asks
// for it.
int ox_vtrpoll(ku_handle *ku, oxlink_masterinfo *info, bool trace);

// A raw deck command as text: hex digits only count; the first three give
// the command code, every further pair a data byte.
struct ku_vtr_rawcommand {
    uint32_t command;
    uint32_t length; // complete data bytes
    uint8_t data[16];
};
// KU_OK, or KU_ERROR_PARAMETER for a null text, no digit or more than 16
// data bytes (out is then unchanged).
int ku_vtr_parse_raw(const char *text, ku_vtr_rawcommand *out);

// The reply as text: "%03x" of the code, " %02x" per byte (at most 16).
// `out` holds at least ku_vtr_reply_text_size bytes.
inline constexpr int ku_vtr_reply_text_size = 3 + 16 * 3 + 1;
void ku_vtr_reply_text(const oxlink_masterraw &reply, char *out);

#endif
