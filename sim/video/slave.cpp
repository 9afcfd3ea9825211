/*
 * Reads the slave script and the VDCP overrides out of the configuration. slave_script() splits
 * the text at commas, has parse_command() decode each item and insists on ascending ticks, which
 * lets arrived_by() tell by a plain count how far the script has come. check_slave_settings() goes
 * through the same parsers to word an error, while the getters give nothing for a missing or bad
 * number.
 */
#include "video/slave.h"

#include <algorithm>

#include <cctype>

namespace zorsim::video {

namespace {

constexpr std::string_view script_key = "slave_script";
constexpr std::string_view clip_key = "vdcp_clip";
constexpr std::string_view cliplength_key = "vdcp_cliplength";
constexpr std::string_view entrycount_key = "vdcp_entrycount";
constexpr size_t max_data = 16;
constexpr size_t max_clip = 253;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast matters because tolower() is undefined for negative char values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<SlaveCommand> parse_command(std::string_view item)
{
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto tick = parse_unsigned(item.substr(0, colon));
    std::string_view hex = item.substr(colon + 1);
    // Three command digits, then two per data byte: "100:0A1FF" is command 0x0A1 with the byte FF
    // at tick 100. The test for fewer than 3 must come first, or the unsigned subtraction would
    // wrap.
    if (!tick || hex.size() < 3 || (hex.size() - 3) % 2 != 0 || (hex.size() - 3) / 2 > max_data)
        return std::nullopt;
    SlaveCommand c;
    c.tick = *tick;
    for (size_t i = 0; i < hex.size(); ++i) {
        const int d = hex_digit(hex[i]);
        if (d < 0)
            return std::nullopt;
        if (i < 3)
            c.command = c.command << 4 | static_cast<uint32_t>(d);
        else if ((i - 3) % 2 == 0)
            c.data.push_back(static_cast<uint8_t>(d << 4));
        else
            c.data.back() = static_cast<uint8_t>(c.data.back() | d);
    }
    return c;
}

std::optional<uint32_t> number(const Settings &conf, std::string_view key, uint64_t limit)
{
    auto v = conf.get(key);
    if (!v)
        return std::nullopt;
    auto n = parse_unsigned(*v);
    if (!n || *n > limit)
        return std::nullopt;
    return static_cast<uint32_t>(*n);
}

} // namespace

std::optional<std::vector<SlaveCommand>> slave_script(const Settings &conf)
{
    std::vector<SlaveCommand> out;
    const std::string script = conf.get_or(script_key, "");
    // A view into the local string above, which must outlive the loop.
    std::string_view text = script;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        auto c = parse_command(text.substr(0, comma));
        // Equal ticks are allowed. One bad item voids the whole script, but a single trailing
        // comma passes because the text left after it is empty.
        if (!c || (!out.empty() && c->tick < out.back().tick))
            return std::nullopt;
        out.push_back(std::move(*c));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return out;
}

uint32_t arrived_by(const std::vector<SlaveCommand> &script, uint64_t tick)
{
    // In an ordered script this count is also the index of the first command still to come.
    return static_cast<uint32_t>(std::count_if(script.begin(), script.end(),
                                               [tick](const SlaveCommand &c) { return c.tick <= tick; }));
}

std::string check_slave_settings(const Settings &conf)
{
    // A missing or empty script parses to an empty list, so on failure the key is present and can
    // be dereferenced.
    if (!slave_script(conf))
        return std::string(script_key) + ": '" + std::string(*conf.get(script_key)) +
               "' is not a list TICK:HEX[,TICK:HEX...] in order of ticks, at most 16 data bytes each";
    if (auto v = conf.get(clip_key); v && v->size() > max_clip)
        return std::string(clip_key) + ": longer than 253 characters";
    if (auto v = conf.get(cliplength_key); v && !number(conf, cliplength_key, 255))
        return std::string(cliplength_key) + ": '" + std::string(*v) + "' is not a number up to 255";
    if (auto v = conf.get(entrycount_key); v && !number(conf, entrycount_key, 255))
        return std::string(entrycount_key) + ": '" + std::string(*v) + "' is not a number up to 255";
    return {};
}

bool is_slave_key(std::string_view key)
{
    return key == script_key || key == clip_key || key == cliplength_key || key == entrycount_key;
}

std::string vdcp_clip(const Settings &conf) { return conf.get_or(clip_key, ""); }

std::optional<uint32_t> vdcp_claimed_cliplength(const Settings &conf)
{
    return number(conf, cliplength_key, 255);
}

std::optional<uint32_t> vdcp_claimed_entrycount(const Settings &conf)
{
    return number(conf, entrycount_key, 255);
}

} // namespace zorsim::video
