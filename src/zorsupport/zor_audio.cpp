// Audio settings: input, channel count and sample rate, both ways.
#include <cstdint>
#include <string_view>

#include "vizovi.h"
#include "zor_text.h"
#include "zor_videomode_fields.h"

namespace {

constexpr const char *unknown = "unknown";

constexpr zor::named audio_inputs[] = {{0, "AIV"}, {1, "AES/EBU"}};
// The alias sits in its own table because a second entry for 1 in audio_inputs would fail the
// values_unique assertion. It is only read: 1 is written as "AES/EBU".
constexpr zor::named audio_input_aliases[] = {{1, "AES"}};

// Channel texts beyond the video-mode tokens.
constexpr zor::named audio_channel_aliases[] = {{0, "No Audio"}, {0x600000, "8 Stereo Channels"}};

// A rate is also accepted as its number alone.
constexpr zor::named audio_rates[] = {{48000, "48000 Hz"}, {96000, "96000 Hz"}};
constexpr std::string_view rate_unit = " Hz";

// Guards the subtraction in ku_support_string2audiofreq: for a name shorter than the unit, the
// unsigned length would wrap around. A rate added without " Hz" stops the build.
constexpr bool rates_end_in_the_unit()
{
    for (const zor::named &r : audio_rates) {
        if (!std::string_view(r.name).ends_with(rate_unit))
            return false;
    }
    return true;
}
static_assert(zor::values_unique(audio_inputs) && zor::values_unique(audio_rates) && rates_end_in_the_unit());

} // namespace

extern "C" const char *ku_support_audioinput2string(int input)
{
    return zor::name_of(audio_inputs, input, unknown);
}

extern "C" int ku_support_string2audioinput(const char *inputString)
{
    std::optional<std::string_view> text = zor::text_arg(inputString);
    if (!text)
        return -1;
    if (std::optional<int> v = zor::value_of(audio_inputs, *text))
        return *v;
    // Failure is -1 because 0 is a real input, "AIV".
    return zor::value_of(audio_input_aliases, *text).value_or(-1);
}

extern "C" const char *ku_support_audiochannels2string(int channels)
{
    const zor::mode_field &f = zor::audiochannel_field;
    const uint32_t value = static_cast<uint32_t>(channels);
    // Any bit outside the field's mask gives "unknown" without a lookup, so a caller holding a
    // whole mode word has to mask it first.
    const char *name = (value & ~f.mask) == 0 ? zor::field_name(f, value) : nullptr;
    return name != nullptr ? name : unknown;
}

extern "C" int ku_support_string2audiochannels(const char *channelString)
{
    std::optional<std::string_view> text = zor::text_arg(channelString);
    if (!text)
        return -1;
    // The video-mode tokens are tried first, so an alias counts only when no token matches. "No
    // Audio" yields 0, which is why failure is -1 here too.
    if (std::optional<uint32_t> value = zor::field_token(zor::audiochannel_field, *text))
        return static_cast<int>(*value);
    return zor::value_of(audio_channel_aliases, *text).value_or(-1);
}

extern "C" const char *ku_support_audiofreq2string(int frequency)
{
    return zor::name_of(audio_rates, frequency, unknown);
}

extern "C" int ku_support_string2audiofreq(const char *freqString)
{
    std::optional<std::string_view> text = zor::text_arg(freqString);
    if (!text)
        return 0;
    // Cuts the unit off the table name, not off the input: "48000 Hz" has 8 characters, less 3
    // leaves "48000" to compare with the text.
    auto number_alone = [](std::string_view t, std::string_view name) {
        return t == name.substr(0, name.size() - rate_unit.size());
    };
    // No rate is 0, so 0 can mean failure.
    return zor::value_of(audio_rates, *text, number_alone).value_or(0);
}
