// Reading container files and wrapping a single image file as a one-entry
// container.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "container_format.h"
#include "session_internal.h"

namespace {

// Builds sessions from files on disk. bs_init loads a container as it is, while bs_flash_chip puts
// an entry header in front of a bare image and loads the result the same way. The session is
// created only after the input is accepted, so a read error or a refused suffix leaves none
// behind. A later load error still leaves *ppbs set, and the caller has to release it.
struct image_suffix {
    std::string_view suffix;
    unsigned int type;
};

// Exactly these spellings: .Bit or .sVf are refused.
constexpr image_suffix image_suffixes[] = {
    {".bit", bs_type_program},
    {".BIT", bs_type_program},
    {".svf", bs_type_svf},
    {".SVF", bs_type_svf},
};

bool image_type(std::string_view name, unsigned int *ptype)
{
    for (const image_suffix &row : image_suffixes) {
        // The length test comes first so that the subtraction cannot wrap: "a.bit" compares from
        // position 5 - 4 = 1, while "bit" is passed over.
        if (name.size() >= row.suffix.size() && name.substr(name.size() - row.suffix.size()) == row.suffix) {
            *ptype = row.type;
            return true;
        }
    }
    return false;
}

constexpr uint32_t single_image_version = 0x09090909u;

} // namespace

extern "C" int bs_init(bs_handle **ppbs, const char *filename)
{
    if (!ppbs)
        return KU_ERROR_PARAMETER;
    bs_bytes data;
    unsigned int size = 0;
    int result = bs_read_file(filename, 0, &data, &size);
    if (result != KU_OK)
        return result;
    result = bs_new_session(ppbs);
    if (result != KU_OK)
        return result;
    // The session keeps the bytes just read as its own copy.
    return bs_load_container(*ppbs, std::move(data), size);
}

extern "C" int bs_flash_chip(bs_handle **ppbs, const char *filename, int chipid)
{
    if (!ppbs)
        return KU_ERROR_PARAMETER;
    bs_bytes data;
    unsigned int size = 0;
    // Leaves bs_entry_header_size bytes free ahead of the image; size counts the image alone,
    // hence the sum passed to bs_load_container.
    int result = bs_read_file(filename, bs_entry_header_size, &data, &size);
    if (result != KU_OK)
        return result;
    unsigned int type = 0;
    if (!image_type(filename, &type)) {
        std::printf("Only .bit or .svf files supported.");
        return KU_ERROR_NOTIMPLEMENTED;
    }
    unsigned char *image = data.get() + bs_entry_header_size;
    bs_file_entry header{bs_entry_magic(BS_ANY_BOARD), static_cast<uint32_t>(chipid),
                         single_image_version,         type,
                         crc32(image, size),           size};
    bs_entry_encode(header, data.get());
    result = bs_new_session(ppbs);
    if (result != KU_OK)
        return result;
    return bs_load_container(*ppbs, std::move(data), static_cast<unsigned int>(size + bs_entry_header_size));
}
