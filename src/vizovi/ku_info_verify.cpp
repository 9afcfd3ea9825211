// Driver and firmware consistency check with an explanation for the user.
#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Checks that the driver, the firmware and the library belong together and words the first
// mismatch for the user. ku_version_verify fetches the firmware record and the driver's version
// word in two requests, and explain compares them only when both succeeded. The comparison goes
// from the driver version through the firmware numbers to the board words of certain card types
// and stops at the first difference, so one status and one text come out.
int byte(uint32_t w, int shift) { return static_cast<int>((w >> shift) & 0xFF); }

// The first failed check writes its explanation and gives the status.
int explain(const oxlink_firmware_check &fw, uint32_t driver, ku_infosvc::FixedText<256> &why)
{
    using ku_infosvc::Numbers;
    // The whole word is compared, so a difference in one of the four parts is enough; they are
    // split out only for the text.
    if (driver != ku_library_version_word) {
        why.add("Driver version = %d.%d.%d.%d != DLL version %d.%d.%d.%d",
                static_cast<int>(KU_VERSION_MAJOR(driver)), static_cast<int>(KU_VERSION_MINOR(driver)),
                static_cast<int>(KU_VERSION_PATCH(driver)), static_cast<int>(KU_VERSION_FIX(driver)),
                ku_library_major, ku_library_minor, ku_library_patch, ku_library_fix);
        return KU_ERROR_DRIVER_MISMATCH;
    }

    const Numbers now = ku_infosvc::current_numbers(fw);
    const Numbers want = ku_infosvc::recommended_numbers(fw);
    // Firmware of majors 1 and 2 is interchangeable.
    bool major_ok =
        fw.version_major == fw.recommended_major || (fw.version_major <= 2 && fw.recommended_major <= 2);
    if (!major_ok) {
        why.add("Unknown Firmware version %d.%d.%d.%d", now.major, now.minor, now.patch, now.fix);
        return KU_ERROR_FIRMWARE;
    }
    if (now.minor != want.minor || now.patch != want.patch || now.fix != want.fix) {
        why.add("Firmware version %d.%d.%d.%d != recommended version %d.%d.%d.%d", now.major, now.minor,
                now.patch, now.fix, want.major, want.minor, want.patch, want.fix);
        return KU_ERROR_FIRMWARE;
    }

    const uint32_t *w = fw.board;
    switch (fw.cardtype) {
    case 6:
        if (w[0] != w[1]) {
            why.add("Firmware spartan version %d != %d", static_cast<int>(w[0]), static_cast<int>(w[1]));
            return KU_ERROR_FIRMWARE;
        }
        break;
    case 9:
        // A newer board word passes.
        if (w[0] < w[1]) {
            // The text shows only the low three bytes of a board word, so 0x00010203 reads 1.2.3.
            // Both halves print the running minor, patch and fix, which equal the recommended ones
            // by now.
            why.add("Firmware %d.%d.%d.%d_%d.%d.%d recommended version %d.%d.%d.%d_%d.%d.%d", now.major,
                    now.minor, now.patch, now.fix, byte(w[0], 16), byte(w[0], 8), byte(w[0], 0), want.major,
                    now.minor, now.patch, now.fix, byte(w[1], 16), byte(w[1], 8), byte(w[1], 0));
            return KU_ERROR_FIRMWARE;
        }
        break;
    // Both pairs must match exactly; unlike in the case above, a newer word fails too.
    case 5:
        if (w[2] != w[3] || w[0] != w[1]) {
            why.add("Firmware %d.%d.%d.%d-%d-%d != %d.%d.%d.%d-%d-%d", now.major, now.minor, now.patch,
                    now.fix, static_cast<int>(w[2]), static_cast<int>(w[0]), want.major, now.minor, now.patch,
                    now.fix, static_cast<int>(w[3]), static_cast<int>(w[1]));
            return KU_ERROR_PARAMETER;
        }
        break;
    default:
        break;
    }
    return KU_OK;
}

} // namespace

extern "C" int ku_version_verify(ku_handle *ku, char *errorstring, int errorstringsize)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    ku_infosvc::FixedText<256> why;
    oxlink_firmware_check fw;
    ku_record_init(&fw);
    oxlink_query query;
    ku_record_init(&query);
    query.query = KU_QUERY_DRIVERVERSION;

    int res = ox_driver_call(ku, OXLINK_REQ_FIRMWARE_CHECK, &fw);
    // A failed request skips the rest, so explain does not judge a record that was not filled.
    if (res == KU_OK)
        res = ox_driver_call(ku, OXLINK_REQ_QUERY, &query);
    if (res == KU_OK)
        res = explain(fw, query.result, why);

    // A negative size is no room at all.
    if (errorstringsize != 0)
        ku_infosvc::copy_out(errorstring, errorstringsize, why.view());
    return res;
}
