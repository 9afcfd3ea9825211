// Video mode, sync, sync output and pulldown: commands that are options.
#include <array>

#include "ku_internal.h"

namespace {

constexpr int option_audio_bits = 33;
constexpr int option_audio_channels = 63;
constexpr int option_sync = 64;
constexpr int option_syncout = 66;
constexpr int option_videomode = 68;
constexpr int option_pulldown = 212; // 212 to 214 for commands 0 to 2

constexpr uint32_t audio_channel_field = 0xE00000;
constexpr uint32_t audio_16bit = 0x4000000;
constexpr uint32_t audio_bits_of_mode = audio_channel_field | audio_16bit;

// Audio channels by the field in bits 21-23.
constexpr std::array<int, 8> audio_channels = {0, 6, 1, 8, 2, 0, 4, 0};
static_assert(audio_channels[0x600000 >> 21] == 8 && audio_channels[0xC00000 >> 21] == 4);

// The frame-memory request carries pulldown on boards of card type 6.
constexpr int cardtype_memory_pulldown = 6;
constexpr int request_memory = 41;
constexpr uint32_t memory_pulldown = 40; // 40 to 42 for commands 0 to 2

// Frame-memory command record (request 41).
struct memory_record {
    oxlink_base base;
    uint32_t command, value, flags, value_high, format;
};
static_assert(sizeof(memory_record) == 36);

} // namespace

extern "C" int ku_videomode(ku_handle *ku, int mode)
{
    if (ku == nullptr)
        return KU_ERROR_KUNULL;
    const auto word = static_cast<uint32_t>(mode);
    const int channels = audio_channels[(word & audio_channel_field) >> 21];
    const int bits = (word & audio_16bit) != 0 ? 16 : 32;
    // All three go out whatever the earlier ones answered.
    const int results[] = {
        ku_option_set(ku, option_videomode, static_cast<int>(word & ~audio_bits_of_mode)),
        ku_option_set(ku, option_audio_channels, channels),
        ku_option_set(ku, option_audio_bits, bits),
    };
    for (int res : results)
        if (res != KU_OK)
            return res;
    return KU_OK;
}

extern "C" int ku_sync(ku_handle *ku, int sync) { return ku_option_set(ku, option_sync, sync); }

extern "C" int ku_sync_output(ku_handle *ku, int syncout)
{
    return ku_option_set(ku, option_syncout, syncout);
}

extern "C" int ku_pulldown(ku_handle *ku, int cmd, int param)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (cmd < 0 || cmd > 2)
        return KU_ERROR_PARAMETER;
    if (ku_internal(ku)->vizovi.cardtype != cardtype_memory_pulldown)
        return ku_option_set(ku, option_pulldown + cmd, param);
    memory_record rec;
    ku_record_init(&rec);
    rec.command = memory_pulldown + static_cast<uint32_t>(cmd);
    rec.value = static_cast<uint32_t>(param);
    return ox_driver_call(ku, request_memory, &rec);
}
