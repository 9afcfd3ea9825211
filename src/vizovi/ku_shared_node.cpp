// Finding a board's device node.  Card indexes run across the families of
// a prefix: nodes are counted family by family, and a node that exists but
// cannot be opened now (busy, no permission) still counts.
#include <array>
#include <cstdio>

#include "ku_internal.h"

namespace {

struct node_family {
    int devtype;
    const char *stem;            // the node name is stem followed by the node number
    bool only_when_none_counted; // a fallback family, searched when nothing else was found
};

constexpr std::array<node_family, 10> node_families = {{
    {KU_DEVTYPE_PCI, "/dev/belmar", false},
    {KU_DEVTYPE_PCI, "/dev/alder", false},
    {KU_DEVTYPE_PCI, "/dev/birch", false},
    {KU_DEVTYPE_PCI, "/dev/cedar", false},
    {KU_DEVTYPE_PCI, "/dev/hazel", false},
    {KU_DEVTYPE_PCI, "/dev/kstl", false},
    {KU_DEVTYPE_PCI, "/dev/maple", true},
    {KU_DEVTYPE_RED, "/dev/rowan", false},
    {KU_DEVTYPE_RED, "/dev/rowanx", false},
    {KU_DEVTYPE_RAW, "/dev/ospreyraw", false},
}};

} // namespace

int ox_check_card_unix(ku_handle_state *h, int *cards, int *current)
{
    int fd = -1;
    int st = ox_driver_unix_open(h->vizovi.devicename, &fd);
    if (st == KU_ERROR_DEVICENOTFOUND)
        return st;
    if (st == KU_OK)
        ox_driver_unix_close(fd);
    *current = *cards == h->id ? 1 : 0;
    ++*cards;
    return KU_OK;
}

int ox_driver_open_unix(ku_handle_state *h, int /*card*/, int /*opentype*/, int devtype)
{
    if (h->id == -1)
        return KU_ERROR_DEVICENOTFOUND;
    char *name = h->vizovi.devicename;
    const size_t namesize = sizeof(h->vizovi.devicename);
    int cards = 0;
    int current = 0;
    for (const node_family &fam : node_families) {
        if (fam.devtype != devtype || (fam.only_when_none_counted && cards != 0))
            continue;
        for (int n = 0; n <= h->id && current == 0; ++n) {
            std::snprintf(name, namesize, "%s%d", fam.stem, n);
            if (ox_check_card_unix(h, &cards, &current) != KU_OK)
                break; // the family has no more nodes
        }
        if (current != 0)
            break;
    }
    // The wanted node, or else the last one tried, tells why it failed.
    return ox_driver_unix_open(name, &h->fd);
}
