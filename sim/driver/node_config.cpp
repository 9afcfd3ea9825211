/*
 * Turns a node's board.conf into a checked NodeConfig. The reader loads and parses the text, then
 * make_node_config takes the driver's own keys out of it, tests their ranges and passes the full
 * settings on for the board. The first problem found ends the work with a message that starts with
 * the file's path. The size limits here must agree with the offset windows that the driver's mmap
 * decodes.
 */
#include "driver/node_config.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "driver/families.h"
#include "video/settings.h"
#include "vizovi.h"

namespace zorsim {

namespace {

// Sizes of mapped areas must be whole pages and stay inside the window of
// their map type (stream buffers are 64 MiB apart, VDCP areas 1 MiB).
bool valid_area_size(uint32_t size, uint32_t window)
{
    // With 4096-byte pages 0x2000 passes, while 0x1800 leaves a remainder of 2048 and fails.
    return size != 0 && size % 4096 == 0 && size <= window;
}

} // namespace

// Splits at commas, then each item at its first colon: "5:-1,7:2" gives {5, -1} and {7, 2}. Empty
// text gives an empty list rather than a failure, and one trailing comma is accepted, but an empty
// item before a comma has no colon and rejects the whole text.
std::optional<std::vector<DriverSettings::FailRequest>> parse_fail_request(std::string_view text)
{
    std::vector<DriverSettings::FailRequest> list;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        auto code = parse_number(item.substr(0, colon));
        auto status = parse_number(item.substr(colon + 1));
        // The ranges are checked before the casts below, which would otherwise cut larger numbers
        // down to different codes or statuses.
        if (!code || *code < 0 || *code > 0xFFFF || !status || *status < INT32_MIN || *status > INT32_MAX)
            return std::nullopt;
        list.push_back({static_cast<uint32_t>(*code), static_cast<int32_t>(*status)});
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return list;
}

std::optional<NodeConfig> make_node_config(const std::string &dir, Settings settings, std::string *error)
{
    // Gives each refusal the same path prefix, and allows a null error pointer for callers that
    // need no message.
    auto fail = [&](const std::string &why) -> std::optional<NodeConfig> {
        if (error)
            *error = dir + "/" + board_conf_name + ": " + why;
        return std::nullopt;
    };
    NodeConfig config;
    config.dir = dir;
    config.family = settings.get_or("family", "");
    if (!is_family(config.family))
        return fail("family '" + config.family + "' is not a device family");
    auto number = parse_number(settings.get_or("number", ""));
    if (!number || *number < 0 || *number > 9999)
        return fail("number is missing or out of range");
    config.number = static_cast<int>(*number);
    config.kind = settings.get_or("kind", "minimal");

    DriverSettings &d = config.driver;
    // Each fallback is the member's initial value, so a key left out keeps the default from
    // DriverSettings.
    d.serial = settings.u32_or("serial", d.serial);
    d.cardtype = settings.u32_or("cardtype", d.cardtype);
    d.driverversion = settings.u32_or("driverversion", d.driverversion);
    d.trace = settings.u32_or("trace", d.trace);
    d.busy = settings.number_or("busy", 0) != 0;
    d.busy_errno = static_cast<int>(settings.number_or("busy.errno", EBUSY));
    // open_node hands this value to the program as the errno of the failed open, where 0 would
    // mean no error.
    if (d.busy_errno <= 0)
        return fail("busy.errno must be a positive errno value");
    // A missing key and the word "pending" both leave open_pending in place. As that constant is
    // -1, a numeric status of -1 means the same.
    if (auto status = settings.get("openstatus"); status && *status != "pending")
        d.openstatus = static_cast<int32_t>(settings.number_or("openstatus", open_pending));
    d.sleeping = settings.u32_or("sleeping", 0);
    d.sleeping_code = settings.u32_or("sleeping.code", 0);
    d.pending_code = settings.u32_or("pending", 0);
    // The default of -1 keeps such requests pending until they are cancelled; a value from 0 up is
    // a delay in milliseconds.
    d.pending_ms = settings.number_or("pending.ms", -1);
    if (d.pending_code == OXLINK_REQ_OPEN || d.pending_code == OXLINK_REQ_CANCEL ||
        d.pending_code == OXLINK_REQ_STATUS || d.pending_code == OXLINK_REQ_FETCH)
        return fail("pending cannot name the open, cancel or completion requests");
    if (auto text = settings.get("fail_request")) {
        auto list = parse_fail_request(*text);
        if (!list)
            return fail("fail_request: '" + std::string(*text) +
                        "' is not a list CODE:STATUS[,CODE:STATUS...]");
        d.fail_request = std::move(*list);
    }
    // One forbidden code anywhere in the list refuses the whole configuration, even if the other
    // entries are valid.
    for (const DriverSettings::FailRequest &f : d.fail_request)
        if (f.code == OXLINK_REQ_OPEN || f.code == OXLINK_REQ_CANCEL || f.code == OXLINK_REQ_STATUS ||
            f.code == OXLINK_REQ_FETCH)
            return fail("fail_request cannot name the open, cancel or completion requests");
    if (std::string why = video::check_settings(settings); !why.empty())
        return fail(why);
    d.streambuffers = settings.u32_or("streambuffers", d.streambuffers);
    d.streambuffer_size = settings.u32_or("streambuffer.size", d.streambuffer_size);
    d.statusmap_size = settings.u32_or("statusmap.size", d.statusmap_size);
    d.vdcp_size = settings.u32_or("vdcp.size", d.vdcp_size);
    d.videomap_size = settings.u32_or("videomap.size", d.videomap_size);
    if (d.streambuffers > 64)
        return fail("streambuffers above 64");
    // The limits are the window sizes of decode_map_offset: 64 MiB for types 7 to 10, 512 MiB for
    // type 2, 1 MiB for types 3 to 6 and 256 MiB for types 0 and 1. A larger area would have bytes
    // that no offset of its type reaches. For example, vdcp.size may be 0x100000 but not 0x101000.
    if (!valid_area_size(d.streambuffer_size, 0x4000000) || !valid_area_size(d.statusmap_size, 0x20000000) ||
        !valid_area_size(d.vdcp_size, 0x100000) || !valid_area_size(d.videomap_size, 0x10000000))
        return fail("a mapping size is not a whole number of pages inside its window");
    // Moved last, because all the lookups and checks above still read from settings.
    config.settings = std::move(settings);
    return config;
}

std::optional<NodeConfig> read_node_config(const std::string &dir, std::string *error)
{
    std::ifstream in(dir + "/" + board_conf_name);
    // A directory without a board.conf ends here too; find_node passes over it unless its name is
    // that of the wanted device.
    if (!in) {
        if (error)
            *error = dir + "/" + board_conf_name + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The parser's reason is collected separately so that the path can be put in front;
    // make_node_config adds the path itself and gets error directly.
    std::string why;
    auto settings = Settings::parse(text.str(), &why);
    if (!settings) {
        if (error)
            *error = dir + "/" + board_conf_name + ": " + why;
        return std::nullopt;
    }
    return make_node_config(dir, std::move(*settings), error);
}

} // namespace zorsim
