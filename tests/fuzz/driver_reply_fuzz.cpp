// The version, query, firmware-check, debug-text and register services, and
// the updater's readers of them, against a driver whose every reply comes
// from the input (ScriptedBoard).  The input is a sequence of steps: a
// byte picks the service, the next bytes its arguments, and the replies of
// the requests it sends follow.  One handle serves every input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bootstrap.h"
#include "ospreyx.h"
#include "scripted_handle.h"
#include "vizovi.h"

// The driver's "sleeping" answer makes the library pause 100 ms before each
// of up to 150 sends; here the pauses take no time.
extern "C" int ku_usleep(ku_handle *, int) { return KU_OK; }

namespace {

using zorfuzz::check;

bool terminated(const char *text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// A caller buffer of exactly the size the service is told, on the heap, so
// that the sanitizer sees a write past it.
struct CallerBuffer {
    explicit CallerBuffer(int size) : bytes(size > 0 ? static_cast<size_t>(size) : 0) {}
    char *data() { return bytes.empty() ? nullptr : bytes.data(); }
    std::vector<char> bytes;
};

void version_status(ku_handle *ku, FuzzedDataProvider &input)
{
    ku_version record;
    std::memset(&record, 0xA5, sizeof record);
    int device = input.ConsumeIntegralInRange(-1, 40);
    int module = input.ConsumeIntegralInRange(-1, 40);
    if (ku_version_status(ku, &record, sizeof record, device, module, 0) == KU_OK) {
        check(terminated(record.module, sizeof record.module));
        check(terminated(record.comment, sizeof record.comment));
    }
}

void firmware_check(ku_handle *ku, FuzzedDataProvider &input)
{
    int current_size = input.ConsumeIntegralInRange(-2, 200);
    int recommended_size = input.ConsumeIntegralInRange(-2, 200);
    CallerBuffer current(current_size), recommended(recommended_size);
    ku_version_check_firmware(ku, current.data(), current_size, recommended.data(), recommended_size);
    if (current_size > 0)
        check(terminated(current.data(), static_cast<size_t>(current_size)));
    if (recommended_size > 0)
        check(terminated(recommended.data(), static_cast<size_t>(recommended_size)));
}

void version_verify(ku_handle *ku, FuzzedDataProvider &input)
{
    int size = input.ConsumeIntegralInRange(-2, 300);
    CallerBuffer why(size);
    ku_version_verify(ku, why.data(), size);
    if (size > 0)
        check(terminated(why.data(), static_cast<size_t>(size)));
}

void debug_text(ku_handle *ku, FuzzedDataProvider &input)
{
    int size = input.ConsumeIntegralInRange(0, 1600);
    int id = input.ConsumeIntegral<int>();
    CallerBuffer text(size);
    int count = -1;
    if (ku_debugdump(ku, id, text.data(), size, &count) == KU_OK)
        check(count >= 0 && count <= size);
}

void register_read(ku_handle *ku, FuzzedDataProvider &input)
{
    static constexpr uint32_t ops[] = {OXLINK_DEBUG_CSR_READ,     OXLINK_DEBUG_PLX_READ,
                                       OXLINK_DEBUG_CSR_WRITE,    OXLINK_DEBUG_FLASH_INFO,
                                       OXLINK_DEBUG_OPTION_CLEAR, 1};
    uint32_t op = input.PickValueInArray(ops);
    uint32_t result = 0;
    ox_debug_call(ku, op, input.ConsumeIntegral<uint32_t>(), input.ConsumeIntegral<uint32_t>(), &result);
    // A register query reads into a word of the caller's.
    uint32_t word = 0;
    auto address = reinterpret_cast<uintptr_t>(&word);
    oxlink_debug record;
    std::memset(&record, 0, sizeof record);
    record.base.cmd_size = sizeof record;
    record.base.cmd_magic = OXLINK_IDLE_MAGIC;
    record.debug = OXLINK_DEBUG_CSR_QUERY;
    record.value = static_cast<uint32_t>(address);
    record.valuehigh = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    ox_driver_call(ku, OXLINK_REQ_DEBUG, &record);
}

void device_info(ku_handle *ku)
{
    static bs_handle session;
    std::memset(&session, 0, sizeof session);
    session.ku = ku;
    bs_get_device_info(&session);
    check(session.chipversioncount >= 0 && session.chipversioncount <= BS_MAX_CHIPVERSIONS);
    for (int i = 0; i < session.chipversioncount; ++i)
        check(terminated(session.chipversions[i].name, sizeof session.chipversions[i].name));
    bs_get_chip_version(&session, "cpld");
}

void flash_verify(ku_handle *ku, FuzzedDataProvider &input)
{
    static bs_handle session;
    std::memset(&session, 0, sizeof session);
    session.ku = ku;
    char description[] = "ospreyx";
    if (ospreyx_flash_info(&session) == KU_OK)
        ospreyx_verify(&session, description, input.ConsumeIntegral<uint32_t>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ScriptedHandle &f = zorfuzz::scripted_handle();
    FuzzedDataProvider input(data, size);
    f.board->script(&input);
    // A few steps per input; the last ones run on an empty script, whose
    // replies are KU_OK and zeros.
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0: {
            static constexpr int codes[] = {KU_QUERY_DEVTYPE,        KU_QUERY_SERIALNUMBER,
                                            KU_QUERY_HW_EPLDVERSION, KU_QUERY_DRIVERVERSION,
                                            KU_QUERY_LIBRARYVERSION, 26};
            int result = 0;
            ku_query(f.ku, input.PickValueInArray(codes), input.ConsumeIntegral<int>(), &result);
            break;
        }
        case 1:
            version_status(f.ku, input);
            break;
        case 2:
            ku_version_check(f.ku, 5, 0, 0, 7);
            break;
        case 3:
            firmware_check(f.ku, input);
            break;
        case 4:
            version_verify(f.ku, input);
            break;
        case 5:
            debug_text(f.ku, input);
            break;
        case 6:
            register_read(f.ku, input);
            break;
        case 7:
            device_info(f.ku);
            break;
        case 8:
            flash_verify(f.ku, input);
            break;
        case 9:
            ku_trace(f.ku, "%s", "fuzz");
            break;
        }
    }
    f.board->script(nullptr);
    return 0;
}
