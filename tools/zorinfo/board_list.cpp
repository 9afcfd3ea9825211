// Walks the card indexes and reads each board's identity and versions.
#include <cstdio>
#include <memory>

#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {
namespace {

// Bounds on what a driver reply can make the walk visit.
constexpr int max_cards = 64;
constexpr int max_devices = 64;
constexpr int max_modules = 256;

struct HandleCloser {
    void operator()(ku_handle *ku) const { ku_close(ku); }
};
using Handle = std::unique_ptr<ku_handle, HandleCloser>;

std::string dotted(unsigned major, unsigned minor, unsigned patch, unsigned fix)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", major, minor, patch, fix);
    return text;
}

// BCD date of a version record: year bits 0-15, month 16-23, day 24-31.
std::string date_text(int32_t bcd)
{
    const auto d = static_cast<uint32_t>(bcd);
    char text[16];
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
    m.version = dotted(v.release.v.major, v.release.v.minor, v.release.v.patch, v.release.v.fix);
    m.date = date_text(v.date.date);
    return m;
}

int count_within(int32_t count, int cap) { return count < 1 ? 1 : (count > cap ? cap : count); }

// Module 0 of every device gives that device's module count; device 0's
// also gives the number of devices.
int read_versions(ku_handle *ku, Board &board)
{
    int devices = 1;
    for (int device = 0; device < devices; ++device) {
        int modules = 1;
        for (int module = 0; module < modules; ++module) {
            ku_version v{};
            if (int res = ku_version_status(ku, &v, sizeof v, device, module, 0); res != KU_OK) {
                board.failure = Failure{"ku_version_status", res};
                return res;
            }
            if (module == 0) {
                modules = count_within(v.modulecount, max_modules);
                if (device == 0)
                    devices = count_within(v.devicecount, max_devices);
            }
            board.modules.push_back(module_entry(device, module, v));
        }
    }
    return KU_OK;
}

void read_board(ku_handle *ku, Board &board)
{
    char node[64] = {};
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
    board.hwversion = dotted(KU_VERSION_MAJOR(w), KU_VERSION_MINOR(w), KU_VERSION_PATCH(w), KU_VERSION_FIX(w));
    board.identified = true;
    read_versions(ku, board);
}

} // namespace

std::vector<Board> list_boards()
{
    std::vector<Board> boards;
    for (int card = 0; card < max_cards; ++card) {
        char setup[32];
        std::snprintf(setup, sizeof setup, "PCI,card:%d", card);
        ku_handle *raw = nullptr;
        int res = ku_openex(&raw, setup, open_program, 0, 0, 0);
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
