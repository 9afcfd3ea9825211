// The board.conf of one simulated node: identity, driver-level settings and
// faults (read by the driver core), and the settings handed to its board.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings.h"

namespace zorsim {

inline constexpr int32_t open_pending = -1;

// What the driver core itself takes from board.conf; read at each open of
// the node, so a test can change it between opens.
struct DriverSettings {
    // Open reply.
    uint32_t serial = 0;
    uint32_t cardtype = 0;
    uint32_t driverversion = 0x00050000; // 5.0
    uint32_t trace = 0;
    // Faults.
    bool busy = false;                 // the node open fails with busy_errno
    int busy_errno = EBUSY;            // EACCES: a node its user may not open
    int32_t openstatus = open_pending; // answer of the open request
    uint32_t sleeping = 0;             // requests answered KU_ERROR_SLEEPING first
    uint32_t sleeping_code = 0;        // only requests of this code count (0: any)
    uint32_t pending_code = 0;         // requests of this code stay pending (0: none)
    int64_t pending_ms = -1;           // ... until cancelled, or complete after this many ms
    struct FailRequest {
        uint32_t code;
        int32_t status;
    };
    std::vector<FailRequest> fail_request; // requests of these codes answer these statuses
    // Mapping geometry.
    uint32_t streambuffers = 2;
    uint32_t streambuffer_size = 0x100000;
    uint32_t statusmap_size = 0x40000;
    uint32_t vdcp_size = 0x10000;
    uint32_t videomap_size = 0x100000;
};

// Size of map type 0 to 10 under these settings.
inline uint32_t area_size(const DriverSettings &settings, int type)
{
    if (type <= 1)
        return settings.videomap_size;
    if (type == 2)
        return settings.statusmap_size;
    if (type <= 6)
        return settings.vdcp_size;
    return settings.streambuffer_size;
}

struct NodeConfig {
    std::string dir; // the node's directory
    std::string family;
    int number = 0;
    std::string kind = "minimal";
    DriverSettings driver;
    Settings settings; // every key, for the board
};

inline constexpr const char *board_conf_name = "board.conf";

// Reads <dir>/board.conf.  On failure returns nothing and says why in *error.
std::optional<NodeConfig> read_node_config(const std::string &dir, std::string *error);

// Builds the configuration from settings already read (used by the reader).
std::optional<NodeConfig> make_node_config(const std::string &dir, Settings settings, std::string *error);

// "CODE:STATUS[,CODE:STATUS...]" (fail_request, and the video side's
// fail_option); nothing when the text is not such a list.
std::optional<std::vector<DriverSettings::FailRequest>> parse_fail_request(std::string_view text);

} // namespace zorsim
