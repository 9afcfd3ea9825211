// Raw deck commands: hex text in, the deck's reply as hex text out.
#include <cstdio>
#include <cstring>

#include "ku_internal.h"
#include "ku_vtr.h"

namespace {

constexpr int code_digits = 3;
constexpr int max_data_digits = 2 * 16;

} // namespace

// Characters for which ku_hex_digit gives a negative value are skipped, so spacing is free: "20c
// 01 ff" gives command 0x20c, data 01 ff and length 2, while a lone "2" gives 0x200. *out is
// written only on success.
int ku_vtr_parse_raw(const char *text, ku_vtr_rawcommand *out)
{
    if (text == nullptr)
        return KU_ERROR_PARAMETER;
    ku_vtr_rawcommand cmd{};
    int digits = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        const int v = ku_hex_digit(*p);
        if (v < 0)
            continue;
        if (digits < code_digits) {
            cmd.command = cmd.command << 4 | static_cast<uint32_t>(v);
        } else {
            const int at = digits - code_digits;
            // The check comes before the store: data[] holds 16 bytes, so a 33rd data digit is
            // refused rather than cut.
            if (at >= max_data_digits)
                return KU_ERROR_PARAMETER;
            if (at % 2 == 0)
                cmd.data[at / 2] = static_cast<uint8_t>(v << 4);
            else
                cmd.data[at / 2] = static_cast<uint8_t>(cmd.data[at / 2] | v);
        }
        ++digits;
    }
    if (digits == 0)
        return KU_ERROR_PARAMETER;
    // A command of fewer than three digits has them at the top, as typed.
    if (digits < code_digits)
        cmd.command <<= 4 * (code_digits - digits);
    // The division counts whole bytes only; five data digits give a length of 2.
    cmd.length = digits > code_digits ? static_cast<uint32_t>(digits - code_digits) / 2 : 0;
    *out = cmd;
    return KU_OK;
}

// `out` must have room for ku_vtr_reply_text_size bytes. Three command digits come first, then a
// space and two digits per data byte.
void ku_vtr_reply_text(const oxlink_masterraw &reply, char *out)
{
    int at = std::snprintf(out, ku_vtr_reply_text_size, "%03x", reply.reply_command & 0xFFF);
    // The length comes from the driver, so it is bounded by the array before the loop reads it.
    const uint32_t n =
        reply.reply_length < sizeof reply.reply_data ? reply.reply_length : sizeof reply.reply_data;
    for (uint32_t i = 0; i < n; ++i)
        at += std::snprintf(out + at, static_cast<size_t>(ku_vtr_reply_text_size - at), " %02x",
                            reply.reply_data[i]);
}

extern "C" int ku_vtrmaster_raw(ku_handle *ku, char *cmdstr, char *replystr)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    ku_vtr_rawcommand cmd;
    if (int res = ku_vtr_parse_raw(cmdstr, &cmd); res != KU_OK)
        return res;
    oxlink_masterraw rec;
    ku_record_init(&rec);
    // A null replystr also tells the driver that no acknowledgement is wanted.
    rec.backnowledge = replystr != nullptr ? 1 : 0;
    rec.vtr_command = cmd.command;
    rec.vtr_length = cmd.length;
    std::memcpy(rec.vtr_data, cmd.data, sizeof rec.vtr_data);
    const int res = ox_driver_call(ku, OXLINK_REQ_MASTERRAW, &rec);
    if (replystr == nullptr)
        return res;
    if (res != KU_OK) {
        // A failed call leaves an empty text; a handle or parse error returns earlier and leaves
        // replystr untouched.
        replystr[0] = '\0';
        return res;
    }
    ku_vtr_reply_text(rec, replystr);
    return KU_OK;
}
