// One simulated board with these settings, opened as the updater opens it,
// for the benchmarks; a board that does not open ends the run.
#pragma once

#include <cstdlib>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace zorbench {

class OpenBoard {
public:
    explicit OpenBoard(const zorsim::testing::KeyValues &settings)
    {
        sim_.add_node("belmar", 0, settings);
        if (ku_openex(&ku_, "PCI,card:0", 14, 0, 0, 0) != KU_OK)
            std::abort();
    }
    ~OpenBoard() { ku_close(ku_); }
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;
    ku_handle *ku() const { return ku_; }

private:
    zorsim::testing::SimDir sim_;
    ku_handle *ku_ = nullptr;
};

} // namespace zorbench
