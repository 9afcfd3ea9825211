// The Belmar2 catalogues: the images built into the updater, and the images
// a container stored in a registry entry's slots.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "belmar2_chips.h"
#include "bootstrap.h"
#include "builtin_images.h"
#include "ospreyx.h"

namespace {

// Answers a chip id with an image, its version word, type and description. belmar2_bitfile draws
// on the constant table builtin_rows, kestrel_bitfile_data on the slots in psetup->data; both fit
// bs_bitfile_cb, so a registry entry can carry either. Fuse-map images are converted once and
// cached in the entry, which is why that path needs a psetup. The buffers handed out stay owned
// elsewhere, so callers must not free them.
enum class image_kind {
    none,
    raw,
    jedec
};
enum class description_kind {
    version,
    date_and_version,
    fixed
};

// The scan function has to suit the version string's form: dotted numbers for
// ospreyx_scan_version, one character per field for jedec_scan_version. It is called unchecked, so
// a row with an image needs both.
struct builtin_row {
    image_kind kind;
    const unsigned char *start;
    const unsigned char *end;
    const char *version;
    unsigned int (*scan)(const char *);
    description_kind description;
    const char *label; // the version (and date) follow it
};

// Its null pointers are never followed, because belmar2_bitfile returns on kind none before using
// the other fields.
constexpr builtin_row none_row{image_kind::none,        nullptr, nullptr, nullptr, nullptr,
                               description_kind::fixed, nullptr};

// The position is the chip id, so rows must not be reordered; ids 3 to 7 hold no image. Rows left
// off the end would be zero-initialised, which also means kind none. Ids 2 and 8 share a
// description, so the text alone does not tell them apart.
const std::array<builtin_row, belmar2::chip_count> builtin_rows = {{
    {image_kind::jedec, fw_ironwood_288_jed_start, fw_ironwood_288_jed_end, belmar2_machxo2_version,
     jedec_scan_version, description_kind::version, "machxo2 "},
    {image_kind::raw, fw_ic1_top_2_6_22_1_bit_start, fw_ic1_top_2_6_22_1_bit_end, belmar2_virtex7_version,
     ospreyx_scan_version, description_kind::date_and_version, "virtex7 "},
    {image_kind::raw, fw_plx_1_4_3_1_bin_start, fw_plx_1_4_3_1_bin_end, belmar2_plx_version,
     ospreyx_scan_version, description_kind::fixed, "plx eeprom"},
    none_row,
    none_row,
    none_row,
    none_row,
    none_row,
    {image_kind::raw, fw_plx_2_2_0_1_bin_start, fw_plx_2_2_0_1_bin_end, belmar2_plxca_version,
     ospreyx_scan_version, description_kind::fixed, "plx eeprom"},
    {image_kind::jedec, fw_sdi3g_129_jed_start, fw_sdi3g_129_jed_end, belmar2_jed_sdi3g_version,
     jedec_scan_version, description_kind::version, "SDI3G "},
}};

// The size is not passed in, so callers must supply at least this many characters.
constexpr size_t description_size = 256;

// T is deduced from both arguments and must agree, hence 0u and the cast null pointer at the
// calls.
template <typename T>
void put(T *out, T value)
{
    if (out)
        *out = value;
}

// The converted fuse map of a CPLD chip, made on the first request and kept
// by the registry entry until the session is released.
int converted_image(bs_device_setup *psetup, unsigned int chipid, const builtin_row &row,
                    bs_image_slot *pimage)
{
    // A reference, so the assignment below fills the entry itself; a null buffer means not
    // converted yet.
    bs_image_slot &cached = psetup->converted[chipid];
    if (!cached.buffer) {
        size_t jedec_size = fw_image_size(row.start, row.end);
        // Every stored byte takes at least eight characters of fuse text, so
        // a buffer as large as the text always suffices.
        auto *buffer = static_cast<unsigned char *>(std::malloc(jedec_size));
        // Nothing has been cached at this point, so a later request tries again.
        if (!buffer)
            return KU_ERROR_MALLOC;
        // Shrinking is skipped at 0 because realloc to size zero may free the block; if shrinking
        // fails, the original block remains valid and is kept.
        unsigned int filled = 0;
        bs_jed_to_bit(row.start, jedec_size, buffer, jedec_size, &filled);
        // The image is a small part of its text: give the rest back.
        if (filled > 0)
            if (void *shrunk = std::realloc(buffer, filled))
                buffer = static_cast<unsigned char *>(shrunk);
        // Version and type stay 0 here: belmar2_bitfile takes the version from the row and reports
        // type 0 for every chip.
        cached = bs_image_slot{buffer, filled, 0, 0};
    }
    *pimage = cached;
    return KU_OK;
}

} // namespace

