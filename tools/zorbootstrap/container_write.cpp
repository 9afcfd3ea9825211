// Writing every image of a session's registry to a container file.
#include "atomic_file.h"
#include "bootstrap.h"
#include "container_format.h"

namespace {

// Asks each registry row's bitfile callback for its images and writes them as header and bytes
// through a bs_atomic_file. Every error returns before the commit, which is reached only when all
// rows are done.
constexpr unsigned int no_type = 0xFFFFFFFFu;

int write_entry(bs_atomic_file &file, const bs_device_setup &setup, unsigned int chipid, unsigned int type,
                unsigned int version, const unsigned char *image, unsigned int size)
{
    // The checksum is taken over the bytes about to be written, the same sum bs_store_entry
    // compares when the file is loaded.
    bs_file_entry header{bs_entry_magic(static_cast<uint32_t>(setup.devtype)),
                         chipid,
                         version,
                         type,
                         crc32(image, size),
                         size};
    unsigned char bytes[bs_entry_header_size];
    bs_entry_encode(header, bytes);
    int result = file.write(bytes, sizeof(bytes));
    return result != KU_OK ? result : file.write(image, size);
}

} // namespace

extern "C" int bs_write_file(bs_handle *pbs, const char *filename)
{
    if (!pbs)
        return KU_ERROR_PARAMETER;
    bs_atomic_file file;
    int result = file.open(filename);
    if (result != KU_OK)
        return result;
    for (unsigned int i = 0; i < pbs->cardcount && i < BS_MAX_CARDS; ++i) {
        bs_device_setup &setup = pbs->cards[i];
        // A board type without a row in chipcounts gives 0, so the loop below writes nothing for
        // it.
        unsigned int chips = bs_get_chipcount(pbs, setup.devtype);
        // An entry without a catalogue has no images to write.
        if (!setup.bitfile)
            continue;
        for (unsigned int chipid = 0; chipid < chips; ++chipid) {
            char description[256] = {};
            unsigned char *image = nullptr;
            unsigned int size = 0;
            unsigned int version = 0;
            unsigned int type = no_type;
            result = setup.bitfile(&setup, chipid, &type, &version, description, &image, &size);
            // A gap is no error and does not shift later chips: with images for 0 and 2 only, the
            // two headers carry ids 0 and 2.
            if (result == BS_NO_IMAGE)
                continue;
            if (result != KU_OK)
                return result;
            // A null image passes only with size 0 and then becomes a header without data.
            if (!image && size != 0)
                return KU_ERROR_PARAMETER;
            result = write_entry(file, setup, chipid, type, version, image, size);
            if (result != KU_OK)
                return result;
        }
    }
    return file.commit();
}
