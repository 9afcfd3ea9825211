// The board kind "ospreyx": a board of the older family (device types 22
// to 27) whose driver programs the board's three flashes itself, one
// whole image per JTAG request (78).  The version listing shows the
// driver's own module and one "flash" module per flash, whose version and
// comment are the version and description that the flash now holds: the
// driver wrote the flash itself, so it reports the new contents at once,
// without waiting for a power cycle (the configuration the board runs is
// not modelled).
//
// A board whose settings cannot be used prints the reason once
// ("zorsim: ...") and answers every request KU_ERROR_DRIVER_HWCHECK until
// board.conf is fixed and the node opened again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "boards/board.h"
#include "flash_store.h"
#include "settings.h"

namespace zorsim::ospreyx {

// The last JTAG request as the board received it, refused ones included.
struct JtagSeen {
    oxlink_jtag record{};
    std::string description; // the text read at its description address
    int status = KU_OK;
};

class OspreyxKind final : public zorsim::Board {
public:
    explicit OspreyxKind(const zorsim::BoardContext &context);

    void reconfigure(const zorsim::Settings &settings) override;
    int debug_operation(oxlink_debug &record) override;
    int query(uint32_t code, uint32_t param, uint32_t &result) override;
    int versions(oxlink_versions &record) override;
    int jtag(oxlink_jtag &record) override;

    // Nothing when the board's settings are unusable.
    const std::optional<Settings> &board_settings() const { return settings_; }
    const FlashStore &flashes() const { return flashes_; }
    const std::optional<JtagSeen> &last_jtag() const { return last_jtag_; }
    uint64_t jtag_requests() const { return jtag_requests_; }

private:
    void configure(const zorsim::Settings &conf);
    int program(oxlink_jtag &record, std::string &description);
    std::string flash_info_text() const;

    std::optional<Settings> settings_;
    FlashStore flashes_;
    std::optional<JtagSeen> last_jtag_;
    uint64_t jtag_requests_ = 0;
    bool jtag_since_open_ = false;
};

} // namespace zorsim::ospreyx
