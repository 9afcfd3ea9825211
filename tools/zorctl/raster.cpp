// zorctl raster [ID]: entries of the driver's raster table, field by field.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// A table longer than this is a faulty reply: the listing stops there.
constexpr int max_rasters = 1024;

// The number fields of an entry, in the entry's order: name, where, how many.
struct Field {
    // The name serves twice: as the key in the JSON object and as the label in the text listing,
    // so changing one here changes both outputs.
    const char *name;
    std::size_t offset;
    // How many consecutive int32_t values start at the offset. It also picks the JSON shape: 1
    // gives a plain number, more gives an array.
    int count;
};

// Both output forms walk this table, so a row added here shows up in JSON and in text without
// other changes. A row must name a member made of 32-bit integers, and its count must not exceed
// the member's length: values() copies by these numbers alone. The row for vlen, for example,
// makes it copy 4 * 4 = 16 bytes.
constexpr Field fields[] = {
    {"sdata", offsetof(RM_HEAD, sdata), 1},
    {"lines", offsetof(RM_HEAD, lines), 1},
    {"vrate", offsetof(RM_HEAD, vrate), 1},
    {"ilace", offsetof(RM_HEAD, ilace), 1},
    {"il_id", offsetof(RM_HEAD, il_id), 1},
    {"dfreq", offsetof(RM_HEAD, dfreq), 1},
    {"dsout", offsetof(RM_HEAD, dsout), 1},
    {"rfreq", offsetof(RM_HEAD, rfreq), 1},
    {"pels", offsetof(RM_HEAD, pels), 1},
    {"clen", offsetof(RM_HEAD, clen), 1},
    {"cdly", offsetof(RM_HEAD, cdly), 1},
    {"hlen", offsetof(RM_HEAD, hlen), 1},
    {"hdly", offsetof(RM_HEAD, hdly), 1},
    {"vlen", offsetof(RM_HEAD, vlen), 4},
    {"svlen", offsetof(RM_HEAD, svlen), 4},
    {"vdly", offsetof(RM_HEAD, vdly), 4},
    {"svdly", offsetof(RM_HEAD, svdly), 4},
    {"dvihsoffset", offsetof(RM_HEAD, dvihsoffset), 1},
    {"dvihswidth", offsetof(RM_HEAD, dvihswidth), 1},
    {"dvivsoffset", offsetof(RM_HEAD, dvivsoffset), 1},
    {"dvivswidth", offsetof(RM_HEAD, dvivswidth), 1},
    {"vmod", offsetof(RM_HEAD, vmod), 1},
    {"svind", offsetof(RM_HEAD, svind), 1},
    {"shlen", offsetof(RM_HEAD, shlen), 1},
    {"shdly", offsetof(RM_HEAD, shdly), 1},
    {"sof", offsetof(RM_HEAD, sof), 4},
    {"options", offsetof(RM_HEAD, options), 1},
    {"group", offsetof(RM_HEAD, group), 1},
    {"disable", offsetof(RM_HEAD, disable), 1},
    {"clormap", offsetof(RM_HEAD, clormap), 1},
    {"nbitmap", offsetof(RM_HEAD, nbitmap), 1},
    {"abitmap", offsetof(RM_HEAD, abitmap), 1},
    {"index", offsetof(RM_HEAD, index), 1},
    {"supported", offsetof(RM_HEAD, supported), 1},
};

// Copies the bytes out with memcpy, so the struct is not read through a pointer of another type.
// The count must be at least 1, since entry_object() takes v[0] without looking at the size.
std::vector<int32_t> values(const RM_HEAD &r, const Field &f)
{
    std::vector<int32_t> v(static_cast<std::size_t>(f.count));
    std::memcpy(v.data(), reinterpret_cast<const char *>(&r) + f.offset, v.size() * sizeof(int32_t));
    return v;
}

// A text field of the driver's, which need not be terminated.
template <std::size_t N>
std::string field_text(const char (&field)[N])
{
    // strnlen stops after N characters, so a field filled to its last byte yields all N of them
    // and nothing is read beyond the array.
    return std::string(field, strnlen(field, N));
}

