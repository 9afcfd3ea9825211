// Driver options: current, stored and trace values, timed sets and the
// option menu.
#include <cstring>

#include "ku_clib_optionfile.h"
#include "ku_internal.h"

namespace {

// Packs option calls into driver records, sends them and hands back the driver's result code.
// Plain gets and sets go through get_value and set_value, which check the handle before
// option_request uses it. Load and save ask the driver first and turn to the options files only
// when it answers KU_ERROR_NOTIMPLEMENTED; other errors go to the caller as they are.
constexpr int option_videomode = 68;

// The record's value field serves both ways. *pvalue is written whatever the result, so after an
// error it holds whatever the record was left with.
int option_request(ku_handle *ku, uint32_t command, int option, int value, int *pvalue)
{
    oxlink_option rec;
    ku_record_init(&rec);
    rec.command = command;
    rec.option = static_cast<uint32_t>(option);
    rec.value = static_cast<uint32_t>(value);
    const int res = ox_driver_call(ku, OXLINK_REQ_OPTION, &rec);
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    return res;
}

// Get-style calls hand back 0 for a handle of the wrong tag.
int get_value(ku_handle *ku, uint32_t command, int option, int *pvalue)
{
    // Other handle errors leave *pvalue as it was.
    if (int res = ku_check_handle(ku); res != KU_OK) {
        if (res == KU_ERROR_KUMAGIC && pvalue != nullptr)
            *pvalue = 0;
        return res;
    }
    return option_request(ku, command, option, 0, pvalue);
}

int set_value(ku_handle *ku, uint32_t command, int option, int value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    return option_request(ku, command, option, value, nullptr);
}

} // namespace

extern "C" int ku_option_set(ku_handle *ku, int option, int value)
{
    return set_value(ku, OXLINK_OPTION_SET, option, value);
}

extern "C" int ku_option_get(ku_handle *ku, int option, int *pvalue)
{
    return get_value(ku, OXLINK_OPTION_GET, option, pvalue);
}

extern "C" int ku_tracevalue_get(ku_handle *ku, int option, int *pvalue)
{
    return get_value(ku, OXLINK_OPTION_TRACE_GET, option, pvalue);
}

extern "C" int ku_tracevalue_set(ku_handle *ku, int option, int value)
{
    return set_value(ku, OXLINK_OPTION_TRACE_SET, option, value);
}

extern "C" int ku_option_setat64(ku_handle *ku, int option, int value, uint64_t when)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_option_at rec;
    ku_record_init(&rec);
    rec.option = static_cast<uint32_t>(option);
    rec.value = static_cast<uint32_t>(value);
    rec.when_low = static_cast<uint32_t>(when);
    rec.when_high = static_cast<uint32_t>(when >> 32);
    return ox_driver_call(ku, OXLINK_REQ_OPTION_AT, &rec);
}

extern "C" int ku_option_setat(ku_handle *ku, int option, int value, int when)
{
    // The time is sign-extended: -1 becomes all ones in both words of the record, not just in the
    // low one.
    return ku_option_setat64(ku, option, value, static_cast<uint64_t>(static_cast<int64_t>(when)));
}

extern "C" int ku_option(ku_handle *ku, int code, int value)
{
    // The video mode has a call of its own and does not go out from here as a plain option set.
    return code == option_videomode ? ku_videomode(ku, value) : ku_option_set(ku, code, value);
}

extern "C" int ku_option_load(ku_handle *ku, int option, int *pvalue)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // A local takes the driver's answer, so that a failed load leaves *pvalue unchanged, unlike
    // ku_option_get.
    int value = 0;
    const int res = option_request(ku, OXLINK_OPTION_LOAD, option, 0, &value);
    if (res == KU_ERROR_NOTIMPLEMENTED)
        return ku_optionfile_load(ku, option, pvalue);
    if (res == KU_OK && pvalue != nullptr)
        *pvalue = value;
    return res;
}

extern "C" int ku_option_save(ku_handle *ku, int option, int value)
{
    const int res = set_value(ku, OXLINK_OPTION_SAVE, option, value);
    // The file writer ignores its card argument and takes the card from the handle, so -1 serves
    // here. It refuses a negative option with KU_ERROR_PARAMETER.
    if (res == KU_ERROR_NOTIMPLEMENTED)
        return ku_option_file_write(ku, -1, option, value);
    return res;
}

extern "C" int ku_option_menu(ku_handle *ku, int menu, int submenu, int menulabel, char *plabel,
                              int labelsize, int *pvalue, int *pmask, int /*spare*/)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_menu rec;
    ku_record_init(&rec);
    // Menu 1, submenu 2 and label 3 give 0x00010203. The parts are not masked, so submenu and
    // label must lie within 0 to 255 or they spill into the field above.
    rec.id = static_cast<uint32_t>(menu) << 16 | static_cast<uint32_t>(submenu) << 8 |
             static_cast<uint32_t>(menulabel);
    const int res = ox_driver_call(ku, OXLINK_REQ_MENU, &rec);
    if (plabel != nullptr && labelsize > 0) {
        // The driver's label need not be terminated within its field.
        const size_t size = static_cast<size_t>(labelsize);
        const size_t length = strnlen(rec.label, sizeof rec.label);
        // One byte is kept for the terminator: with a labelsize of 8, a label of 10 characters is
        // cut to 7, and one of 7 fits whole.
        const size_t copied = length < size ? length : size - 1;
        std::memcpy(plabel, rec.label, copied);
        plabel[copied] = '\0';
    }
    // Value and mask, like the label, are filled in even when the driver reports an error, so
    // callers must go by the result.
    if (pvalue != nullptr)
        *pvalue = static_cast<int>(rec.value);
    if (pmask != nullptr)
        *pmask = static_cast<int>(rec.mask);
    return res;
}
