// Fixtures of the library tests on simulated boards: a fresh board
// directory per test, and a board opened the way the updater opens it.
#ifndef TESTS_VIZOVI_SIM_BOARD_H
#define TESTS_VIZOVI_SIM_BOARD_H

#include <gtest/gtest.h>

#include <string>

#include "ku_internal.h"
#include "testing/sim_dir.h"

namespace vizovi_test {

inline constexpr int updater_program = 14;

// A board directory without boards; tests add the nodes they need.
class SimBoards : public testing::Test {
protected:
    zorsim::testing::SimDir sim_;
};

// Node 0 of "/dev/belmar%d", opened by "PCI,card:0".
class OpenedBelmar2 : public SimBoards {
protected:
    void SetUp() override
    {
        sim_.add_node("belmar", 0, settings());
        ASSERT_EQ(ku_openex(&ku_, "PCI,card:0", updater_program, 0, 0, 0), KU_OK);
        h_ = ku_internal(ku_);
        sim_.reset_stats("belmar", 0);
    }
    void TearDown() override
    {
        if (ku_ != nullptr) {
            EXPECT_EQ(ku_close(ku_), KU_OK);
        }
    }
    virtual zorsim::testing::KeyValues settings() const { return {{"csr.0x10", "0x1234"}}; }

    zorsim::NodeStats stats() const { return sim_.stats("belmar", 0); }

    ku_handle *ku_ = nullptr;
    ku_handle_state *h_ = nullptr;
};

inline oxlink_query query_record(uint32_t code)
{
    oxlink_query rec;
    ku_record_init(&rec);
    rec.query = code;
    return rec;
}

inline oxlink_debug debug_record(uint32_t op, uint32_t offset, uint32_t value = 0)
{
    oxlink_debug rec;
    ku_record_init(&rec);
    rec.debug = op;
    rec.offset = offset;
    rec.value = value;
    return rec;
}

} // namespace vizovi_test

#endif
