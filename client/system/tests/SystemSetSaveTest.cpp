// The statements of the options dialog's save: the golden list, and the
// whole batch run against the server as one transaction.
#include "testing/ClientUiFixture.h"
#include "uSystemSetSave.h"

using namespace karst::system;
using SystemTest = karst::testing::ClientUiTest;

TEST(SystemSetSave, StatementsInTheDialogsOrder)
{
    // Needs no server, since only the text is compared. Values come first, then the switches page
    // by page, then d_ExecSetSystemCon, and the late values after it.
    TSystemSetSave save;
    save.Values = {{"companyname", "云杉"}, {"counttype", "1"}, {"BuyPriceRate", "10"}};
    // The empty middle page adds no statement. A switch that is on becomes Stats=1, one that is
    // off Stats=0.
    save.Pages = {{{5, true}, {10, false}}, {}, {{40, true}}};
    save.LateValues = {{"Length1", "4"}, {"AuToSum", "0"}};
    const std::vector<std::string> golden = {
        " EXEC d_Set_Systemdata @szName='companyname', @szValue='云杉'",
        " EXEC d_Set_Systemdata @szName='counttype', @szValue='1'",
        " EXEC d_Set_Systemdata @szName='BuyPriceRate', @szValue='10'",
        "  Update d_SystemCon SET Stats=1  where ConId=5",
        "  Update d_SystemCon SET Stats=0  where ConId=10",
        "  Update d_SystemCon SET Stats=1  where ConId=40",
        " EXEC d_ExecSetSystemCon",
        " EXEC d_Set_Systemdata @szName='Length1', @szValue='4'",
        " EXEC d_Set_Systemdata @szName='AuToSum', @szValue='0'",
    };
    EXPECT_EQ(SystemSetStatements(save), golden);
    // Each single quote is doubled inside the literal, also at its very end, where the last
    // doubled quote is followed by the closing one.
    EXPECT_EQ(SetSystemDataStatement("address", "O'Brien's 'x'"),
              " EXEC d_Set_Systemdata @szName='address', @szValue='O''Brien''s ''x'''");
}

TEST_F(SystemTest, SaveBatchStoresQuotesAsTheyAreAndFailsAsAWhole)
{
    TSystemSetSave save;
    // The quote, semicolon and comment dashes would end the literal early if the quote were not
    // doubled. NumDigit 3 is the starting value for the failing batch below.
    save.Values = {{"companyname", "O'Brien'; drop table d_SystemCon --"}, {"NumDigit", "3"}};
    save.Pages = {{{5, true}}};
    DmExecuteSQL(JoinStatements(SystemSetStatements(save)));
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='companyname'").toString(),
              "O'Brien'; drop table d_SystemCon --");
    EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId=5").toBool(), true);

    // A statement that fails in the middle leaves everything as it was.
    TSystemSetSave bad;
    bad.Values = {{"NumDigit", "5"}};
    bad.Pages = {{{5, false}}};
    std::vector<std::string> st = SystemSetStatements(bad);
    // Position 2 is behind the NumDigit value and the switch for ConId 5, so both valid statements
    // come before the one naming an unknown table.
    st.insert(st.begin() + 2, "  Update d_SystemConX SET Stats=1  where ConId=9");
    EXPECT_ANY_THROW(DmExecuteSQL(JoinStatements(st)));
    // Still 3 and not 5, and the switch below is still on: the statements ahead of the failure
    // were undone too.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='NumDigit'").toString(), "3");
    EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId=5").toBool(), true);
}