extern "C" int belmar2_bitfile(bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                               unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                               unsigned int *pbuffersize)
{
    // Written before the checks, so the type is 0 even on an error; the other outputs are
    // untouched on failure.
    put(ptype, 0u);
    if (chipid >= belmar2::chip_count)
        return KU_ERROR_UNKNOWNFLASH;
    const builtin_row &row = builtin_rows[chipid];
    if (row.kind == image_kind::none)
        return BS_NO_IMAGE;

    bs_image_slot image{};
    if (row.kind == image_kind::jedec) {
        // Raw images need no cache and work without an entry.
        if (!psetup)
            return KU_ERROR_PARAMETER;
        int result = converted_image(psetup, chipid, row, &image);
        if (result != KU_OK)
            return result;
    } else {
        // Built-in images are read-only; the board code only reads them.
        image.buffer = const_cast<unsigned char *>(row.start);
        image.buffersize = static_cast<unsigned int>(fw_image_size(row.start, row.end));
    }

    if (pdescription) {
        switch (row.description) {
        case description_kind::version:
            std::snprintf(pdescription, description_size, "%s%s", row.label, row.version);
            break;
        case description_kind::date_and_version:
            // The date comes from the image's own bytes, so the text reads "virtex7 ", date,
            // space, version.
            std::snprintf(pdescription, description_size, "%s%d %s", row.label,
                          ospreyx_scan_date(image.buffer, image.buffersize), row.version);
            break;
        case description_kind::fixed:
            std::snprintf(pdescription, description_size, "%s", row.label);
            break;
        }
    }
    put(pversion, row.scan(row.version));
    put(pbuffer, image.buffer);
    put(pbuffersize, image.buffersize);
    return KU_OK;
}

extern "C" int kestrel_bitfile_data(bs_device_setup *psetup, unsigned int chipid, unsigned int *ptype,
                                    unsigned int *pversion, char *pdescription, unsigned char **pbuffer,
                                    unsigned int *pbuffersize)
{
    if (chipid >= belmar2::chip_count)
        return KU_ERROR_UNKNOWNFLASH;
    if (!psetup)
        return KU_ERROR_PARAMETER;
    const bs_image_slot &slot = psetup->data[chipid];
    // Runs before the empty-slot test, so container_description must cope with a null buffer, and
    // a chip without an image still gets its text.
    if (pdescription)
        belmar2::container_description(belmar2::chips[chipid], slot.buffer, slot.buffersize, pdescription,
                                       description_size);
    if (!slot.buffer) {
        // Unlike belmar2_bitfile, a missing image clears the outputs, so no stale buffer from an
        // earlier chip remains with the caller.
        put(pversion, 0u);
        put(pbuffer, static_cast<unsigned char *>(nullptr));
        put(pbuffersize, 0u);
        put(ptype, 0u);
        return BS_NO_IMAGE;
    }
    put(pversion, slot.version);
    put(pbuffer, slot.buffer);
    put(pbuffersize, slot.buffersize);
    put(ptype, slot.type);
    return KU_OK;
}
