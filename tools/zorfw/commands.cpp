// zorfw list, verify and extract.
#include <cinttypes>
#include <cstdio>

#include "atomic_file.h"
#include "checks.h"
#include "crc32.h"
#include "version_text.h"
#include "zorfw.h"

namespace zorfwtool {
namespace {

// Covers the image bytes only; the header fields are not part of the checksum.
bool checksum_good(const bs_container_entry &entry)
{
    return crc32(entry.data, entry.header.datasize) == entry.header.checksum;
}

} // namespace

// True means only that the file was read. A malformed container also returns true, with the
// entries before the fault kept, so callers must look at walk_error as well.
bool read_container(const char *filename, container &out)
{
    int result = bs_read_file(filename, 0, &out.bytes, &out.size);
    if (result != KU_OK) {
        std::fprintf(stderr, "zorfw: cannot read %s: '%s'\n", filename,
                     result == KU_ERROR_FILESEEK ? "empty file" : ku_geterrortext(result));
        return false;
    }
    size_t offset = 0;
    while (offset < out.size) {
        bs_container_entry entry;
        // Recorded before the call, which is handed `offset` to update, so that on failure
        // stop_offset is the start of the entry that could not be taken.
        out.stop_offset = offset;
        out.walk_error = bs_container_next(out.bytes.get(), out.size, &offset, &entry);
        if (out.walk_error != KU_OK)
            break;
        out.entries.push_back(entry);
    }
    return true;
}

// Works out again, from the bytes at stop_offset, why the walk stopped; it is meaningful only when
// walk_error is not KU_OK.
std::string walk_finding(const container &c)
{
    size_t left = c.size - c.stop_offset;
    char text[160];
    // Must precede the decoding, which needs a whole header. It also keeps the later subtraction
    // of the header size from `left` from wrapping.
    if (left < bs_entry_header_size) {
        std::snprintf(text, sizeof(text), "offset %zu: %zu bytes left, too few for an entry header",
                      c.stop_offset, left);
        return text;
    }
    bs_file_entry header = bs_entry_decode(c.bytes.get() + c.stop_offset);
    // With a full header and a valid magic, the cause left to report is an image longer than the
    // rest of the file.
    if (!bs_magic_valid(header.magic))
        std::snprintf(text, sizeof(text), "offset %zu: no entry header (magic 0x%08X)", c.stop_offset,
                      header.magic);
    else
        std::snprintf(text, sizeof(text),
                      "offset %zu: image of %u bytes runs past the end of the file (%zu left)", c.stop_offset,
                      header.datasize, left - bs_entry_header_size);
    return text;
}

// A bad checksum is shown in its row but does not change the exit status; only an unreadable or
// malformed file makes the listing fail.
int list_command(const char *filename)
{
    container c;
    if (!read_container(filename, c))
        return failed;
    std::printf("%-10s  %-10s  %4s  %-18s  %-12s  %4s  %10s  %s\n", "offset", "board", "chip", "description",
                "version", "type", "size", "checksum");
    for (const bs_container_entry &entry : c.entries) {
        const bs_file_entry &h = entry.header;
        std::printf("%-10zu  %-10s  %4u  %-18s  %-12s  %4u  %10u  %s\n", entry.offset,
                    board_name(bs_entry_devtype(h.magic)).c_str(), h.chipid,
                    chip_description(h, entry.data).c_str(), zortools::version_text(h.version).c_str(),
                    h.type, h.datasize, checksum_good(entry) ? "good" : "bad");
    }
    // Comes after the table, so the entries found before the fault are still listed.
    if (c.walk_error != KU_OK) {
        std::printf("%s\n", walk_finding(c).c_str());
        return failed;
    }
    return ok;
}

// Applies the full set of checks to every entry and goes on after a refusal, so one run reports
// all the problems in the file.
int verify_command(const char *filename)
{
    container c;
    if (!read_container(filename, c))
        return failed;
    size_t faulty = 0;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const bs_container_entry &entry = c.entries[i];
        std::vector<std::string> findings = entry_findings(entry.header, entry.data);
        std::printf("entry %zu at offset %zu, %s chip %u (%s): %s\n", i, entry.offset,
                    board_name(bs_entry_devtype(entry.header.magic)).c_str(), entry.header.chipid,
                    chip_description(entry.header, entry.data).c_str(), findings.empty() ? "ok" : "REFUSED");
        for (const std::string &finding : findings)
            std::printf("  %s\n", finding.c_str());
        // Counts entries, not findings: an entry with three findings adds one.
        faulty += findings.empty() ? 0 : 1;
    }
    bool walked = c.walk_error == KU_OK;
    if (!walked)
        std::printf("%s\n", walk_finding(c).c_str());
    if (c.entries.empty() && walked)
        std::printf("no entries\n");
    // All three conditions are needed: a container cut short after two sound entries has no faulty
    // entry, yet must not be called fit.
    bool good = walked && faulty == 0 && !c.entries.empty();
    std::printf("%s: %zu entries, %zu refused%s: %s\n", filename, c.entries.size(), faulty,
                walked ? "" : ", malformed", good ? "fit to flash" : "NOT fit to flash");
    return good ? ok : failed;
}

int extract_command(const char *filename, unsigned int chipid, const char *outname)
{
    container c;
    if (!read_container(filename, c))
        return failed;
    // The last entry for a chip wins, so with an incomplete walk the entry found might not be the
    // one that counts; a malformed file is therefore refused outright.
    if (c.walk_error != KU_OK) {
        std::fprintf(stderr, "zorfw: %s is malformed: %s\n", filename, walk_finding(c).c_str());
        return failed;
    }
    // A later entry for the same chip replaces an earlier one, as when
    // the updater loads the file.
    const bs_container_entry *found = nullptr;
    // There is no break on a match, so of entries for chip 3 at positions 0 and 4 the one at 4 is
    // taken. The pointer stays valid because the vector is not changed afterwards.
    for (const bs_container_entry &entry : c.entries)
        if (entry.header.chipid == chipid)
            found = &entry;
    if (!found) {
        std::fprintf(stderr, "zorfw: %s holds no image for chip %u\n", filename, chipid);
        return failed;
    }
    // Only the checksum is tested here, not the findings verify reports, so an image that verify
    // refuses for its board or contents can still be extracted.
    if (!checksum_good(*found)) {
        std::fprintf(stderr, "zorfw: the image for chip %u does not match its checksum\n", chipid);
        return failed;
    }
    bs_atomic_file out;
    int result = out.open(outname);
    if (result == KU_OK)
        result = out.write(found->data, found->header.datasize);
    // The commit is reached only when opening and writing both succeeded; the first error is
    // carried down to the one message below.
    if (result == KU_OK)
        result = out.commit();
    if (result != KU_OK) {
        std::fprintf(stderr, "zorfw: cannot write %s: '%s'\n", outname, ku_geterrortext(result));
        return failed;
    }
    return ok;
}

} // namespace zorfwtool
