// A converted fuse image into a MachXO2's configuration flash: identify,
// enable, erase, program and verify row by row, set DONE, and always leave
// configuration mode again.
#include <cstdio>
#include <cstring>

#include "kestrel.h"

using namespace kestrel;

namespace {

struct PortName {
    unsigned int base;
    const char *name;
};
constexpr PortName port_names[] = {
    {csr::sdi3g_cpld, "sdi3g    "},
    {csr::main_cpld, "machxo2"},
    {csr::ral_cpld, "ral    "},
};

const char *port_name(unsigned int addr)
{
    for (const PortName &p : port_names)
        if (p.base == addr)
            return p.name;
    return "unknown";
}

// IDCODE 0x012BC043 / 0x012BD043: MachXO2-4000HC and -7000HC.
bool accepted_idcode(const unsigned char id[4])
{
    return id[0] == 0x01 && id[1] == 0x2B && (id[2] == 0xC0 || id[2] == 0xD0) && id[3] == 0x43;
}

// step carries its own blank before "failed": the enable message has none.
int failed(const char *step, int res)
{
    std::printf("machxo2_program() - %sfailed: '%s'\n", step, ku_geterrortext(res));
    return res;
}

// Everything between identification and DONE; the caller leaves
// configuration mode whatever this returns.
int program_rows(bs_handle *pbs, unsigned int addr, const unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    unsigned char status[4] = {};
    int res;

    if ((res = machxo2_flashw(ku, addr, machxo2::ISC_ENABLE_X, machxo2::enable_transparent, nullptr, 0)) !=
        KU_OK)
        return failed("machxo2_flashw(enable)", res);
    if ((res = machxo2_wait_status(ku, addr, status)) != KU_OK)
        return failed("machxo2_wait_status(enable) ", res);

    if ((res = machxo2_flashw(ku, addr, machxo2::ISC_ERASE, machxo2::erase_cfg, nullptr, 0)) != KU_OK)
        return failed("machxo2_flashw(erase) ", res);
    if ((res = machxo2_wait_status(ku, addr, status)) != KU_OK)
        return failed("machxo2_wait_status(erase) ", res);
    if (status[2] & machxo2::status_fail)
        return KU_ERROR_FLASH_ERASEVERIFY;

    if ((res = machxo2_flashw(ku, addr, machxo2::LSC_INIT_ADDRESS, 0, nullptr, 0)) != KU_OK)
        return failed("machxo2_flashw(init1) ", res);
    for (unsigned p = 0; p < buffersize; p += machxo2::row_bytes) {
        unsigned char row[machxo2::row_bytes];
        std::memcpy(row, buffer + p, sizeof row);
        if ((res = machxo2_flashw(ku, addr, machxo2::LSC_PROG_INCR_NV, 0, row, sizeof row)) != KU_OK)
            return failed("machxo2_flashw(prog) ", res);
        if ((res = machxo2_wait_status(ku, addr, status)) != KU_OK)
            return failed("machxo2_wait_status(prog) ", res);
        if (status[2] & machxo2::status_fail)
            return KU_ERROR_FLASH_WRITE;
        bs_progress(pbs, "Program", p, buffersize);
    }
    bs_progress_next(pbs, "Program", buffersize);

    if ((res = machxo2_flashw(ku, addr, machxo2::LSC_INIT_ADDRESS, 0, nullptr, 0)) != KU_OK)
        return failed("machxo2_flashw(init2) ", res);
    for (unsigned p = 0; p < buffersize; p += machxo2::row_bytes) {
        unsigned char pflash[machxo2::row_bytes] = {};
        if ((res = machxo2_flashr(ku, addr, machxo2::LSC_READ_INCR_NV, machxo2::read_one_page, pflash)) !=
            KU_OK)
            return failed("machxo2_flashr(read) ", res);
        if (std::memcmp(pflash, buffer + p, sizeof pflash) != 0)
            return KU_ERROR_FLASH_VERIFY;
        bs_progress(pbs, "Verify", p, buffersize);
    }
    bs_progress_next(pbs, "Verify", buffersize);

    if ((res = machxo2_flashw(ku, addr, machxo2::ISC_PROGRAM_DONE, 0, nullptr, 0)) != KU_OK)
        return failed("machxo2_flashw(done) ", res);
    // The Fail bit after DONE says nothing about the rows just verified.
    if ((res = machxo2_wait_status(ku, addr, status)) != KU_OK)
        return failed("machxo2_wait_status(done) ", res);
    return KU_OK;
}

} // namespace

extern "C" int machxo2_program(bs_handle *pbs, unsigned int addr, unsigned int version, char *description,
                               unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    std::printf("  %s %d.%d.%d.%d\t%d\t'%s'\n\n", port_name(addr), KU_VERSION_MAJOR(version),
                KU_VERSION_MINOR(version), KU_VERSION_PATCH(version), KU_VERSION_FIX(version),
                (int)buffersize, description);

    // Rows go over whole: an empty image would leave the CPLD erased with
    // DONE set, a short last row would be read past the image.  Refused
    // before the CPLD is touched.
    if (!buffer || buffersize == 0 || buffersize % machxo2::row_bytes != 0) {
        std::printf("machxo2_program() failed: '%s'\n", ku_geterrortext(KU_ERROR_BUFFERSIZE));
        std::printf("\n");
        return KU_ERROR_BUFFERSIZE;
    }

    unsigned char idcode[4] = {};
    int res = machxo2_flashr(ku, addr, machxo2::IDCODE_PUB, 0, idcode);
    if (res != KU_OK) {
        failed("machxo2_flashr(idcode) ", res);
        std::printf("machxo2_program() failed: '%s'\n", ku_geterrortext(res));
    } else if (!accepted_idcode(idcode)) {
        res = KU_ERROR_UNKNOWNFLASH;
        std::printf("machxo2_program() failed: '%s'\n", ku_geterrortext(res));
    } else {
        res = program_rows(pbs, addr, buffer, buffersize);
    }

    machxo2_flashw(ku, addr, machxo2::ISC_DISABLE, 0, nullptr, 0);
    machxo2_flashw(ku, addr, machxo2::ISC_NOOP, 0, nullptr, 0);
    std::printf("\n");
    return res;
}
