#include "driver/node_config.h"

#include <fstream>
#include <sstream>

#include "driver/families.h"
#include "vizovi.h"

namespace zorsim {

namespace {

// Sizes of mapped areas must be whole pages and stay inside the window of
// their map type (stream buffers are 64 MiB apart, VDCP areas 1 MiB).
bool valid_area_size(uint32_t size, uint32_t window) {
    return size != 0 && size % 4096 == 0 && size <= window;
}

} // namespace

std::optional<NodeConfig> make_node_config(const std::string &dir, Settings settings, std::string *error) {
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
    d.serial = settings.u32_or("serial", d.serial);
    d.cardtype = settings.u32_or("cardtype", d.cardtype);
    d.driverversion = settings.u32_or("driverversion", d.driverversion);
    d.trace = settings.u32_or("trace", d.trace);
    d.busy = settings.number_or("busy", 0) != 0;
    d.busy_errno = static_cast<int>(settings.number_or("busy.errno", EBUSY));
    if (d.busy_errno <= 0)
        return fail("busy.errno must be a positive errno value");
    if (auto status = settings.get("openstatus"); status && *status != "pending")
        d.openstatus = static_cast<int32_t>(settings.number_or("openstatus", open_pending));
    d.sleeping = settings.u32_or("sleeping", 0);
    d.sleeping_code = settings.u32_or("sleeping.code", 0);
    d.pending_code = settings.u32_or("pending", 0);
    d.pending_ms = settings.number_or("pending.ms", -1);
    if (d.pending_code == OXLINK_REQ_OPEN || d.pending_code == OXLINK_REQ_CANCEL ||
        d.pending_code == OXLINK_REQ_STATUS || d.pending_code == OXLINK_REQ_FETCH)
        return fail("pending cannot name the open, cancel or completion requests");
    d.streambuffers = settings.u32_or("streambuffers", d.streambuffers);
    d.streambuffer_size = settings.u32_or("streambuffer.size", d.streambuffer_size);
    d.statusmap_size = settings.u32_or("statusmap.size", d.statusmap_size);
    d.vdcp_size = settings.u32_or("vdcp.size", d.vdcp_size);
    d.videomap_size = settings.u32_or("videomap.size", d.videomap_size);
    if (d.streambuffers > 64)
        return fail("streambuffers above 64");
    if (!valid_area_size(d.streambuffer_size, 0x4000000) || !valid_area_size(d.statusmap_size, 0x20000000) ||
        !valid_area_size(d.vdcp_size, 0x100000) || !valid_area_size(d.videomap_size, 0x10000000))
        return fail("a mapping size is not a whole number of pages inside its window");
    config.settings = std::move(settings);
    return config;
}

std::optional<NodeConfig> read_node_config(const std::string &dir, std::string *error) {
    std::ifstream in(dir + "/" + board_conf_name);
    if (!in) {
        if (error)
            *error = dir + "/" + board_conf_name + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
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
