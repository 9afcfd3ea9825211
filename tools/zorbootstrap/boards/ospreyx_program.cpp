// One image handed to the driver, which programs the flash inside a single
// JTAG request.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ospreyx.h"
#include "ospreyx_internal.h"

namespace {

struct flash_command {
    int devtype;
    uint32_t command;
};

// The driver's flash command for each board type of the family.
constexpr flash_command flash_commands[] = {
    {22, 13}, {23, 12}, {24, 11}, {25, 14}, {26, 15}, {27, 16},
};

// Any other device type gets command 0.
uint32_t flashcommand(int devtype)
{
    for (const flash_command &entry : flash_commands)
        if (entry.devtype == devtype)
            return entry.command;
    return 0;
}

} // namespace

extern "C" int ospreyx_program(bs_handle *pbs, unsigned int flashmap, unsigned int version, char *description,
                               unsigned char *buffer, unsigned int buffersize)
{
    // The transfer buffer has a fixed size: a longer image would be cut,
    // so it is refused before anything reaches the driver.
    if (buffersize > ospreyx_transfer_size)
        return KU_ERROR_BUFFER_TOLARGE;
    if (buffer == nullptr && buffersize != 0)
        return KU_ERROR_BUFFER_NULL;

    oxlink_jtag record;
    std::memset(&record, 0, sizeof record);
    record.base.cmd_size = sizeof record;
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    char text[ospreyx_description_size] = {};

    // Zero-filled, so the driver sees zeros past the image.
    std::unique_ptr<unsigned char[]> transfer(new (std::nothrow) unsigned char[ospreyx_transfer_size]());
    if (!transfer)
        return KU_ERROR_MALLOC;
    if (buffersize != 0)
        std::memcpy(transfer.get(), buffer, buffersize);
    if (description != nullptr)
        std::strncpy(text, description, sizeof text - 1);

    record.command = flashcommand(pbs->devtype);
    record.chip = flashmap;
    record.data_addr = reinterpret_cast<uintptr_t>(transfer.get());
    record.description = reinterpret_cast<uintptr_t>(text);
    record.version = version;
    record.data_size = ospreyx_transfer_size;

    std::printf("  %d %d.%d.%d.%d\t%d\t'%s'\n", static_cast<int>(flashmap), ospreyx_major(version),
                ospreyx_minor(version), ospreyx_patch(version), ospreyx_fix(version),
                static_cast<int>(buffersize), text);
    // The whole programming happens inside this request; it blocks until
    // the driver is done with the flash.
    return ox_driver_call(pbs->ku, OXLINK_REQ_JTAG, &record);
}
