// Entry headers on file are little-endian whatever the host order.
#include "container_format.h"

#include "vizovi.h"

namespace {

void put_le32(unsigned char *out, uint32_t value)
{
    // Lowest byte first: 0xDEA78014 is stored as 14 80 A7 DE.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get_le32(const unsigned char *in)
{
    // Each byte is widened before its shift: promoted to int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

} // namespace

void bs_entry_encode(const bs_file_entry &entry, unsigned char out[bs_entry_header_size])
{
    put_le32(out + 0, entry.magic);
    put_le32(out + 4, entry.chipid);
    put_le32(out + 8, entry.version);
    put_le32(out + 12, entry.type);
    put_le32(out + 16, entry.checksum);
    put_le32(out + 20, entry.datasize);
}

bs_file_entry bs_entry_decode(const unsigned char in[bs_entry_header_size])
{
    return bs_file_entry{get_le32(in + 0),  get_le32(in + 4),  get_le32(in + 8),
                         get_le32(in + 12), get_le32(in + 16), get_le32(in + 20)};
}

int bs_container_next(unsigned char *data, size_t size, size_t *offset, bs_container_entry *entry)
{
    size_t at = *offset;
    // Testing at > size first keeps the unsigned size - at from wrapping.
    if (at > size || size - at < bs_entry_header_size)
        return KU_ERROR_FILEREAD;
    bs_file_entry header = bs_entry_decode(data + at);
    if (!bs_magic_valid(header.magic))
        return KU_ERROR_FILEREAD;
    // Subtracting cannot wrap after the check above, while adding datasize to at could with a
    // 32-bit size_t. With size 100 and at 40, datasize may be at most 36.
    if (header.datasize > size - at - bs_entry_header_size)
        return KU_ERROR_FILEREAD;
    // Outputs change only once the checks pass, so a failed call leaves *offset and *entry as they
    // were.
    entry->header = header;
    entry->data = data + at + bs_entry_header_size;
    entry->offset = at;
    *offset = at + bs_entry_header_size + header.datasize;
    return KU_OK;
}
