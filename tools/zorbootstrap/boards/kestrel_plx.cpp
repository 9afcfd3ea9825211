// The PCIe switch's EEPROM image, written word by word through the
// switch's EEPROM controller and then read back word by word.
#include <cstdio>

#include "kestrel.h"

using namespace kestrel;

namespace {
// Word 0 while the image is written: no 0x5A signature in its first byte.
constexpr unsigned int invalid_word = 0;
} // namespace

extern "C" int plx_program(bs_handle *pbs, unsigned int version, char *description, unsigned char *buffer,
                           unsigned int buffersize)
{
    ku_handle *ku = pbs->ku;
    std::printf("  plx     %d.%d.%d.%d\t%d\t'%s'\n\n", KU_VERSION_MAJOR(version), KU_VERSION_MINOR(version),
                KU_VERSION_PATCH(version), KU_VERSION_FIX(version), (int)buffersize, description);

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

    // Until its last word is written the EEPROM holds no valid image: word
    // 0, which carries the signature, is cleared first and written last.  A
    // power cut on the way leaves an EEPROM that the switch ignores at
    // power-up (it then reports no version), so the next run writes it again.
    for (unsigned k = 0; k <= (buffersize + 3) / 4; ++k) {
        const bool last = k == (buffersize + 3) / 4;
        const unsigned i = last ? 0 : 4 * k;
        const unsigned int value = k == 0 ? invalid_word : word_le(buffer, buffersize, i);
        if (plx_eepromw(ku, (int)i, value, 0) != KU_OK) {
            std::printf("plx_program() plx_eepromw() failed: '%s'\n", ku_geterrortext(KU_ERROR_TIMEOUT));
            bs_progress(pbs, "Program", i, buffersize);
            std::printf("\n");
            return KU_ERROR_TIMEOUT;
        }
        if (!last)
            bs_progress(pbs, "Program", i, buffersize);
    }
    bs_progress_next(pbs, "Program", buffersize);

    for (unsigned i = 0; i < buffersize; i += 4) {
        unsigned int value = 0;
        if (plx_eepromr(ku, (int)i, &value) != KU_OK) {
            std::printf("plx_program() plx_eepromr() failed: '%s'\n", ku_geterrortext(KU_ERROR_TIMEOUT));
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
