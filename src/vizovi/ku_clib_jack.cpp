// Jack names, options, queries and status: one request 102 each.
#include <algorithm>
#include <cstring>

#include "ku_internal.h"

namespace {

// Carries the jack calls of the C interface to the driver: each builds a oxlink_jack record, sends
// it as OXLINK_REQ_JACK and copies the wanted reply fields to the caller. jack_record initialises
// the record before the command and jack go in, so fields a call doesn't set keep their initial
// value. The calls differ in what they do on failure: option_get, query and find write their
// outputs even when the handle is stale or the driver refuses, while status fills its structure
// only on success. ku_jack_assign sends nothing.
oxlink_jack jack_record(uint32_t command, int jack)
{
    oxlink_jack rec;
    ku_record_init(&rec);
    rec.command = command;
    rec.jack = static_cast<uint32_t>(jack);
    return rec;
}

// A handle that is not open still hands back the cleared record's value.
int send_unless_stale(ku_handle *ku, oxlink_jack &rec)
{
    // On a stale handle the record is left as the caller built it, and the caller copies its value
    // out all the same.
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    return ox_driver_call(ku, OXLINK_REQ_JACK, &rec);
}

} // namespace

extern "C" int ku_jack_option_set(ku_handle *ku, int jack, int option, int value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_jack rec = jack_record(OXLINK_JACK_OPTION_SET, jack);
    rec.option = static_cast<uint32_t>(option);
    rec.value = static_cast<uint32_t>(value);
    return ox_driver_call(ku, OXLINK_REQ_JACK, &rec);
}

extern "C" int ku_jack_option_get(ku_handle *ku, int jack, int option, int *pvalue)
{
    // A null handle is the one case that leaves *pvalue untouched; after this test it is written
    // whatever the result, so callers must go by the return code.
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    oxlink_jack rec = jack_record(OXLINK_JACK_OPTION_GET, jack);
    rec.option = static_cast<uint32_t>(option);
    const int res = send_unless_stale(ku, rec);
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    return res;
}

extern "C" int ku_jack_query(ku_handle *ku, int jack, int query, int param, int *pvalue)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    oxlink_jack rec = jack_record(OXLINK_JACK_QUERY, jack);
    // The query number travels in the option field, with param beside it; the answer comes back in
    // value.
    rec.option = static_cast<uint32_t>(query);
    rec.param = static_cast<uint32_t>(param);
    const int res = send_unless_stale(ku, rec);
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    return res;
}

extern "C" int ku_jack_find(ku_handle *ku, int jack, char *pstring, int stringsize, int *pjack)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    // Jack -1 asks which jack has the name in pstring, and the record then carries jack 0. Any
    // other number asks for that jack's name.
    const bool lookup = jack == -1;
    oxlink_jack rec = jack_record(lookup ? OXLINK_JACK_FIND : OXLINK_JACK_NAME, lookup ? 0 : jack);
    int res = ku_check_handle(ku);
    if (res == KU_OK) {
        // The caller's text is sent in both modes, so pstring must be readable even when it is
        // meant to receive a name.
        if (pstring != nullptr && stringsize > 0) {
            // Never past the caller's buffer, nor past the record's 31 characters.
            const size_t limit = std::min<size_t>(static_cast<size_t>(stringsize), sizeof rec.string - 1);
            const char *end = static_cast<const char *>(std::memchr(pstring, '\0', limit));
            std::memcpy(rec.string, pstring, end != nullptr ? static_cast<size_t>(end - pstring) : limit);
        }
        res = ox_driver_call(ku, OXLINK_REQ_JACK, &rec);
    }
    if (!lookup && pstring != nullptr && stringsize > 0) {
        // The driver's name may fill its field without a terminator.
        std::memset(pstring, 0, static_cast<size_t>(stringsize));
        // One byte is held back for the terminator, which the memset has already put there. With
        // stringsize 8, a 12-character name comes back as 7 characters and a zero; with stringsize
        // 1 the result is an empty string.
        const size_t room = std::min<size_t>(static_cast<size_t>(stringsize) - 1, sizeof rec.string);
        const char *end = static_cast<const char *>(std::memchr(rec.string, '\0', room));
        std::memcpy(pstring, rec.string, end != nullptr ? static_cast<size_t>(end - rec.string) : room);
    }
    if (lookup && pjack != nullptr)
        *pjack = static_cast<int>(rec.value);
    return res;
}

extern "C" int ku_jack_assign(ku_handle *ku, int, int)
{
    // A bad handle is reported ahead of the obsolete error.
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    return KU_ERROR_OBSOLETE;
}

extern "C" int ku_jack_status(ku_handle *ku, int jack, ku_jack_info *pinfo)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (pinfo == nullptr)
        return KU_ERROR_PARAMETER;
    oxlink_jack rec = jack_record(OXLINK_JACK_STATUS, jack);
    // Returning here leaves the caller's structure as it was when the driver fails.
    if (int res = ox_driver_call(ku, OXLINK_REQ_JACK, &rec); res != KU_OK)
        return res;
    pinfo->size = sizeof(ku_jack_info);
    pinfo->version = 0;
    pinfo->channel = static_cast<int32_t>(rec.channel);
    pinfo->card2host = static_cast<int32_t>(rec.card2host);
    return KU_OK;
}
