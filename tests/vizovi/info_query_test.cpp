// Queries against the simulated driver.
#include "info_board.h"

namespace {

using zortest::InfoBoard;

class QueriedBoard : public InfoBoard {};

TEST_F(QueriedBoard, AnswersIdentityQueriesFromTheBoard)
{
    open({{"devtype", "28"},
          {"serial", "4711"},
          {"hwversion", "2.6.22.1"},
          {"driverversion", "0x07050000"},
          {"query.87", "45"}});
    const struct {
        int code;
        int answer;
    } cases[] = {
        {KU_QUERY_DEVTYPE, 28},
        {KU_QUERY_SERIALNUMBER, 4711},
        {KU_QUERY_HW_EPLDVERSION, 0x01020616},
        {KU_QUERY_DRIVERVERSION, 0x07050000},
        {87, 45},
    };
    for (const auto &c : cases) {
        // Reset each round to a value no case expects, so an answer left over from the previous
        // code cannot pass.
        int answer = -1;
        EXPECT_EQ(ku_query(ku, c.code, 0, &answer), KU_OK) << c.code;
        EXPECT_EQ(answer, c.answer) << c.code;
    }
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), std::size(cases));
}

TEST_F(QueriedBoard, AnswersTheLibraryVersionWithoutAskingTheDriver)
{
    // A driver that would leave every query pending.
    open({{"pending", "74"}});
    int answer = 0;
    EXPECT_EQ(ku_query(ku, KU_QUERY_LIBRARYVERSION, 0, &answer), KU_OK);
    EXPECT_EQ(answer, 0x07050000);
    EXPECT_EQ(stats().requests, 0u);
}

TEST_F(QueriedBoard, SupportQueryAnswersOneWhateverTheAskedCodeGives)
{
    open();
    // Code 999 fails when asked directly, as the next test shows, yet asking about it through 26
    // still succeeds with 1.
    for (int asked : {KU_QUERY_SERIALNUMBER, 999, KU_QUERY_LIBRARYVERSION, 26}) {
        int answer = 0;
        EXPECT_EQ(ku_query(ku, 26, asked, &answer), KU_OK) << asked;
        EXPECT_EQ(answer, 1) << asked;
    }
    // The asked codes were queried (26 asks code 0 in turn); 1 never is.
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 3u);
}

TEST_F(QueriedBoard, FailedQueryReportsTheDriverStatusAndItsResult)
{
    open();
    int answer = 1234;
    EXPECT_EQ(ku_query(ku, 999, 0, &answer), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(answer, 0); // the record's result, not the caller's old value
    // The generic form takes the result address before the code but reports the same status.
    EXPECT_EQ(ku_query_generic(ku, &answer, 999, 0), KU_ERROR_NOTSUPPORTED);
}

TEST_F(QueriedBoard, QueryWithoutResultAddressIsStillSent)
{
    open({{"serial", "5"}});
    // A null address only drops the answer; the driver's status still comes back, as KU_OK here
    // and as the failure for 999 below.
    EXPECT_EQ(ku_query(ku, KU_QUERY_SERIALNUMBER, 0, nullptr), KU_OK);
    EXPECT_EQ(ku_query(ku, 999, 0, nullptr), KU_ERROR_NOTSUPPORTED);
    EXPECT_EQ(stats().code(OXLINK_REQ_QUERY), 2u);
}

} // namespace
