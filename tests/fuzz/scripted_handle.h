// One open handle on a scripted board, made on first use and closed when
// the fuzzer ends, for the targets that feed driver replies from the input.
#pragma once

#include <cstdlib>
#include <memory>

#include "scripted_board.h"
#include "testing/sim_dir.h"
#include "vizovi.h"

namespace zorfuzz {

// A broken promise ends the run, so that libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct ScriptedHandle {
    zorsim::testing::SimDir sim;
    ScriptedBoard *board = nullptr;
    ku_handle *ku = nullptr;

    ScriptedHandle()
    {
        sim.add_node("belmar", 0, {{"serial", "1001"}});
        zorsim::BoardContext context{sim.node_dir("belmar", 0), "belmar", 0, {}};
        auto scripted = std::make_unique<ScriptedBoard>(context);
        board = scripted.get();
        sim.install_board("belmar", 0, std::move(scripted));
        check(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0) == KU_OK);
    }
    ~ScriptedHandle()
    {
        board->script(nullptr);
        ku_close(ku);
    }
};

inline ScriptedHandle &scripted_handle()
{
    static ScriptedHandle handle;
    return handle;
}

} // namespace zorfuzz
