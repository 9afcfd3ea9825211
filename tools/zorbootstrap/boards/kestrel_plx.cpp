// The PCIe switch's EEPROM image, written word by word through the
// switch's EEPROM controller and then read back word by word.
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

extern "C" int plx_program(bs_handle *pbs, unsigned int version, char *description,
                           unsigned char *buffer, unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    std::printf("  plx     %d.%d.%d.%d\t%d\t'%s'\n\n", KU_VERSION_MAJOR(version),
                KU_VERSION_MINOR(version), KU_VERSION_PATCH(version), KU_VERSION_FIX(version),
                (int)buffersize, description);

    if (buffersize == 0) {
        bs_progress_next(pbs, "Program", 0);
        bs_progress_next(pbs, "Verify", 0);
        std::printf("\n");
        return KU_OK;
    }
    // The controller's word address has 13 bits: a longer image would wrap
    // round onto its own start.
    if (!buffer || (buffersize + 3) / 4 > plx::max_words) {
        std::printf("plx_program() failed: '%s'\n", ku_geterrortext(KU_ERROR_BUFFERSIZE));
        std::printf("\n");
        return KU_ERROR_BUFFERSIZE;
    }

    for (unsigned i = 0; i < buffersize; i += 4) {
        if (plx_eepromw(ku, (int)i, word_le(buffer, buffersize, i), 0) != KU_OK) {
            std::printf("plx_program() plx_eepromw() failed: '%s'\n",
                        ku_geterrortext(KU_ERROR_TIMEOUT));
            bs_progress(pbs, "Program", i, buffersize);
            std::printf("\n");
            return KU_ERROR_TIMEOUT;
        }
        bs_progress(pbs, "Program", i, buffersize);
    }
    bs_progress_next(pbs, "Program", buffersize);

    for (unsigned i = 0; i < buffersize; i += 4) {
        unsigned int value = 0;
        if (plx_eepromr(ku, (int)i, &value) != KU_OK) {
            std::printf("plx_program() plx_eepromr() failed: '%s'\n",
                        ku_geterrortext(KU_ERROR_TIMEOUT));
            std::printf("\n");
            return KU_ERROR_TIMEOUT;
        }
        if (value != word_le(buffer, buffersize, i)) {
            std::printf("\n");
            return KU_ERROR_FLASH_VERIFY;
        }
        bs_progress(pbs, "Verify", i, buffersize);
    }
    bs_progress_next(pbs, "Verify", buffersize);
    std::printf("\n");
    return KU_OK;
}
