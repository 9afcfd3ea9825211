// PCIe switch registers and the switch's serial EEPROM controller.
#include <cstring>

#include "kestrel.h"

using namespace kestrel;

extern "C" unsigned int plx_rw(ku_handle *ku, int bread, unsigned int offset, unsigned int value)
{
    oxlink_debug record;
    std::memset(&record, 0, sizeof record);
    record.base.cmd_size = sizeof record;
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.debug = bread ? OXLINK_DEBUG_PLX_READ : OXLINK_DEBUG_PLX_WRITE;
    record.offset = offset;
    record.value = bread ? 0 : value;
    int res = ox_driver_call(ku, OXLINK_REQ_DEBUG, &record);
    // The status is left to the callers' comparisons: a failed read is 0.
    return bread && res == KU_OK ? record.result : 0;
}

namespace {

// The controller holds the busy bit until the EEPROM has taken the word:
// up to a serial EEPROM's write cycle, 5 ms at most for the SPI EEPROMs the
// switch takes.  A driver round trip takes about a microsecond, so 1000
// reads back to back would give up after about 1 ms; a 10 us pause after
// each busy read stretches them to over 10 ms.
constexpr int eeprom_polls = 1000;
constexpr int eeprom_pause_us = 10;

int eeprom_wait(ku_handle *ku)
{
    for (int i = 0; i < eeprom_polls; ++i) {
        if (!(plx_rw(ku, 1, plx::eeprom_control, 0) & plx::busy))
            return KU_OK;
        if (i + 1 < eeprom_polls)
            ku_usleep(ku, eeprom_pause_us);
    }
    return KU_ERROR_TIMEOUT;
}

} // namespace

extern "C" int plx_eepromw(ku_handle *ku, int offset, unsigned int value, int boverride)
{
    (void)boverride; // no effect on the controller's write sequence
    const unsigned word = static_cast<unsigned>(offset) / 4;
    plx_rw(ku, 0, plx::eeprom_data, value);
    plx_rw(ku, 0, plx::eeprom_control, plx::cmd_write_enable);
    plx_rw(ku, 0, plx::eeprom_control, word | plx::cmd_write);
    return eeprom_wait(ku);
}

extern "C" int plx_eepromr(ku_handle *ku, int offset, unsigned int *pvalue)
{
    const unsigned word = static_cast<unsigned>(offset) / 4;
    plx_rw(ku, 0, plx::eeprom_control, word | plx::cmd_read);
    int res = eeprom_wait(ku);
    if (res != KU_OK)
        return res;
    *pvalue = plx_rw(ku, 1, plx::eeprom_data, 0);
    return KU_OK;
}
