// Opening and closing a board: the handle, its locks, the node and the
// open request that registers this program with the driver.
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "ku_internal.h"

namespace {

// The class locks that live from open to close, in the order in which
// they are created and destroyed.
constexpr std::array<ku_lockslot ku_locktable::*, 9> open_locks = {
    &ku_locktable::drivercall, &ku_locktable::dmaread,  &ku_locktable::dmawrite,
    &ku_locktable::vsyncdis,   &ku_locktable::vsyncrec, &ku_locktable::openirp,
    &ku_locktable::capture,    &ku_locktable::mmap,     &ku_locktable::rs422port,
};

constexpr std::array<int, 11> accepted_programs = {1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15};

// Programs that run against any driver version: the updaters and tools
// that must reach a board whose driver is older or newer than the library.
constexpr std::array<int, 3> unchecked_programs = {13, 14, 15};
constexpr std::array<int, 2> unchecked_red_programs = {8, 11};

constexpr uint32_t required_driver_major = 5;
constexpr uint32_t required_driver_minor = 0;

constexpr setup_parameter default_parameters[ku_setup_parameter_count] = {{"desc", ""}, {"", ""}};

// VTR slave option 46 (slave set, command 5) tells the driver that this
// handle serves a VTR slave.
constexpr uint32_t vtrslave_set_command = 5;
constexpr uint32_t vtrslave_option_active = 46;

template <size_t N>
bool contains(const std::array<int, N> &values, int v)
{
    for (int x : values)
        if (x == v)
            return true;
    return false;
}

bool program_accepted(int openprogram)
{
    return (openprogram & ku_openprogram_fromstring) != 0 || contains(accepted_programs, openprogram);
}

bool version_check_skipped(const ku_openrequest &req)
{
    return contains(unchecked_programs, req.openprogram) ||
           (req.devtype == KU_DEVTYPE_RED && contains(unchecked_red_programs, req.openprogram));
}

bool driver_version_ok(int driverversion)
{
    return KU_VERSION_MAJOR(driverversion) == required_driver_major &&
           KU_VERSION_MINOR(driverversion) == required_driver_minor;
}

void destroy_open_locks(ku_handle_state *h, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        pthread_mutex_destroy(&(h->locked.*open_locks[i]).lock);
}

// All or nothing: on failure every mutex made so far is destroyed again.
int create_locks(ku_handle_state *h)
{
    size_t made = 0;
    while (made < open_locks.size() && pthread_mutex_init(&(h->locked.*open_locks[made]).lock, nullptr) == 0)
        ++made;
    if (made == open_locks.size()) {
        ku_renderpoll &rp = h->renderpoll;
        if (pthread_mutex_init(&rp.issuelock, nullptr) == 0) {
            if (pthread_mutex_init(&rp.lock, nullptr) == 0) {
                // Hand-over waits are bounded by a poll's timeout, which the
                // wall clock must not stretch.
                pthread_condattr_t attr;
                pthread_condattr_init(&attr);
                pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
                const int made_cond = pthread_cond_init(&rp.cond, &attr);
                pthread_condattr_destroy(&attr);
                if (made_cond == 0) {
                    rp.magic = 0;
                    rp.collections = 0;
                    return KU_OK;
                }
                pthread_mutex_destroy(&rp.lock);
            }
            pthread_mutex_destroy(&rp.issuelock);
        }
    }
    destroy_open_locks(h, made);
    return KU_ERROR_MALLOC;
}

void destroy_locks(ku_handle_state *h)
{
    destroy_open_locks(h, open_locks.size());
    for (ku_lockslot &slot : h->locked.fifo)
        if (slot.initialized != 0)
            pthread_mutex_destroy(&slot.lock);
    for (ku_lockslot &slot : h->locked.direct)
        if (slot.initialized != 0)
            pthread_mutex_destroy(&slot.lock);
    pthread_mutex_destroy(&h->renderpoll.issuelock);
    pthread_mutex_destroy(&h->renderpoll.lock);
    pthread_cond_destroy(&h->renderpoll.cond);
}

// A handle whose locks exist; closing it undoes everything built so far.
struct HandleCloser {
    void operator()(ku_handle_state *h) const { ox_driver_close(h); }
};
using OpenHandle = std::unique_ptr<ku_handle_state, HandleCloser>;

void set_vtrslave_active(ku_handle_state *h)
{
    oxlink_option option;
    ku_record_init(&option);
    option.command = vtrslave_set_command;
    option.option = vtrslave_option_active;
    option.value = 1;
    ox_driver_call(ku_public(h), OXLINK_REQ_OPTION, &option);
}

} // namespace

