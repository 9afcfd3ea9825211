// The Belmar2's chips in their fixed order: each is checked against the
// board's version, switch revision and module preconditions (the decision
// a dry run shows too), then written by the programmer of its kind or
// passed over.
#include <cstdio>
#include <cstring>

#include "container_format.h"
#include "kestrel.h"

using namespace kestrel;

namespace {

using belmar2::chip_count;
using belmar2::chip_kind;
using belmar2::chips;
// The position of the named entry in chips, worked out at compile time, so it can be compared
// directly with a chipid.
constexpr unsigned chip_ral = belmar2::chip_id("ral");
constexpr unsigned chip_sdi3g = belmar2::chip_id("sdi3g");

// The SDI3G module's CPLD can only be reached by FPGA firmware newer than
// 2.5.0.6 (major, minor, patch, fix from the top byte down).
constexpr int32_t sdi3g_oldest_unusable = 0x02050006;
// Written to both program registers before the module's CPLD is programmed; both go back to 0
// afterwards.
constexpr uint32_t sdi3g_programming = 15;

// What the caller's bitfile callback fills in for one chip. The defaults stand when no image was
// asked for or found, and nothing here frees buffer.
struct ChipImage {
    unsigned int type = (unsigned int)-1;
    unsigned int version = 0;
    char description[256] = {};
    unsigned char *buffer = nullptr;
    unsigned int buffersize = 0;
};

// The two program registers bracket the programming and are cleared whatever machxo2_program
// returns, so a failed run does not leave them set. Its result is the one passed on.
int program_sdi3g(bs_handle *pbs, ChipImage &img)
{
    ku_handle *ku = pbs->ku;
    ku_csrw(ku, csr::sdi3g_program_a, sdi3g_programming);
    ku_csrw(ku, csr::sdi3g_program_b, sdi3g_programming);
    int res = machxo2_program(pbs, csr::sdi3g_cpld, img.version, img.description, img.buffer, img.buffersize);
    ku_csrw(ku, csr::sdi3g_program_a, 0);
    ku_csrw(ku, csr::sdi3g_program_b, 0);
    return res;
}

// module_verdict lets an image of another type through as KESTREL_WRITE, so this is where it is
// turned down, before any register of the CPLD is touched.
int program_cpld(bs_handle *pbs, unsigned int chipid, ChipImage &img)
{
    if (img.type == bs_type_svf)
        return KU_ERROR_NOTIMPLEMENTED;
    if (img.type != bs_type_program)
        return KU_ERROR_PROGRAM;
    if (chipid == chip_sdi3g)
        return program_sdi3g(pbs, img);
    return machxo2_program(pbs, chips[chipid].cpld_port, img.version, img.description, img.buffer,
                           img.buffersize);
}

// The module preconditions of a CPLD image that is to be programmed; the
// image's own checks (its type) come first when it is written.
kestrel_verdict module_verdict(bs_handle *pbs, unsigned int chipid, const ChipImage &img)
{
    if (img.type != bs_type_program)
        return KESTREL_WRITE;
    ku_handle *ku = pbs->ku;
    if (chipid == chip_sdi3g) {
        // The board version holds its fix number in the top byte, so it is rotated by one byte to
        // compare like the limit: 0x06020500 becomes 0x02050006, which still waits, while
        // 0x07020500 becomes 0x02050007 and passes. The comparison is signed, so a major number of
        // 0x80 or more counts as too old.
        const auto version = (uint32_t)pbs->version;
        const int32_t virtexversion = (int32_t)(version << 8 | version >> 24);
        if (virtexversion <= sdi3g_oldest_unusable)
            return KESTREL_WAITS_FOR_FPGA;
        // Asked only after the version check, because older firmware cannot reach the module. The
        // DIP switches in turn matter only once a module is known to be there.
        if (ku_csrr(ku, csr::sdi3g_id) != csr::module_present)
            return KESTREL_NOT_FITTED;
        if (ku_csrr(ku, csr::sdi3g_dipswitch) != csr::dipswitch_all_off)
            return KESTREL_DIP_SWITCHES;
    }
    if (chipid == chip_ral && ku_csrr(ku, csr::ral_id) != csr::module_present)
        return KESTREL_NOT_FITTED;
    return KESTREL_WRITE;
}

// Shared by the dry run and the real update, so both reach the same verdict. The return value
// reports only a failure of the bitfile callback; a chip that is to be passed over still gives
// KU_OK, with the reason in d.verdict. img holds an image only if the callback was reached and
// found one.
int decide(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid, kestrel_decision &d, ChipImage &img)
{
    const belmar2::chip &chip = chips[chipid];
    d.module = chip.module;
    d.current = bs_get_chip_version(pbs, chip.module);

    if (chip.switch_revision) {
        // A failed read comes back as 0, which can never equal the nonzero switch_revision, so a
        // switch that does not answer is never written.
        d.revision = plx_rw(pbs->ku, 1, plx::revision_register, 0) & 0xFF;
        if (d.revision != plx::revision_ba && d.revision != plx::revision_ca) {
            d.verdict = KESTREL_UNKNOWN_SWITCH;
            return KU_OK;
        }
        if (d.revision != chip.switch_revision) {
            d.verdict = KESTREL_OTHER_SWITCH;
            return KU_OK;
        }
    }

    // Asked for only after the switch check, so no image is looked up for a chip meant for another
    // switch revision.
    int res = psetup->bitfile(psetup, chipid, &img.type, &img.version, img.description, &img.buffer,
                              &img.buffersize);
    if (res == BS_NO_IMAGE) {
        d.verdict = chip.switch_revision ? KESTREL_SWITCH_WITHOUT_IMAGE : KESTREL_NO_IMAGE;
        return KU_OK;
    }
    if (res != KU_OK)
        return res;
    d.image = img.version;
    // The length is that of the destination, so d.description must not be larger than the 256
    // bytes of img.description.
    std::memcpy(d.description, img.description, sizeof d.description);

    // A current version of 0 never counts as up to date, even against an image whose version is 0
    // too. bforce skips the comparison altogether but not the switch check above or the module
    // checks below.
    if (!pbs->bforce && d.current != 0 && d.current == img.version) {
        d.verdict = KESTREL_UP_TO_DATE;
        return KU_OK;
    }
    d.verdict = chip.kind == chip_kind::machxo2 ? module_verdict(pbs, chipid, img) : KESTREL_WRITE;
    return KU_OK;
}

int write_chip(bs_handle *pbs, unsigned int chipid, ChipImage &img)
{
    switch (chips[chipid].kind) {
    case chip_kind::virtex7:
        return virtex7_program_interleaved(pbs, img.version, img.description, img.buffer, img.buffersize);
    case chip_kind::plx:
        return plx_program(pbs, img.version, img.description, img.buffer, img.buffersize);
    case chip_kind::machxo2:
        return program_cpld(pbs, chipid, img);
    case chip_kind::none:
        break;
    }
    return KU_ERROR_NOTIMPLEMENTED;
}

// Chips that are passed over return KU_OK so that kestrel_update goes on to the next one; an
// unknown switch revision is an error and ends the run.
int update_chip(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid)
{
    kestrel_decision d{};
    ChipImage img;
    if (int res = decide(pbs, psetup, chipid, d, img); res != KU_OK)
        return res;

    switch (d.verdict) {
    case KESTREL_WRITE:
        return write_chip(pbs, chipid, img);
    case KESTREL_UP_TO_DATE:
        std::printf("  '%s' skipped. Already up-to-date.\n", img.description);
        return KU_OK;
    case KESTREL_WAITS_FOR_FPGA:
        std::printf("  '%s' skipped.\n", img.description);
        // Tells the caller that this chip is still to be done: the condition can be met later, and
        // another run would then write it.
        pbs->brerun = 1;
        return KU_OK;
    case KESTREL_DIP_SWITCHES:
        std::printf("  '%s' skipped. All switches of SDI3G module card's DIP switch must be in "
                    "position OFF!\n",
                    img.description);
        pbs->brerun = 1;
        return KU_OK;
    case KESTREL_UNKNOWN_SWITCH:
        std::printf("kestrel_update() - Unknown plx_revision:0x%02x\n", d.revision);
        return KU_ERROR_UNKNOWNFLASH;
    case KESTREL_OTHER_SWITCH:
    case KESTREL_SWITCH_WITHOUT_IMAGE:
    case KESTREL_NO_IMAGE:
    case KESTREL_NOT_FITTED:
        break;
    }
    return KU_OK;
}

} // namespace

