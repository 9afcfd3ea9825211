// The board kind "belmar2": the virtual Belmar2 behind the simulated
// driver.  Register requests go to the chip models; queries and the
// version listing answer what the board found at its last power-up; the
// video requests go to its video side (sim/video), which counts frames on
// the board's clock.
//
// A board whose directory or settings cannot be used prints the reason
// once ("zorsim: ...") and answers every request KU_ERROR_DRIVER_HWCHECK
// until board.conf is fixed and the node opened again.
#pragma once

#include <memory>
#include <string>

#include "belmar2_board.h"
#include "boards/board.h"

namespace zorsim::belmar2 {

inline constexpr uint32_t device_type = 28;

class Belmar2Kind final : public zorsim::Board {
public:
    explicit Belmar2Kind(const zorsim::BoardContext &context);

    void reconfigure(const zorsim::Settings &settings) override;
    int csr_read(uint32_t offset, uint32_t &value) override;
    int csr_write(uint32_t offset, uint32_t value) override;
    int plx_read(uint32_t offset, uint32_t &value) override;
    int plx_write(uint32_t offset, uint32_t value) override;
    int debug_operation(oxlink_debug &record) override;
    int query(uint32_t code, uint32_t param, uint32_t &result) override;
    int versions(oxlink_versions &record) override;
    int request(uint32_t code, std::span<std::byte> record) override;

    // The board, or null when it could not be opened.
    Belmar2Board *board() { return board_.get(); }

protected:
    [[noreturn]] void lose_power() override;

private:
    void configure(const zorsim::Settings &settings);

    std::unique_ptr<Belmar2Board> board_;
    int64_t armed_power_loss_ = -1;
};

} // namespace zorsim::belmar2