Document entry_object(const RM_HEAD &r)
{
    Document d = {{"id", zor::json::text(field_text(r.id))}, {"name", zor::json::text(field_text(r.name))}};
    for (const Field &f : fields) {
        std::vector<int32_t> v = values(r, f);
        // The shape follows the table's count and not the values, so a script finds the same type
        // under a key in each entry.
        if (f.count == 1)
            d[f.name] = v[0];
        else
            d[f.name] = v;
    }
    return d;
}

void print_entry(std::FILE *out, const RM_HEAD &r)
{
    std::fprintf(out, "%-12s %s\n", "id", field_text(r.id).c_str());
    std::fprintf(out, "%-12s %s\n", "name", field_text(r.name).c_str());
    for (const Field &f : fields) {
        std::string line;
        for (int32_t n : values(r, f)) {
            // The space goes before each number but the first, so four values print as "1 2 3 4"
            // with no blank at the end.
            if (!line.empty())
                line += ' ';
            line += std::to_string(n);
        }
        std::fprintf(out, "%-12s %s\n", f.name, line.c_str());
    }
}

// Fills r with entry id and count with the size of the whole table; the struct's own size goes
// along with the request. Returns the driver's result code for the caller to report.
int read_entry(ku_handle *ku, int id, RM_HEAD &r, int &count)
{
    return ku_raster_status(ku, id, &r, static_cast<int>(sizeof r), &count, 0);
}

} // namespace

int raster(const Output &o, Board &board, std::optional<int> id)
{
    RM_HEAD r{};
    int count = 0;
    // One read serves both forms of the command. With an id it fetches that entry; without one it
    // fetches entry 0, and the count that comes with it bounds the listing below.
    if (int res = read_entry(board.ku.get(), id.value_or(0), r, count); res != KU_OK)
        return failure(o.err, "ku_raster_status", res);
    if (id) {
        // The count arrives with the read, so the id can only be compared afterwards, and r must
        // not be printed before this test. Ids start at 0: in a table of 40 the last is 39, and 40
        // is refused.
        if (*id >= count) {
            std::fprintf(o.err, "zorctl: no raster %d: the board's table has %d\n", *id, count);
            return failed;
        }
        if (o.json)
            zor::json::print(o.out, entry_object(r));
        else
            print_entry(o.out, r);
        return done;
    }
    std::vector<RM_HEAD> entries;
    // A count of 0 skips the loop and leaves an empty list, which prints as an empty array or as
    // the heading alone.
    for (int n = 0; n < std::min(count, max_rasters); ++n) {
        // Entry 0 is still in r from the first read. Later reads put their count into a throwaway
        // variable, so the loop's bound stays as first reported.
        if (n > 0) {
            int ignored = 0;
            // Output starts after the last read, so a failure halfway leaves no partial listing.
            if (int res = read_entry(board.ku.get(), n, r, ignored); res != KU_OK)
                return failure(o.err, "ku_raster_status", res);
        }
        entries.push_back(r);
    }
    if (o.json) {
        Document list = Document::array();
        for (const RM_HEAD &e : entries)
            list.push_back(entry_object(e));
        // The whole table is wrapped in an object under "rasters", whereas a single entry is
        // printed as a bare object.
        zor::json::print(o.out, {{"rasters", list}});
        return done;
    }
    std::fprintf(o.out, "%-5s  %-8s  %-24s  %6s  %5s  %5s  %s\n", "Index", "Id", "Name", "Pixels", "Lines",
                 "Rate", "Supported");
    // The Index column is the position used in the read, which is the number to give as ID; it is
    // not taken from the entry's own index field.
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const RM_HEAD &e = entries[n];
        std::fprintf(o.out, "%-5zu  %-8s  %-24s  %6d  %5d  %5d  %s\n", n, field_text(e.id).c_str(),
                     field_text(e.name).c_str(), e.pels, e.lines, e.vrate, e.supported ? "yes" : "no");
    }
    return done;
}

} // namespace zorctl
