// DMA between host memory and the board's frame memory.
#include <cstdint>

#include "ku_internal.h"

namespace {

// The high word as sent: a caller's value at or above the first kind goes
// as it is, else the direction's kind is added.
uint32_t high_word(int btomemory, int offseth)
{
    const auto high = static_cast<uint32_t>(offseth);
    if (high >= KU_DMA_KIND_GIVEN)
        return high;
    return high + (btomemory != 0 ? KU_DMA_KIND_TOBOARD : KU_DMA_KIND_TOHOST);
}

void init_dma(oxlink_dma *r, int btomemory, char *memoryaddr, int memorysize)
{
    ku_record_init(r);
    r->addr = reinterpret_cast<uintptr_t>(memoryaddr);
    r->size = static_cast<uint32_t>(memorysize);
    r->bcard2host = btomemory == 0 ? 1 : 0;
}

// Posted into the caller's ku_overlapped, or waited for under the lock of
// the transfer's direction so that the other direction and other requests
// go on meanwhile.
int transfer(ku_handle *ku, int btomemory, const oxlink_dma &record, ku_overlapped *poverlapped)
{
    if (poverlapped != nullptr) {
        static_assert(sizeof(oxlink_dma) <= sizeof(poverlapped->temp));
        auto *posted = reinterpret_cast<oxlink_dma *>(poverlapped->temp);
        *posted = record;
        return ox_driver_post(ku, OXLINK_REQ_DMA, posted, &poverlapped->overlapped);
    }
    ku_handle_state *h = ku_internal(ku);
    ku_lockslot &slot = btomemory != 0 ? h->locked.dmawrite : h->locked.dmaread;
    oxlink_dma local = record;
    pthread_mutex_lock(&slot.lock);
    int res = ox_driver_post(ku, OXLINK_REQ_DMA, &local, &slot.overlapped);
    res = ox_driver_ready(ku, &local, &slot.overlapped, res);
    pthread_mutex_unlock(&slot.lock);
    return res;
}

} // namespace

extern "C" int ku_memory_dmax(ku_handle *ku, int btomemory, char *memoryaddr, int offseth, int offsetl,
                              int memorysize, ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_dma r;
    init_dma(&r, btomemory, memoryaddr, memorysize);
    r.flags = KU_DMA_PLAIN;
    r.offsetl = static_cast<uint32_t>(offsetl);
    r.offseth = high_word(btomemory, offseth);
    return transfer(ku, btomemory, r, poverlapped);
}

extern "C" int ku_memory_dma(ku_handle *ku, int btomemory, char *memoryaddr, int offset, int memorysize,
                             ku_overlapped *poverlapped)
{
    return ku_memory_dmax(ku, btomemory, memoryaddr, 0, offset, memorysize, poverlapped);
}

extern "C" int ku_memory_dmarect(ku_handle *ku, int btomemory, char *memoryaddr, int memorysize, int offset,
                                 int xoffset, int yoffset, int xsize, int ysize, int lineoffset,
                                 int /*spare*/, ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_dma r;
    init_dma(&r, btomemory, memoryaddr, memorysize);
    r.flags = KU_DMA_RECTANGLE;
    r.offsetl = static_cast<uint32_t>(offset);
    r.lineoffset = static_cast<uint32_t>(lineoffset);
    r.xoffset = static_cast<uint32_t>(xoffset);
    r.yoffset = static_cast<uint32_t>(yoffset);
    r.xsize = static_cast<uint32_t>(xsize);
    r.ysize = static_cast<uint32_t>(ysize);
    // The driver takes a rectangle's kind from bcard2host; the high word
    // carries the host-to-board kind in both directions.
    r.offseth = KU_DMA_KIND_TOBOARD;
    return transfer(ku, btomemory, r, poverlapped);
}

extern "C" int ku_memory_dmaex(ku_handle *ku, int btomemory, char *memoryaddr, int memorysize,
                               int memoryoffset, int memorylineoffset, int cardoffset, int cardlineoffset,
                               int linesize, int linecount, int cardoffsethigh, ku_overlapped *poverlapped)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_dma r;
    init_dma(&r, btomemory, memoryaddr, memorysize);
    r.flags = KU_DMA_LINES;
    r.offsetl = static_cast<uint32_t>(cardoffset);
    r.offseth = high_word(btomemory, cardoffsethigh);
    // The line description travels in the rectangle's geometry words.
    r.lineoffset = static_cast<uint32_t>(memoryoffset);
    r.xoffset = static_cast<uint32_t>(memorylineoffset);
    r.yoffset = static_cast<uint32_t>(cardlineoffset);
    r.xsize = static_cast<uint32_t>(linesize);
    r.ysize = static_cast<uint32_t>(linecount);
    return transfer(ku, btomemory, r, poverlapped);
}

extern "C" int ku_memory_dma_ready(ku_handle *ku, ku_overlapped *poverlapped, int resorg)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (poverlapped == nullptr)
        return KU_ERROR_PARAMETER;
    return ox_driver_ready(ku, poverlapped->temp, &poverlapped->overlapped, resorg);
}

extern "C" int ku_memory_dmalist(ku_handle *ku, int /*btomemory*/, ku_dmalist * /*plist*/, int /*count*/,
                                 ku_overlapped * /*poverlapped*/)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    return KU_ERROR_NOTIMPLEMENTED;
}

extern "C" int ku_memory_dma_dummy(ku_handle *ku, int bhost2card, char *memoryaddr, int memorysize)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    // These card types keep a scratch area of their own at a fixed place.
    constexpr int scratch_cardtypes[] = {10, 11};
    const int cardtype = ku_internal(ku)->vizovi.cardtype;
    for (int t : scratch_cardtypes)
        if (cardtype == t)
            return ku_memory_dmax(ku, bhost2card, memoryaddr, bhost2card != 0 ? 0x2E0000 : 0x3E0000, 0,
                                  memorysize, nullptr);
    uint64_t field = 0;
    if (int res = ku_memory_frameinfoex(ku, 0, 1, &field, nullptr, nullptr, nullptr); res != KU_OK)
        return res;
    return ku_memory_dmax(ku, bhost2card, memoryaddr, static_cast<int>(field >> 32),
                          static_cast<int>(static_cast<uint32_t>(field)), memorysize, nullptr);
}