int ox_driver_open_ctl(ku_handle_state *h, const ku_openrequest *req)
{
    // The driver may keep the open request pending for the life of the
    // handle, so it is built in the handle, not on the stack.
    auto *rec = new (h->vizovi.openirp) oxlink_open;
    ku_record_init(rec);
    rec->base.cmd_code = OXLINK_REQ_OPEN;
    rec->openprogram = static_cast<uint32_t>(req->openprogram);
    rec->opentype = static_cast<uint32_t>(req->opentype);
    rec->cardindex = static_cast<uint32_t>(req->card);
    rec->channelid = static_cast<uint32_t>(req->channel);

    int id = 0;
    const int st = ox_driver_unix_asyncioctl(h->fd, OXLINK_REQ_OPEN, &rec->base, &id);
    if (st == KU_ACTIVE || st == KU_OK) {
        ku_openstate &v = h->vizovi;
        v.drivermagic = static_cast<int>(rec->drivermagic);
        v.driverversion = static_cast<int>(rec->driverversion);
        v.cardtype = static_cast<int>(rec->cardtype);
        v.serialnumber = static_cast<int>(rec->serialnumber);
        v.cardindex = static_cast<int>(rec->cardindex);
        v.channelid = static_cast<int>(rec->channelid);
        h->trace = static_cast<int>(rec->zoroemtrace);
        return KU_OK;
    }
    if (st == KU_ERROR_NOTIMPLEMENTED) {
        // A driver without open requests takes the library tag as its magic.
        h->vizovi.drivermagic = OXLINK_IDLE_MAGIC;
        return KU_OK;
    }
    return st;
}

int internal_ku_internal_openex(ku_handle **pku, const char *setup, int openprogram, int opentype)
{
    if (pku == nullptr)
        return KU_ERROR_PARAMETER;
    *pku = nullptr;

    ku_openrequest req{};
    req.devtype = KU_DEVTYPE_PCI;
    req.opentype = opentype;
    req.openprogram = openprogram;
    std::memcpy(req.parameter, default_parameters, sizeof(req.parameter));
    if (const char *s = ku_choose_openstring(setup); s != nullptr) {
        if (int st = ku_parse_init(s, &req); st != KU_OK)
            return st;
    }
    if (!program_accepted(req.openprogram))
        return KU_ERROR_PARAMETER;

    std::unique_ptr<ku_handle_state> fresh(new (std::nothrow) ku_handle_state{});
    if (!fresh)
        return KU_ERROR_MALLOC;
    fresh->magic = KU_HANDLE_MAGIC;
    fresh->id = req.card;
    fresh->fd = -1;
    if (create_locks(fresh.get()) != KU_OK)
        return KU_ERROR_MALLOC;
    OpenHandle h(fresh.release());

    if (req.devtype == KU_DEVTYPE_USB)
        return KU_ERROR_NOTIMPLEMENTED;
    if (int st = ox_driver_open_unix(h.get(), req.card, req.opentype, req.devtype); st != KU_OK)
        return st;
    if (int st = ox_driver_open_ctl(h.get(), &req); st != KU_OK)
        return st;

    // The handle works without these mappings; their failures do not fail the open.
    if ((static_cast<uint32_t>(req.opentype) & ku_opentype_vtrslave) != 0) {
        const int iochannel = req.channel != 0 ? req.channel - 1 : 0;
        ku_vtrslave_vdcpmemory_map(ku_public(h.get()), iochannel);
        set_vtrslave_active(h.get());
    }
    ku_shared_streambuffer_map(ku_public(h.get()));

    if (!version_check_skipped(req) && !driver_version_ok(h->vizovi.driverversion))
        return KU_ERROR_DRIVER_MISMATCH;

    *pku = ku_public(h.release());
    return KU_OK;
}

ku_handle *internal_ku_internal_open(const char *setup)
{
    ku_handle *ku = nullptr;
    if (internal_ku_internal_openex(&ku, setup, 1, 0) != KU_OK)
        return nullptr;
    return ku;
}

int ox_driver_close(ku_handle_state *h)
{
    ku_handle *ku = ku_public(h);
    ku_vtrslave_vdcpmemory_unmap(ku);
    ku_shared_streambuffer_unmap(ku);
    h->magic = 0;
    ox_driver_unix_close(h->fd);
    h->fd = -1;
    destroy_locks(h);
    delete h;
    return KU_OK;
}
