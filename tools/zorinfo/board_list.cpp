// Walks the card indexes and reads each board's identity and versions.
#include <cstdio>
#include <memory>

#include "open_program.h"
#include "version_listing.h"
#include "version_text.h"
#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

// Bounds on the card indexes tried.
constexpr int max_cards = 64;

// Lets a Handle close the board on every way out of a loop round. unique_ptr does not call it for
// a null pointer.
struct HandleCloser {
    void operator()(ku_handle *ku) const { ku_close(ku); }
};
using Handle = std::unique_ptr<ku_handle, HandleCloser>;

// BCD date of a version record: year bits 0-15, month 16-23, day 24-31.
std::string date_text(int32_t bcd)
{
    // Unsigned, so that the shift by 24 cannot drag a sign bit into the day.
    const auto d = static_cast<uint32_t>(bcd);
    char text[16];
    // BCD digits read correctly when printed as hex: 0x24122023 has year 0x2023, month 0x12 and
    // day 0x24, and gives 2023-12-24.
    std::snprintf(text, sizeof text, "%04x-%02x-%02x", d & 0xFFFF, (d >> 16) & 0xFF, d >> 24);
    return text;
}

Module module_entry(int device, int module, const ku_version &v)
{
    Module m;
    m.device = device;
    m.module = module;
    // The library terminates both texts within their fields.
    m.name = v.module;
    m.comment = v.comment;
    m.version = zortools::version_text(zortools::release_word(v));
    m.date = date_text(v.date.date);
    return m;
}

// Appends one module per record of the walk. Modules gathered before a failure stay in the board
// beside it, so a partial listing can still be shown.
int read_versions(ku_handle *ku, Board &board)
{
    int res = zortools::walk_version_listing(
        ku, [&board](const ku_version &v, int device, int module) -> std::optional<int> {
            board.modules.push_back(module_entry(device, module, v));
            return std::nullopt;
        });
    if (res != KU_OK)
        board.failure = Failure{"ku_version_status", res};
    return res;
}

// Fills the board step by step and stops at the first failing query, leaving what was read so far.
// The caller must pass an open handle.
void read_board(ku_handle *ku, Board &board)
{
    char node[64] = {};
    // A failure here is not recorded; the node just stays empty and the queries go on.
    if (ku_devicename(ku, node, sizeof node) == KU_OK)
        board.node = node;
    int hwversion = 0;
    const struct {
        int code;
        int *result;
    } queries[] = {
        {KU_QUERY_DEVTYPE, &board.devtype},
        {KU_QUERY_SERIALNUMBER, &board.serialnumber},
        {KU_QUERY_HW_EPLDVERSION, &hwversion},
    };
    for (const auto &q : queries) {
        if (int res = ku_query(ku, q.code, 0, q.result); res != KU_OK) {
            board.failure = Failure{"ku_query", res};
            return;
        }
    }
    const auto w = static_cast<uint32_t>(hwversion);
    board.hwversion = zortools::version_text(w);
    // Set after all three queries have succeeded and before the versions are read, so a failing
    // version listing does not hide the identity.
    board.identified = true;
    read_versions(ku, board);
}

} // namespace

// Card indexes are taken as contiguous: the first one without a device ends the walk. Any other
// open error still adds a board carrying that failure, and the walk goes on with the next index.
std::vector<Board> list_boards()
{
    std::vector<Board> boards;
    for (int card = 0; card < max_cards; ++card) {
        char setup[32];
        std::snprintf(setup, sizeof setup, "PCI,card:%d", card);
        ku_handle *raw = nullptr;
        int res = ku_openex(&raw, setup, zortools::open_program, 0, 0, 0);
        // Takes ownership before the status is looked at, so the break and the error path need no
        // close of their own.
        Handle ku(raw);
        if (res == KU_ERROR_DEVICENOTFOUND)
            break;
        Board board;
        board.card = card;
        if (res != KU_OK)
            board.failure = Failure{"ku_openex", res};
        else
            read_board(ku.get(), board);
        boards.push_back(std::move(board));
    }
    return boards;
}

} // namespace zorinfo
