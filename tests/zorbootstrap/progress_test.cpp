/*
 * Checks the console progress bar of bs_progress and bs_progress_next by capturing stdout and
 * recording the calls to the session's observer. The bar remembers its last block count and phase
 * name in the globals progress_blocks_old and progress_name_old, not in the session. The fixture
 * therefore resets both around each test. A report draws, and calls the observer, only when the
 * block count grows or the name changes; bs_progress_next completes a phase, ends the line and
 * clears that memory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/stream_capture.h"
#include "bootstrap.h"

using zor::test::StreamCapture;

namespace {

struct ObserverCall {
    bs_handle *pbs;
    size_t current;
    size_t maximum;
};

// Global because record() is a plain function without a context argument; the fixture empties it
// before each test.
std::vector<ObserverCall> observed;

int record(bs_handle *pbs, size_t current, size_t maximum)
{
    observed.push_back({pbs, current, maximum});
    return 7; // ignored
}

// One bar line as drawn over the previous one.
std::string bar(int blocks, int percent, const std::string &name)
{
    // blocks must lie between 0 and 50, as a negative count would become a huge size_t. percent
    // has no such limit and may exceed 100.
    return "\r  [" + std::string(static_cast<size_t>(blocks), '#') +
           std::string(static_cast<size_t>(50 - blocks), '.') + "] " + std::to_string(percent) + "% " + name;
}

class ProgressBar : public testing::Test {
protected:
    void SetUp() override
    {
        // Below any real block count, so even a first report of zero blocks counts as growth and
        // is drawn.
        progress_blocks_old = -1;
        progress_name_old = "";
        observed.clear();
        session = std::make_unique<bs_handle>();
        session->progress = record;
        out = std::make_unique<StreamCapture>(stdout);
    }

    void TearDown() override
    {
        out.reset();
        // progress_name_old keeps the caller's pointer, which may lead into an array local to the
        // test body, so it must not outlive the test.
        progress_blocks_old = -1;
        progress_name_old = "";
    }

    std::unique_ptr<bs_handle> session;
    std::unique_ptr<StreamCapture> out;
};

} // namespace

TEST_F(ProgressBar, HasFiftyCells) { EXPECT_EQ(progress_width, 50); }

TEST_F(ProgressBar, FirstReportAtZeroDrawsAnEmptyBar)
{
    bs_progress(session.get(), "erase", 0, 100);
    EXPECT_EQ(out->take(), "\r  [" + std::string(50, '.') + "] 0% erase");
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].pbs, session.get());
    EXPECT_EQ(observed[0].current, 0u);
    EXPECT_EQ(observed[0].maximum, 100u);
}

TEST_F(ProgressBar, RedrawsOnlyWhenTheBarGrows)
{
    // Blocks are rounded down: 3% and 2% are both one block, 5% and 4% both two. Only the reports
    // of 3 and 5 draw, hence two observer calls.
    bs_progress(session.get(), "program", 3, 100);
    EXPECT_EQ(out->take(), "\r  [#" + std::string(49, '.') + "] 3% program");
    bs_progress(session.get(), "program", 3, 100);
    bs_progress(session.get(), "program", 2, 100);
    bs_progress(session.get(), "program", 5, 100);
    EXPECT_EQ(out->take(), bar(2, 5, "program"));
    bs_progress(session.get(), "program", 4, 100);
    EXPECT_EQ(out->take(), "");
    EXPECT_EQ(observed.size(), 2u);
}

TEST_F(ProgressBar, ShowsThePercentageOfTheRedrawOnly)
{
    bs_progress(session.get(), "verify", 10, 100);
    // 11% is still five blocks, so the line goes on showing 10% until 13% brings the sixth.
    bs_progress(session.get(), "verify", 11, 100);
    EXPECT_EQ(out->take(), bar(5, 10, "verify"));
    bs_progress(session.get(), "verify", 13, 100);
    EXPECT_EQ(out->take(), bar(6, 13, "verify"));
}

TEST_F(ProgressBar, StartsANewPhaseAtOnceWhenTheNameChanges)
{
    bs_progress(session.get(), "erase", 80, 100);
    out->take();
    // Five blocks are fewer than the forty before, so only the changed name causes this redraw.
    bs_progress(session.get(), "program", 10, 100);
    EXPECT_EQ(out->take(), bar(5, 10, "program"));
}

TEST_F(ProgressBar, ComparesNamesByTextNotByPointer)
{
    char first[] = "erase";
    char second[] = "erase";
    bs_progress(session.get(), first, 40, 100);
    out->take();
    bs_progress(session.get(), second, 10, 100);
    EXPECT_EQ(out->take(), "");
    // Compares addresses: the newer pointer is remembered even though nothing was drawn.
    EXPECT_EQ(progress_name_old, second);
}

TEST_F(ProgressBar, DrawsAnEmptyMaximumOnceAtZeroPercent)
{
    // A maximum of zero counts as 0 blocks and 0%, so the second report shows no growth.
    bs_progress(session.get(), "erase", 5, 0);
    bs_progress(session.get(), "erase", 9, 0);
    EXPECT_EQ(out->take(), bar(0, 0, "erase"));
    EXPECT_EQ(observed.size(), 1u);
}

TEST_F(ProgressBar, FillsTheBarAndPrintsThePercentageBeyondTheMaximum)
{
    // 150% would be 75 blocks; the bar stops at 50 while the number does not.
    bs_progress(session.get(), "erase", 150, 100);
    EXPECT_EQ(out->take(), bar(50, 150, "erase"));
}

TEST_F(ProgressBar, ComputesWithSixtyFourBitsForLargeCounts)
{
    // Multiplying half of this by 50 or 100 needs far more than 32 bits.
    const size_t max = size_t{1} << 40;
    bs_progress(session.get(), "dump", max / 2, max);
    EXPECT_EQ(out->take(), bar(25, 50, "dump"));
}

TEST_F(ProgressBar, NextCompletesThePhaseAndEndsTheLine)
{
    bs_progress(session.get(), "erase", 30, 120);
    out->take();
    observed.clear();
    bs_progress_next(session.get(), "erase", 120);
    EXPECT_EQ(out->take(), bar(50, 100, "erase") + "\n");
    // One call comes from drawing the full bar and one from ending the phase. When the bar is
    // already full, only the second remains.
    ASSERT_EQ(observed.size(), 2u);
    for (const ObserverCall &c : observed) {
        EXPECT_EQ(c.current, 120u);
        EXPECT_EQ(c.maximum, 120u);
    }
    EXPECT_EQ(progress_blocks_old, -1);
    EXPECT_STREQ(progress_name_old, "");
}

TEST_F(ProgressBar, NextAfterAFullBarOnlyEndsTheLine)
{
    bs_progress(session.get(), "program", 100, 100);
    out->take();
    observed.clear();
    bs_progress_next(session.get(), "program", 100);
    EXPECT_EQ(out->take(), "\n");
    EXPECT_EQ(observed.size(), 1u);
}

TEST_F(ProgressBar, DrawsTwoPhasesOfTheSameNameIndependently)
{
    bs_progress(session.get(), "erase", 50, 100);
    bs_progress_next(session.get(), "erase", 100);
    out->take();
    bs_progress(session.get(), "erase", 0, 100);
    // Without the reset in bs_progress_next, zero blocks after fifty would not be drawn.
    EXPECT_EQ(out->take(), bar(0, 0, "erase"));
}

TEST_F(ProgressBar, WorksWithoutSessionOrObserver)
{
    bs_progress(nullptr, "erase", 50, 100);
    bs_progress_next(nullptr, "erase", 100);
    session->progress = nullptr;
    bs_progress(session.get(), "program", 10, 100);
    EXPECT_EQ(out->take(), bar(25, 50, "erase") + bar(50, 100, "erase") + "\n" + bar(5, 10, "program"));
    EXPECT_TRUE(observed.empty());
}
