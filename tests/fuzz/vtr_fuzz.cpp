// The VTR services against raw-command texts and a driver whose every
// reply comes from the input (ScriptedBoard): the text parser agrees with
// a digit count, reply texts stay inside their 52 bytes, clip ids and
// command lists never pass the caller's buffers whatever length or count
// the driver claims, and every deck wait ends.  One handle serves every
// input; sleeps take no time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ku_vtr.h"
#include "scripted_handle.h"
#include "vizovi.h"

extern "C" int ku_usleep(ku_handle *, int) { return KU_OK; }

namespace {

using zorfuzz::check;

// A text from the input, parsed and sent; the reply into exactly the room
// the header names.
void raw_command(ku_handle *ku, FuzzedDataProvider &input)
{
    // The library reads the text up to its first NUL.
    const std::string text = input.ConsumeRandomLengthString(80).c_str();
    size_t digits = 0;
    for (char c : text)
        digits += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    ku_vtr_rawcommand cmd{};
    const int parsed = ku_vtr_parse_raw(text.c_str(), &cmd);
    const bool fits = digits >= 1 && digits <= 3 + 32;
    check((parsed == KU_OK) == fits);
    if (parsed == KU_OK) {
        check(cmd.command <= 0xFFF);
        check(cmd.length == (digits > 3 ? (digits - 3) / 2 : 0));
    }
    auto reply = std::make_unique<char[]>(ku_vtr_reply_text_size);
    const int res = ku_vtrmaster_raw(ku, const_cast<char *>(text.c_str()), reply.get());
    check(std::memchr(reply.get(), '\0', ku_vtr_reply_text_size) != nullptr);
    if (res != KU_OK)
        check(reply[0] == '\0');
}

void clip_and_list(ku_handle *ku, FuzzedDataProvider &input)
{
    auto clip = std::make_unique<char[]>(253);
    unsigned char length = 0;
    ku_slaveinfo_vdcp(ku, nullptr, nullptr, clip.get(), &length, nullptr, nullptr);
    check(length <= 253);

    const unsigned maxcount = input.ConsumeIntegralInRange(0u, 12u);
    std::vector<ku_slave_vdcphook_cmd> list(maxcount);
    unsigned count = 99;
    ku_slave_vdcphook_commandlist(
        ku, maxcount > 0 ? list.data() : reinterpret_cast<ku_slave_vdcphook_cmd *>(&count), maxcount, &count);
    check(count <= maxcount && count <= 8);
}

void waits(ku_handle *ku, FuzzedDataProvider &input)
{
    uint64_t when = 0;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        ox_vtrwait(ku);
        break;
    case 1:
        ox_vtrpreroll(ku, input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>());
        break;
    default:
        ox_vtrstart(ku, input.ConsumeBool(), &when);
        break;
    }
}

// The display list never fills more entries than asked for, whatever count
// the driver claims; play and record end whatever the deck answers.
void lists(ku_handle *ku, FuzzedDataProvider &input)
{
    if (input.ConsumeBool()) {
        const int wanted = input.ConsumeIntegralInRange(0, 100);
        std::vector<int> f(wanted + 1, -7), g(wanted + 1), s(wanted + 1), p(wanted + 1), a(wanted + 1);
        std::vector<uint64_t> clip(wanted + 1);
        int count = wanted;
        ku_slaveinfo_displaylist(ku, nullptr, nullptr, f.data(), g.data(), s.data(), p.data(), clip.data(),
                                 &count, nullptr, nullptr, nullptr, a.data());
        check(count >= 0 && count <= wanted);
        check(f[wanted] == -7);
        return;
    }
    const int in = input.ConsumeIntegralInRange(-1, 1000);
    const int out = input.ConsumeIntegralInRange(-1, 1000);
    const int tc = input.ConsumeBool() ? 0x00010000 : 0;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        ku_memory_play(ku, in, out, input.ConsumeFloatingPoint<double>(), tc, 0);
        break;
    case 1:
        ku_memory_record(ku, in, out, input.ConsumeFloatingPoint<double>(), tc, 0);
        break;
    case 2:
        ku_display(ku, nullptr, 0, 0, 0, in, out, tc);
        break;
    default: {
        int x = 0, y = 0;
        ku_record(ku, nullptr, 0, &x, &y, in, out, tc);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zorfuzz::ScriptedHandle &f = zorfuzz::scripted_handle();
    FuzzedDataProvider input(data, size);
    f.board->script(&input);
    for (int step = 0; step < 6 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            raw_command(f.ku, input);
            break;
        case 1:
            clip_and_list(f.ku, input);
            break;
        case 2:
            lists(f.ku, input);
            break;
        default:
            waits(f.ku, input);
            break;
        }
    }
    f.board->script(nullptr);
    return 0;
}
