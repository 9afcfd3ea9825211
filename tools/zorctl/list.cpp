// zorctl list: every board the library can open, with its video mode.
#include <string>
#include <vector>

#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// What one board reported, copied out so that it can be printed after the board is closed. A set
// failed_call marks an entry whose reading stopped early; its devtype and serial aren't shown.
struct Entry {
    int card = 0;
    std::string node;
    const char *failed_call = nullptr; // and its status
    int failed_code = KU_OK;
    int devtype = 0;
    int serial = 0;
    std::optional<int32_t> videomode; // none when the board reports no video setting
};

// Opens the card and asks for type and serial in turn, each step only if the one before succeeded.
// The first error ends the reading and is kept in the entry, so one bad board doesn't end the
// whole list.
Entry read_entry(int card)
{
    Entry e;
    Board board;
    e.card = card;
    int res = open_card(card, board);
    // Taken before the status is looked at: a failed entry shows its node too, and list uses an
    // empty one to find the end.
    e.node = board.node;
    if (res == KU_OK)
        res = ku_query(board.ku.get(), KU_QUERY_DEVTYPE, 0, &e.devtype);
    else
        e.failed_call = "ku_openex";
    if (res == KU_OK)
        res = ku_query(board.ku.get(), KU_QUERY_SERIALNUMBER, 0, &e.serial);
    if (res != KU_OK) {
        // Keeps "ku_openex" if the opening failed; otherwise one of the two queries did.
        e.failed_call = e.failed_call ? e.failed_call : "ku_query";
        e.failed_code = res;
        return e;
    }
    ku_info info{};
    // A failure here isn't counted as an error: the video mode stays empty and the table shows
    // "-".
    if (ku_status(board.ku.get(), &info) == KU_OK)
        e.videomode = info.config;
    return e;
}

// A failed entry gets an error object in place of the type, serial and mode fields. Node and mode
// are left out when unknown, so readers of the JSON must expect missing keys.
Document entry_object(const Entry &e)
{
    Document d = {{"card", e.card}};
    if (!e.node.empty())
        d["node"] = zor::json::text(e.node);
    if (e.failed_call) {
        d["error"] = {{"call", e.failed_call},
                      {"code", e.failed_code},
                      {"text", zor::json::text(ku_geterrortext(e.failed_code))}};
        return d;
    }
    d["devtype"] = e.devtype;
    d["devtypename"] = ku_support_devtype2string(e.devtype);
    d["serialnumber"] = e.serial;
    if (e.videomode) {
        d["videomode"] = *e.videomode;
        d["videomodename"] = mode_text(*e.videomode);
    }
    return d;
}

} // namespace

int list(const Output &o)
{
    std::vector<Entry> entries;
    for (int card = 0; card < max_cards; ++card) {
        Entry e = read_entry(card);
        // Not found and no node together mean that there are no more cards. A card that has a node
        // but can't be opened is kept as a failed entry, and the search goes on.
        if (e.failed_code == KU_ERROR_DEVICENOTFOUND && e.node.empty())
            break;
        entries.push_back(std::move(e));
    }
    // Worked out before printing so that both output forms return the same status: one failed
    // board makes the verb fail, though all boards are still listed.
    bool failures = false;
    for (const Entry &e : entries)
        failures = failures || e.failed_call;
    if (o.json) {
        Document boards = Document::array();
        for (const Entry &e : entries)
            boards.push_back(entry_object(e));
        zor::json::print(o.out, {{"boards", boards}});
        return failures ? failed : done;
    }
    if (entries.empty()) {
        std::fprintf(o.out, "No board found.\n");
        return done;
    }
    std::fprintf(o.out, "%-4s  %-14s  %-10s  %-8s  %s\n", "Card", "Device", "Type", "Serial", "Video mode");
    for (const Entry &e : entries) {
        if (e.failed_call) {
            std::fprintf(o.out, "%-4d  %-14s  %s failed: '%s'\n", e.card,
                         e.node.empty() ? "-" : e.node.c_str(), e.failed_call,
                         ku_geterrortext(e.failed_code));
            continue;
        }
        // The string from mode_text is a temporary that lives until the end of this statement, so
        // its c_str() is still valid while fprintf runs.
        std::fprintf(o.out, "%-4d  %-14s  %-10s  %-8d  %s\n", e.card, e.node.c_str(),
                     ku_support_devtype2string(e.devtype), e.serial,
                     e.videomode ? mode_text(*e.videomode).c_str() : "-");
    }
    return failures ? failed : done;
}

} // namespace zorctl
