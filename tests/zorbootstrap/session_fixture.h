// A session without images for tests that open boards themselves; a board
// the test opened is closed again, whatever the test did.
#pragma once

#include <gtest/gtest.h>

#include "session_internal.h"

namespace zor::test {

class EmptySession : public testing::Test {
protected:
    void SetUp() override
    {
        bs_handle *pbs = nullptr;
        ASSERT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
        session.reset(pbs);
    }
    void TearDown() override
    {
        if (session && session->ku)
            bs_close(session.get());
    }

    bs_session session;
};

} // namespace zor::test
