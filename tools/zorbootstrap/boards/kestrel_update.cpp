// The Belmar2's chips in their fixed order: each is checked against the
// board's version, switch revision and module preconditions, then written
// by the programmer of its kind or passed over.
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

namespace {

enum class Kind { machxo2, virtex7, plx, none };

struct Chip {
    const char *module; /* the name the board reports the chip's version under */
    Kind kind;
    unsigned int port;         /* CPLD configuration port base */
    unsigned int plx_revision; /* the switch revision this EEPROM image is for */
};

constexpr Chip chips[] = {
    {"cpld", Kind::machxo2, csr::main_cpld, 0},
    {"pciversion", Kind::virtex7, 0, 0},
    {"pcie", Kind::plx, 0, plx::revision_ba},
    {"pgood", Kind::none, 0, 0},
    {"hotplug", Kind::none, 0, 0},
    {"jtag", Kind::none, 0, 0},
    {"powerup", Kind::none, 0, 0},
    {"ral", Kind::machxo2, csr::ral_cpld, 0},
    {"pcie", Kind::plx, 0, plx::revision_ca},
    {"sdi3g", Kind::machxo2, csr::sdi3g_cpld, 0},
};
constexpr unsigned chip_count = sizeof chips / sizeof chips[0];
constexpr unsigned chip_ral = 7;
constexpr unsigned chip_sdi3g = 9;

// The SDI3G module's CPLD can only be reached by FPGA firmware newer than
// 2.5.0.6 (major, minor, patch, fix from the top byte down).
constexpr int32_t sdi3g_oldest_unusable = 0x02050006;
constexpr uint32_t sdi3g_programming = 15;

enum : unsigned int { image_program = 0, image_svf = 1 };

struct ChipImage {
    unsigned int type = (unsigned int)-1;
    unsigned int version = 0;
    char description[256] = {};
    unsigned char *buffer = nullptr;
    unsigned int buffersize = 0;
};

int program_sdi3g(bs_handle *pbs, ChipImage &img, int32_t virtexversion)
{
    ku_handle *ku = pbs->ku;
    if (virtexversion <= sdi3g_oldest_unusable) {
        std::printf("  '%s' skipped.\n", img.description);
        pbs->brerun = 1;
        return KU_OK;
    }
    if (ku_csrr(ku, csr::sdi3g_id) != csr::module_present)
        return KU_OK;
    if (ku_csrr(ku, csr::sdi3g_dipswitch) != csr::dipswitch_all_off) {
        std::printf("  '%s' skipped. All switches of SDI3G module card's DIP switch must be in "
                    "position OFF!\n",
                    img.description);
        pbs->brerun = 1;
        return KU_OK;
    }
    ku_csrw(ku, csr::sdi3g_program_a, sdi3g_programming);
    ku_csrw(ku, csr::sdi3g_program_b, sdi3g_programming);
    int res = machxo2_program(pbs, csr::sdi3g_cpld, img.version, img.description, img.buffer,
                              img.buffersize);
    ku_csrw(ku, csr::sdi3g_program_a, 0);
    ku_csrw(ku, csr::sdi3g_program_b, 0);
    return res;
}

int program_cpld(bs_handle *pbs, unsigned int chipid, ChipImage &img, int32_t virtexversion)
{
    if (img.type == image_svf)
        return KU_ERROR_NOTIMPLEMENTED;
    if (img.type != image_program)
        return KU_ERROR_PROGRAM;
    if (chipid == chip_sdi3g)
        return program_sdi3g(pbs, img, virtexversion);
    if (chipid == chip_ral && ku_csrr(pbs->ku, csr::ral_id) != csr::module_present)
        return KU_OK;
    return machxo2_program(pbs, chips[chipid].port, img.version, img.description, img.buffer,
                           img.buffersize);
}

int update_chip(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid, int32_t virtexversion)
{
    const Chip &chip = chips[chipid];
    ChipImage img;

    if (chip.plx_revision) {
        const unsigned int revision = plx_rw(pbs->ku, 1, plx::revision_register, 0) & 0xFF;
        if (revision != plx::revision_ba && revision != plx::revision_ca) {
            std::printf("kestrel_update() - Unknown plx_revision:0x%02x\n", revision);
            return KU_ERROR_UNKNOWNFLASH;
        }
        if (revision != chip.plx_revision)
            return KU_OK;
    }

    int res = psetup->bitfile(psetup, chipid, &img.type, &img.version, img.description,
                              &img.buffer, &img.buffersize);
    if (res == -1)
        return KU_OK;
    if (res != KU_OK)
        return res;

    if (!pbs->bforce) {
        const unsigned int current = bs_get_chip_version(pbs, chip.module);
        if (current != 0 && current == img.version) {
            std::printf("  '%s' skipped. Already up-to-date.\n", img.description);
            return KU_OK;
        }
    }

    switch (chip.kind) {
    case Kind::virtex7:
        return virtex7_program_interleaved(pbs, img.version, img.description, img.buffer,
                                           img.buffersize);
    case Kind::plx:
        return plx_program(pbs, img.version, img.description, img.buffer, img.buffersize);
    case Kind::machxo2:
        return program_cpld(pbs, chipid, img, virtexversion);
    case Kind::none:
        break;
    }
    return KU_ERROR_NOTIMPLEMENTED;
}

} // namespace

extern "C" int kestrel_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid)
{
    const uint32_t version = (uint32_t)pbs->version;
    const int32_t virtexversion = (int32_t)(version << 8 | version >> 24);
    const bool single = singlechipid < chip_count;

    std::printf("\n");
    for (unsigned int chipid = single ? singlechipid : 0; chipid < chip_count; ++chipid) {
        int res = update_chip(pbs, psetup, chipid, virtexversion);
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
