// A fresh simulated board "/dev/belmar0" opened through the library, for the
// tests of the version, query and debug services.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/sim_dir.h"
#include "vizovi.h"

namespace zortest {

class InfoBoard : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    // Makes the board with these board.conf settings and opens it.
    void open(const zorsim::testing::KeyValues &settings = {})
    {
        sim.add_node("belmar", 0, settings);
        reopen();
    }

    void reopen()
    {
        close();
        ASSERT_EQ(ku_openex(&ku, "PCI,card:0", 14, 0, 0, 0), KU_OK);
        sim.reset_stats("belmar", 0);
    }

    void close()
    {
        if (ku != nullptr)
            ku_close(ku);
        ku = nullptr;
    }

    zorsim::NodeStats stats() const { return sim.stats("belmar", 0); }

    zorsim::testing::SimDir sim;
    ku_handle *ku = nullptr;
};

// A handle head that is not a live handle: the tag of a closed one.
inline ku_handle closed_handle()
{
    ku_handle h{};
    h.magic = 0;
    return h;
}

} // namespace zortest