// The decision without the write: it goes through the same decide as update_chip but stops before
// write_chip. *pdecision is cleared first, so fields that decide does not reach read as zero.
extern "C" int kestrel_decide(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid,
                              kestrel_decision *pdecision)
{
    if (!pbs || !psetup || !psetup->bitfile || !pdecision || chipid >= chip_count)
        return KU_ERROR_PARAMETER;
    *pdecision = kestrel_decision{};
    ChipImage img;
    return decide(pbs, psetup, chipid, *pdecision, img);
}

extern "C" unsigned int kestrel_chip_count(void) { return chip_count; }

// A singlechipid of chip_count or more means all chips, in table order. The first error ends the
// run and leaves the later chips untouched.
extern "C" int kestrel_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid)
{
    const bool single = singlechipid < chip_count;

    std::printf("\n");
    for (unsigned int chipid = single ? singlechipid : 0; chipid < chip_count; ++chipid) {
        int res = update_chip(pbs, psetup, chipid);
        if (single || res != KU_OK)
            return res;
    }
    return KU_OK;
}

extern "C" int kestrel_program_svf(bs_handle *pbs, unsigned int version, char *description,
                                   unsigned char *buffer, unsigned int buffersize)
{
    return KU_ERROR_NOTIMPLEMENTED;
}
