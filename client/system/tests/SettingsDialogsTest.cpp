// The settings dialogs against the real server: the options dialog's load
// and its save sequence, the base-information rules, the bill format and
// the bill-number settings.
#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "testing/ClientUiFixture.h"
#include "testing/GridTyping.h"
#include "SystemOpeners.h"
#include "uBaseConfigSet.h"
#include "uBilVchConfig.h"
#include "uBillNuberSet.h"
#include "uBillNumberFormat.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSysComn.h"
#include "uSystemSet.h"
#include <algorithm>

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <QImage>

using namespace karst::system;
using namespace karst::uitest;
using SystemTest = karst::testing::ClientUiTest;

namespace {

// The switches as the options dialog lists them: page by page in the
// table's order.
std::vector<std::string> SwitchStatements(const std::function<Variant(const std::string&)>& scalar, int page)
{
    // Builds the expected statements from the table itself, so the test does not depend on which
    // switches the demo set has on.
    std::vector<std::string> out;
    // Hidden switches are not counted: the dialog does not list them, and a save sends no
    // statement for them.
    const int n = scalar("select count(*) from d_SystemCon where PageId=" + std::to_string(page) +
                         " and visible=1")
                      .toInt();
    for (int i = 0; i < n; ++i) {
        // The scalar query gives one value, so row i is fetched alone. The order by ConId is
        // needed both to make the offset mean the same row in the two queries and to match the
        // dialog's order.
        const std::string where = " from d_SystemCon where PageId=" + std::to_string(page) +
                                  " and visible=1 order by ConId limit 1 offset " + std::to_string(i);
        // The blanks belong to the compared text: switch 103 when on gives "  Update d_SystemCon
        // SET Stats=1  where ConId=103", with two blanks in front and two before "where".
        out.push_back(std::string("  Update d_SystemCon SET Stats=") + (scalar("select Stats" + where).toBool() ? "1" : "0") +
                      "  where ConId=" + scalar("select ConId" + where).toString());
    }
    return out;
}

} // namespace

TEST_F(SystemTest, OptionsDialogLoadsAndSavesInItsExactSequence)
{
    // The flag is shared by the whole session and decides whether the level grid and the cost
    // method can be edited, so the test sets it before the dialog loads.
    BooksOpened = false;
    TfrmSystemSet d(nullptr);
    ASSERT_EQ(std::string(d.edtCompanyName->Name), "edtCompanyName");
    ASSERT_EQ(std::string(d.cbCostMode->Name), "cbCostMode");
    d.LoadData();
    EXPECT_EQ(std::string(d.edtCompanyName->Text), "云杉电脑");
    EXPECT_EQ(d.cbCostMode->ItemIndex, 4);   // the demo costs each goods by its own method
    EXPECT_EQ(d.rgCountType->ItemIndex, 0);
    // The field shows the account by name and keeps its id in Typeid; the id is what a save sends.
    EXPECT_EQ(std::string(d.edtDefaultAccount->Typeid), "0000100003");
    EXPECT_EQ(d.sgLevels->Cells(4, 1).str(), "4");
    // The lengths are padded with blanks on the left, so the text has to be compared with its
    // blank. Columns 1 to 3 hold the limits, and level n stands in column n + 3, so column 4 is
    // the first level.
    EXPECT_EQ(d.sgLevels->Cells(2, 1).str(), " 25");
    EXPECT_TRUE(d.sgLevels->Enabled);
    EXPECT_TRUE(d.cbCostMode->Enabled);

    d.edtCompanyName->Text = "  O'Brien 电脑 ";
    // The quote has to be doubled in the statement, so that the whole text stays one literal and
    // is stored as an address instead of ending the value early.
    d.edtAddress->Text = "a'; delete from d_SystemData --";
    // Collecting and building the statements runs nothing on the server, so the sequence can be
    // compared before SaveAll sends it.
    const auto s = SystemSetStatements(d.CollectSave());
    std::vector<std::string> golden = {
        " EXEC d_Set_Systemdata @szName='companyname', @szValue='O''Brien 电脑'",
        " EXEC d_Set_Systemdata @szName='companyfullname', @szValue='云杉电脑销售有限公司'",
        " EXEC d_Set_Systemdata @szName='address', @szValue='a''; delete from d_SystemData --'",
        " EXEC d_Set_Systemdata @szName='Phone', @szValue='0571-88880000'",
        " EXEC d_Set_Systemdata @szName='taxno', @szValue='913301000000000000'",
    };
    // These options were not touched, so their expected values are read from the system data. The
    // order of the names is the order of the save.
    for (const char* name : {"Account", "FaxNo", "costmode", "BackDays", "BarCodDel", "NumDigit", "PriceDigit",
                             "AmountDigit", "DefaultAccount", "DefaultTax", "PayGetKind"}) {
        std::string v;
        GetSystemData(name, v);
        golden.push_back(" EXEC d_Set_Systemdata @szName='" + std::string(name) + "', @szValue='" + Trim(v) + "'");
    }
    // The radio group counts from 0 and the stored kind from 1: ItemIndex 0 is sent as '1'.
    golden.push_back(" EXEC d_Set_Systemdata @szName='counttype', @szValue='1'");
    golden.push_back(" EXEC d_Set_Systemdata @szName='BuyPriceRate', @szValue='10'");
    // SwitchStatements is a free function and cannot reach the fixture's Scalar, so it is handed
    // over in a lambda.
    auto scalar = [this](const std::string& sql) { return Scalar(sql); };
    // Pages count from 1 here, as PageId does, while the dialog's SwitchGrids count from 0.
    for (int page = 1; page <= 4; ++page)
        for (auto& st : SwitchStatements(scalar, page))
            golden.push_back(st);
    // Comes after the last switch, so that it works on the complete new set of switches.
    golden.push_back(" EXEC d_ExecSetSystemCon");
    // The nine level lengths are expected exactly as stored, without the Trim of the options
    // above.
    for (int i = 1; i <= 9; ++i) {
        std::string v;
        GetSystemData("Length" + std::to_string(i), v);
        golden.push_back(" EXEC d_Set_Systemdata @szName='Length" + std::to_string(i) + "', @szValue='" + v + "'");
    }
    golden.push_back(" EXEC d_Set_Systemdata @szName='AuToSum', @szValue='0'");
    // Comparing whole lists also catches a statement that is missing, added or out of order.
    EXPECT_EQ(s, golden);

    EXPECT_TRUE(d.SaveAll());
    // The doubled quote exists only in the statement; the table holds the name with one quote and
    // without the outer blanks.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='companyname'").toString(), "O'Brien 电脑");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='address'").toString(),
              "a'; delete from d_SystemData --");
    // The address text ran as no statement of its own: the rows of the table are still there.
    EXPECT_EQ(Scalar("select count(*) from d_SystemData").toInt() > 40, true);
}

TEST_F(SystemTest, OptionsDialogSwitchesLevelsAndStartedBooks)
{
    BooksOpened = false;
    TfrmSystemSet d(nullptr);
    d.LoadData();
    // switch 103 is on page 4
    TStringKarstGrid* g = d.SwitchGrids[3];
    // Row 0 is the header, so 0 can mean that the switch was not found. The grid index 3 above is
    // page 4, whereas ToggleSwitch takes the page number itself.
    int row = 0;
    for (int r = 1; r < g->RowCount; ++r)
        if (g->Cells(TfrmSystemSet::ColConId, r).str() == "103")
            row = r;
    ASSERT_GT(row, 0);
    // The switch has to be on at the start, because the warning belongs to switching it off.
    ASSERT_EQ(g->Cells(TfrmSystemSet::ColStats, row).str(), TfrmSystemSet::Tick);
    ExpectMsg("允许修改进销存生成的凭证可能会造成进销存数据和财务数据不一致!");
    d.ToggleSwitch(4, row);
    EXPECT_EQ(g->Cells(TfrmSystemSet::ColStats, row).str(), "");
    d.ToggleSwitch(4, row);   // ticking again: no warning
    EXPECT_EQ(g->Cells(TfrmSystemSet::ColStats, row).str(), TfrmSystemSet::Tick);

    // Column 6 is the third level. Writing the cell from code starts no check, so LevelEdited is
    // called by hand.
    d.sgLevels->Cells(6, 1) = "7";
    ExpectMsg("任何一级最大级长不能超过5！");
    d.LevelEdited(6, 1);
    // A refused length falls back to 2, padded to three characters, and not to the length that
    // stood there before.
    EXPECT_EQ(d.sgLevels->Cells(6, 1).str(), "  2");
    d.sgLevels->Cells(7, 1) = "5";
    // 5 is the limit itself and stays as typed.
    d.LevelEdited(7, 1);
    EXPECT_EQ(d.sgLevels->Cells(7, 1).str(), "5");
    // The same typed into the grid: the limits and the first level take no
    // typing; a level above 5 is told and set back to 2.
    d.Show();
    // Typing needs a visible grid: the level page is the fifth, index 4, and pending events have
    // to run before the cells take keys.
    d.pcMain->ActivePageIndex = 4;
    karst::uitest::ProcessEvents();
    // Columns 1 to 3 are the limits and 4 is the first level. TypeIntoCell returns false where the
    // grid opens no editor, and the text must be unchanged as well.
    for (int c : {1, 2, 3, 4}) {
        const std::string before = d.sgLevels->Cells(c, 1).str();
        EXPECT_FALSE(karst::testing::TypeIntoCell(d.sgLevels, c, 1, "3")) << c;
        EXPECT_EQ(d.sgLevels->Cells(c, 1).str(), before) << c;
    }
    ExpectMsg("任何一级最大级长不能超过5！");
    // Typing itself succeeds and the check follows it, so the helper returns true although the 7
    // is replaced.
    ASSERT_TRUE(karst::testing::TypeIntoCell(d.sgLevels, 8, 1, "7"));
    EXPECT_EQ(d.sgLevels->Cells(8, 1).str(), "  2");
    ASSERT_TRUE(karst::testing::TypeIntoCell(d.sgLevels, 8, 1, "4"));
    EXPECT_EQ(d.sgLevels->Cells(8, 1).str(), "4");
    d.Hide();

    // the demo set has opening balances: the automatic balance is refused
    ExpectMsg("请把所有会计科目初始数据清空后才能进行自动计算！");
    // Setting Checked from code runs the same handler as a click; it tells the reason and takes
    // the tick back.
    d.chkAutoSum->Checked = true;
    EXPECT_FALSE(d.chkAutoSum->Checked);

    // a failing save writes nothing and tells the operator
    d.edtCompanyName->Text = "不会保存";
    d.SwitchGrids[0]->Cells(TfrmSystemSet::ColConId, 1) = "5";
    // The company name comes first in the save and the switches later, so the save breaks only
    // after the name was sent. The old name below proves that the statements are undone together.
    Exec("drop table d_SystemCon");
    ExpectMsg("保存失败");
    EXPECT_FALSE(d.SaveAll());
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='companyname'").toString(), "云杉电脑");
}

namespace {

// The rows from the first to the last with dark pixels (text) within a
// cell of a grabbed grid, above the cell's sunken edge.
int InkHeight(const QImage& shot, const TRect& r)
{
    // Measures from the first to the last row with ink, and blank rows between characters do not
    // end it. The grab and the cell must use the same pixel units. Ink in rows 10 to 24 gives 24 -
    // 10 + 1 = 15, and a cell without ink gives 0.
    int first = -1, last = -1;
    // The margins leave out the cell's border lines, which are dark as well and would count as
    // text.
    for (int y = r.Top + 1; y < r.Bottom - 3; ++y)
        for (int x = r.Left + 2; x < r.Right - 3; ++x)
            if (qGray(shot.pixel(x, y)) < 96) {
                // The first dark pixel settles a row, so the scan goes on with the next one.
                if (first < 0) first = y;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST_F(SystemTest, OptionsDialogWritesTheLevelHeadersOneCharacterALine)
{
    BooksOpened = false;
    TfrmSystemSet d(nullptr);
    d.LoadData();
    // The grid is drawn with its real column widths only on the page shown, so the dialog is
    // opened and its events are run before the picture is taken.
    d.Show();
    d.pcMain->ActivePageIndex = 4;
    karst::uitest::ProcessEvents();
    const QImage shot = d.sgLevels->grab().toImage();
    // Each header stands in its narrow column a character a line, so its
    // text reaches down a line for every character after the first:
    // 最大级数, 最大长度, 第一级 .. 第九级; 单级最大长度 fills the row.
    const int line = d.sgLevels->Canvas->TextHeight("第");
    // Pairs of column and expected lines. 单级最大长度 has six characters but is entered with 5, because
    // the row's height ends its text.
    const std::pair<int, int> columns[] = {{1, 4}, {2, 4}, {3, 5}, {4, 3}, {5, 3}, {12, 3}};
    // Four characters must reach beyond three line heights. The same text on one line would be
    // about one line high and fail, so the test notices a header that is no longer broken.
    for (const auto& [col, chars] : columns)
        EXPECT_GT(InkHeight(shot, d.sgLevels->CellRect(col, 0)), (chars - 1) * line) << col;
    d.Hide();
}

TEST_F(SystemTest, OptionsDialogDisablesLevelsOnceTheBooksAreStarted)
{
    BooksOpened = true;
    TfrmSystemSet d(nullptr);
    d.LoadData();
    // Started books fix the level lengths, the voucher kind, the automatic balance and the cost
    // method together.
    EXPECT_FALSE(d.sgLevels->Enabled);
    EXPECT_FALSE(d.rgCountType->Enabled);
    EXPECT_FALSE(d.chkAutoSum->Enabled);
    EXPECT_FALSE(d.cbCostMode->Enabled);
    // The flag outlives the test, so it is put back for the tests that follow.
    BooksOpened = false;
}

// The dialog was opened before another workstation started the books (its
// session still says they are not): the server keeps the options fixed with
// the books, and OK says so instead of closing as if they were saved. What
// the server took stays written.
TEST_F(SystemTest, OptionsTheServerRefusesAreToldAndNotReportedAsSaved)
{
    // The text what names the case in a failure, change edits one option, name is its system
    // value, and caption is what the refusal has to mention.
    struct Case {
        const char* what;
        std::function<void(TfrmSystemSet&)> change;
        const char* name;
        const char* caption;
    };
    // Column 5 of the level grid is the second level, hence Length2.
    const Case cases[] = {
        {"cost method", [](TfrmSystemSet& d) { d.cbCostMode->ItemIndex = 0; }, "costmode", "是否使用同一成本算法"},
        {"second level", [](TfrmSystemSet& d) { d.sgLevels->Cells(5, 1) = "3"; }, "Length2", "第二级"},
        {"voucher kind", [](TfrmSystemSet& d) { d.rgCountType->ItemIndex = 2; }, "counttype", "凭证类型"},
        {"amount places", [](TfrmSystemSet& d) { d.edtAmountDigit->Text = "5"; }, "AmountDigit", "金额保留小数位数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has left the books started in the table, so they are set back before the
        // dialog loads.
        Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
        BooksOpened = false;
        TfrmSystemSet d(nullptr);
        d.LoadData();
        const std::string before = Scalar(std::string("select SValue from d_SystemData where SName = '") + c.name + "'").toString();
        // Changed behind the dialog's back: BooksOpened is still false, so its fields stay open
        // and the refusal has to come from the server.
        Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
        c.change(d);
        // An option that started books do not fix, with a different text in each case, to see that
        // it is written beside the refused one.
        d.edtCompanyName->Text = std::string("改名") + c.name;
        ExpectMsg(c.caption);
        // False here does not mean that nothing was written. A refused option leaves the others
        // saved, unlike a failing statement, which undoes the whole save.
        EXPECT_FALSE(d.SaveAll());
        // The refused option keeps the value it had when the dialog loaded.
        EXPECT_EQ(Scalar(std::string("select SValue from d_SystemData where SName = '") + c.name + "'").toString(), before);
        EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'companyname'").toString(),
                  std::string("改名") + c.name);
    }
    // A voucher kind stored as nothing is the first kind: sent as "1" and
    // kept as it was, it is no refusal.
    Exec("update d_SystemData set SValue = '' where SName = 'counttype'");
    {
        // With the books started, a comparison of the sent "1" with the stored empty text could
        // look like a forbidden change.
        BooksOpened = true;
        TfrmSystemSet d(nullptr);
        d.LoadData();
        EXPECT_EQ(d.rgCountType->ItemIndex, 0);
        EXPECT_TRUE(d.SaveAll());
        BooksOpened = false;
    }
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");

    // Nothing refused: OK closes, every option comes back as given.
    TfrmSystemSet d(nullptr);
    d.LoadData();
    d.cbCostMode->ItemIndex = 1;
    d.sgLevels->Cells(5, 1) = "3";
    d.rgCountType->ItemIndex = 2;
    d.edtAmountDigit->Text = "1";
    EXPECT_TRUE(d.SaveAll());
    // A second dialog reads the values back from the server, so the edited fields of the first
    // cannot stand in for them.
    TfrmSystemSet again(nullptr);
    again.LoadData();
    EXPECT_EQ(again.cbCostMode->ItemIndex, 1);
    EXPECT_EQ(again.sgLevels->Cells(5, 1).str(), "3");
    EXPECT_EQ(again.rgCountType->ItemIndex, 2);
    EXPECT_EQ(std::string(again.edtAmountDigit->Text), "1");
}

TEST_F(SystemTest, BaseInformationRules)
{
    TfrmBaseConfigSet d(nullptr);
    d.LoadRules();
    // The later steps mean nothing without the loaded rows, so the test ends here if they are
    // absent.
    ASSERT_TRUE(d.RowsLoaded);
    // Kind 0 may not take rule 1, so its button is disabled; kind 6 may, and the button comes back
    // when the selection changes.
    d.SelectKind(0);
    EXPECT_FALSE(d.rgRule->Buttons(1)->isEnabled());
    d.SelectKind(6);
    EXPECT_TRUE(d.rgRule->Buttons(1)->isEnabled());
    d.rgRule->ItemIndex = 1;
    // Takes the chosen button into Rules for the selected kind, so the kind has to be selected and
    // the button set before this call.
    d.RuleClick();
    d.SelectKind(2);
    d.rgRule->ItemIndex = 2;
    d.RuleClick();
    ExpectMsg("保存成功!");
    // One save writes the rules of both kinds, so the choice for kind 6 has survived the change to
    // kind 2.
    EXPECT_TRUE(d.SaveRules());
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo=6").toInt(), 1);
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo=2").toInt(), 2);
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo=0").toInt(), 0);

    // a rule the accounts may not take fails the whole save
    d.Rules[0] = 1;
    // Both rules are set directly, past the disabled button. Kind 5 is changed in the same save as
    // the refused kind 0, so its unchanged 0 shows that no part of the save remains.
    d.Rules[5] = 2;
    ExpectMsg("保存失败!");
    EXPECT_FALSE(d.SaveRules());
    EXPECT_EQ(Scalar("select Kind from d_BasicConfig where sNo=5").toInt(), 0);
}

TEST_F(SystemTest, BillFormatGroupsFixedRowsMovesAndWidths)
{
    TfrmBilVchConfig d(nullptr);
    d.LoadBillTypes();
    EXPECT_EQ(d.BillTypes.front(), 1);
    // The columns have to be read before a bill type can be shown. ShowBillType takes the type's
    // number and not its place in the list.
    d.ReadColumns();
    d.ShowBillType(2);
    // header rows of group 3 hide together
    int custom1 = 0;
    // Row 0 is the header, so 0 stands for a column that was not found.
    for (int r = 1; r < d.sgTitle->RowCount; ++r)
        if (d.sgTitle->Cells(TfrmBilVchConfig::ColColumnName, r).str() == "CUSTOM1")
            custom1 = r;
    ASSERT_GT(custom1, 0);
    // The change goes to the table at once, without a save button, so the next query already sees
    // it.
    d.ToggleVisible(d.sgTitle, custom1);
    EXPECT_EQ(Scalar("select count(*) from d_BilColumn where Biltype=2 and groupno=3 and visible=0").toInt(), 2);
    // The other member of the group stands in the next row, and its tick disappears along with the
    // clicked one.
    EXPECT_EQ(d.sgTitle->Cells(TfrmBilVchConfig::ColVisible, custom1 + 1).str(), "");
    // a row that cannot be set does not react
    EXPECT_EQ(d.sgTitle->Cells(TfrmBilVchConfig::ColCanSet, 1).str(), "False");
    // The colour marks a row whose settings are fixed, and toggling such a row changes neither
    // grid nor table.
    EXPECT_EQ(d.sgTitle->GetColorRow(1), TfrmBilVchConfig::FixedRowColor);
    d.ToggleVisible(d.sgTitle, 1);
    EXPECT_EQ(Scalar("select visible from d_BilColumn where Biltype=2 and ColumnNo=1").toBool(), true);

    // MoveRow is given no grid, so the line page is brought to the front before rows are moved.
    d.pcGrids->ActivePage = d.tsDetail;
    // Looks the row up by column name on each call, because a move changes the row numbers. It
    // returns 0, the header, when the name is absent.
    auto rowOf = [&](const char* column) {
        for (int r = 1; r < d.sgDetail->RowCount; ++r)
            if (d.sgDetail->Cells(TfrmBilVchConfig::ColColumnName, r).str() == column)
                return r;
        return 0;
    };
    d.sgDetail->Row = rowOf("GFULLNAME");
    ExpectMsg("固定字段不能移动！");
    d.MoveRow(1);
    d.sgDetail->Row = rowOf("STANDARD");
    // Moves STANDARD one row down by exchanging places with its neighbour: column 12 gets order 5
    // and column 13 gets order 4.
    d.MoveRow(1);
    EXPECT_EQ(Scalar("select columnorder from d_BilColumn where Biltype=2 and ColumnNo=12").toInt(), 5);
    EXPECT_EQ(Scalar("select columnorder from d_BilColumn where Biltype=2 and ColumnNo=13").toInt(), 4);
    // The selection goes along with the moved row, so moving again would move the same column.
    EXPECT_EQ(d.sgDetail->Cells(TfrmBilVchConfig::ColColumnName, d.sgDetail->Row).str(), "STANDARD");

    // The click decides which column the width field belongs to, and the field's caption names it.
    d.DetailRowClicked(rowOf("PRICE"));
    EXPECT_EQ(std::string(d.edtWidth->Caption), "单价 列宽");
    // 19 and 251 lie just outside the allowed 20 to 250, and "abc" is no number; all three get the
    // same message and leave the stored 70.
    for (const char* bad : {"19", "251", "abc"}) {
        d.edtWidth->Text = bad;
        ExpectMsg("列宽不能小于20、大于250 ！");
        d.WidthExit();
    }
    EXPECT_EQ(Scalar("select ColWidth from d_BilColumn where Biltype=2 and ColumnNo=23").toInt(), 70);
    d.DetailRowClicked(rowOf("PRICE"));
    // The lower limit itself is allowed.
    d.edtWidth->Text = "20";
    d.WidthExit();
    EXPECT_EQ(Scalar("select ColWidth from d_BilColumn where Biltype=2 and ColumnNo=23").toInt(), 20);
    // The width has to arrive as a number: the text '20' would pass the comparison above and still
    // be the wrong type.
    EXPECT_EQ(Scalar("select typeof(ColWidth) from d_BilColumn where Biltype=2 and ColumnNo=23").toString(),
              "integer");

    // a caption with a quote is stored as typed
    d.sgDetail->Row = rowOf("MEMO");
    // The answer is armed before RenameCurrent, because that call does not return until the input
    // box is closed.
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        f.Find<TSEdit>("edtInput")->Text = "备注'甲'";
        Click(f.Find<TSBitbtn>("btnOk"));
    });
    d.RenameCurrent();
    EXPECT_EQ(Scalar("select fieldname from d_BilColumn where Biltype=2 and ColumnNo=38").toString(), "备注'甲'");
    // An empty name is refused with a message, so the column keeps the caption it has.
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        f.Find<TSEdit>("edtInput")->Text = "";
        Click(f.Find<TSBitbtn>("btnOk"));
    });
    ExpectMsg("单据字段名称不能为空，请重新修改单据字段名称!");
    d.RenameCurrent();
}

// A width is typed for the line column clicked in the bill type shown. The
// clerk sets 单价 of 进货单, then looks at 同价调拨单 and types a width
// again without clicking a column: nothing of 同价调拨单 changes until she
// clicks the column she means.
TEST_F(SystemTest, BillFormatWidthGoesOnlyToAColumnClickedInTheBillTypeShown)
{
    TfrmBilVchConfig d(nullptr);
    d.LoadBillTypes();
    // ChooseBillType takes a place in the list and not the type's number; -1 means that the type
    // is not listed.
    auto indexOf = [&](int type) {
        const auto it = std::find(d.BillTypes.begin(), d.BillTypes.end(), type);
        return it == d.BillTypes.end() ? -1 : int(it - d.BillTypes.begin());
    };
    auto rowOf = [&](const char* column) {
        for (int r = 1; r < d.sgDetail->RowCount; ++r)
            if (d.sgDetail->Cells(TfrmBilVchConfig::ColColumnName, r).str() == column)
                return r;
        return 0;
    };
    // The second sum weighs each width by its column number, so widths that change places are
    // noticed too. Widths 70 and 80 in columns 1 and 2 give 150 and 230; exchanged they give 150
    // again, but 220.
    auto widths = [&](int type) {
        const std::string where = " from d_BilColumn where Biltype = " + std::to_string(type);
        return std::make_pair(Scalar("select sum(ColWidth)" + where).toInt(),
                              Scalar("select sum(ColWidth * ColumnNo)" + where).toInt());
    };
    d.pcGrids->ActivePage = d.tsDetail;
    d.ChooseBillType(indexOf(2));
    d.DetailRowClicked(rowOf("PRICE"));
    d.edtWidth->Text = "100";
    d.WidthExit();
    EXPECT_EQ(Scalar("select ColWidth from d_BilColumn where Biltype=2 and ColumnNo=23").toInt(), 100);

    // Taken before the change of type, as the state that must still hold after a width is typed
    // with no column clicked.
    const auto transfer = widths(21);
    d.ChooseBillType(indexOf(21));
    d.edtWidth->Text = "90";
    // PRICE was clicked in type 2, and that choice ends with the change of type, so the 90 has no
    // column to go to.
    d.WidthExit();
    EXPECT_EQ(widths(21), transfer);
    d.DetailRowClicked(rowOf("PRICE"));
    // The same column name has its own caption in each bill type: 成本单价 here, 单价 in 进货单.
    EXPECT_EQ(std::string(d.edtWidth->Caption), "成本单价 列宽");
    d.edtWidth->Text = "90";
    d.WidthExit();
    EXPECT_EQ(Scalar("select ColWidth from d_BilColumn where Biltype=21 and columnname='PRICE'").toInt(), 90);
    // Exactly one column has the new width, so the value went to no other column of the type.
    EXPECT_EQ(Scalar("select count(*) from d_BilColumn where Biltype=21 and ColWidth=90").toInt(), 1);
}

TEST_F(SystemTest, BillNumberSettingsSampleSaveAndReset)
{
    TfrmBillNuberSet d(nullptr);
    d.LoadRules();
    d.LoadBillType(2);
    EXPECT_EQ(d.Title, "单据编号格式设置-[进货单]");
    // Index 1 is style two: prefix, year and counter, as the sample shows.
    EXPECT_EQ(d.rgStyle->ItemIndex, 1);
    EXPECT_EQ(std::string(d.lblSample->Caption), "JH-2026-00001");
    EXPECT_EQ(std::string(d.chkSwitch[0]->Caption), "录入单据时,自动生成单据编号");
    EXPECT_TRUE(d.chkSwitch[0]->Checked);

    // an unbalanced counter is refused and nothing is written
    d.rgRule1->ItemIndex = 1;
    // The fifth box holds the counter in this style, and without its "]" the pattern is
    // unbalanced.
    d.Boxes[4]->Text = "[00000";
    ExpectMsg("没有对应的");
    EXPECT_FALSE(d.Save(false));
    // The rule chosen above is still unsaved: the brackets are checked before anything is written.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='Brule1'").toString(), "0");

    // Choosing a style fills the boxes anew, which also replaces the broken counter. Index 3 is
    // style four, with the date in one piece.
    d.ChooseStyle(3);
    EXPECT_EQ(std::string(d.lblSample->Caption), "JH-20260305-00001");
    // The third box belongs to switch 90, as the query below shows.
    d.chkSwitch[2]->Checked = true;
    EXPECT_TRUE(d.Save(false));
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='Brule1'").toString(), "1");
    EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId=90").toBool(), true);
    // Seven tokens are used and three are empty, hence the three breaks at the end.
    EXPECT_EQ(Scalar("select FormatStr from d_Biltype where Biltype=2").toString(),
              "\"单据前缀\"\r-\ryyyy\rmm\rdd\r-\r[00000]\r\r\r");
    // Save(false) writes the bill type shown and leaves the patterns of the others.
    EXPECT_EQ(Scalar("select count(*) from d_Biltype where FormatStr like '%mm%'").toInt(), 1);

    // 选单 saves the current type only, then loads the chosen one
    const auto picker = TfrmBillNuberSet::ChooseBillType;
    // The picker is a static member shared by all dialogs, so the test keeps the real one and puts
    // it back at the end.
    TfrmBillNuberSet::ChooseBillType = [](int& t) {
        t = 12;
        return true;
    };
    // The tick is set on purpose: changing the bill type must not spread the pattern in spite of
    // it.
    d.chkApplyAll->Checked = true;
    d.ChooseStyle(4);
    ExpectMsg("保存当前单据的编号样式吗？");
    d.SelectClick();
    EXPECT_EQ(d.BillType, 12);
    EXPECT_EQ(d.rgStyle->ItemIndex, 1);
    // Only type 2, which was shown when the question came, has the computer name; the dialog has
    // gone on to type 12 with its own style.
    EXPECT_EQ(Scalar("select count(*) from d_Biltype where FormatStr like '%机器名%'").toInt(), 1);
    // the save button with 将此规则应用到所有单据 writes every bill type
    d.Boxes[0]->Text = "\"操作员\"";
    EXPECT_TRUE(d.Save(true));
    EXPECT_EQ(Scalar("select count(*) from d_Biltype where FormatStr not like '%操作员%'").toInt(), 0);

    // counter reset: cancelled changes nothing, confirmed clears all counters
    DmExecuteSQL("update d_Biltype set SNMax = 7");
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_ESCAPE); });
    // Setting the tick starts the question at once. After Escape the counters keep their 7 and the
    // box unticks itself.
    d.chkReset->Checked = true;
    EXPECT_EQ(Scalar("select max(SNMax) from d_Biltype").toInt(), 7);
    EXPECT_FALSE(d.chkReset->Checked);
    ExpectMsg("将全部单据的编号计数器设置为'0',确定要继续吗？");
    d.chkReset->Checked = true;
    EXPECT_EQ(Scalar("select max(SNMax) from d_Biltype").toInt(), 0);
    // The reset also clears the system value of the same name, not only the counters of the bill
    // types.
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName='SNMax'").toString(), "0");
    TfrmBillNuberSet::ChooseBillType = picker;
}

// The numbering switches saved in the dialog take effect at once: the bill
// windows read the session's switches, which the save brings up to date.
TEST_F(SystemTest, BillNumberSwitchesSavedTakeEffectInTheSession)
{
    LoadSystemSwitches();
    // Kept because the array belongs to the whole session and the dialog's save changes it.
    const bool before[3] = {SystemSwitch(13), SystemSwitch(48), SystemSwitch(90)};
    // Both directions are tried, so at least one pass has to change each switch, whatever the demo
    // set holds.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        TfrmBillNuberSet d(nullptr);
        d.LoadRules();
        d.LoadBillType(2);
        for (auto* c : d.chkSwitch)
            c->Checked = on;
        ASSERT_TRUE(d.Save(false));
        int i = 0;
        // The same order as the dialog's three boxes; i walks through the kept values beside it.
        for (int n : {13, 48, 90}) {
            EXPECT_EQ(Scalar("select Stats from d_SystemCon where ConId = " + std::to_string(n)).toBool(), on) << n;
            EXPECT_EQ(SystemSwitch(n), on) << n;
            SystemSwitches[n] = before[i++];
        }
    }
}

// The sample the dialog shows for a pattern is the number the next bill of
// the type gets once the counters are reset: with every kind of token, and
// with brackets the pattern quotes as text, which are not the counter.
TEST_F(SystemTest, TheSampleIsTheNumberABillThenGets)
{
    const std::string year = FormatDateTime("yyyy", LoginDate), md = FormatDateTime("mmdd", LoginDate);
    // The computer's name differs from one machine to the next, so it is asked for instead of
    // being written into the expected number.
    std::string computer;
    GetComputerNameText(computer);
    struct Case {
        std::vector<const char*> tokens;
        std::string number;   // worked out by hand
    };
    // A quoted bracket is printed without its quotes: "JH[" and "]" enclose the year, and only
    // [0000] becomes the counter. The last pattern has no counter, so its number ends with the
    // year.
    const std::vector<Case> cases = {
        {{"\"单据前缀\"", "-", "yyyy", "mm", "dd", "-", "[00000]"}, "JH-" + year + md + "-00001"},
        {{"\"机器名\"", "\"单据前缀\"", "-", "yy", "-", "[00]"}, computer + "JH-" + year.substr(2) + "-01"},
        {{"\"操作员\"", "[000]"}, std::string(OperatorName) + "001"},
        {{"\"]\"", "-", "[000]"}, "]-001"},
        {{"\"单据前缀\"", "\"[\"", "yyyy", "\"]\"", "[0000]"}, "JH[" + year + "]0001"},
        {{"\"单据前缀\"", "yyyy"}, "JH" + year},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        TfrmBillNuberSet d(nullptr);
        d.LoadRules();
        d.LoadBillType(2);
        // The boxes past the pattern are emptied, since tokens of the loaded style would otherwise
        // remain behind it.
        for (int i = 0; i < BillNumberTokenCount; ++i)
            d.Boxes[static_cast<std::size_t>(i)]->Text = i < static_cast<int>(c.tokens.size()) ? c.tokens[static_cast<std::size_t>(i)] : "";
        d.ShowSample();
        const std::string sample = d.lblSample->Caption;
        EXPECT_EQ(sample, c.number);
        // The bill's number is made from the stored pattern, so the boxes have to be saved before
        // the comparison.
        ASSERT_TRUE(d.Save(false));
        ExpectMsg("将全部单据的编号计数器设置为'0',确定要继续吗？");
        // The sample shows the counter as 1, which the next bill gets only after the counters are
        // set to 0.
        d.chkReset->Checked = true;
        // Filled from the table and not from the dialog, so the sample is compared with what was
        // really stored.
        TBills bills;
        bills.BilType = 2;
        bills.numberhead = Scalar("select NumberHead from d_Biltype where Biltype = 2").toString();
        bills.FormatStr = Scalar("select FormatStr from d_Biltype where Biltype = 2").toString();
        std::string number;
        FormatBillNumber(bills, number, LoginDate);
        EXPECT_EQ(number, sample);
    }
}

TEST(SystemOpeners, EveryWindowIsInTheOpenerTable)
{
    // Needs neither login nor server, because registering only stores the functions and opens no
    // window.
    RegisterSystemOpeners();
    for (const char* name : {"OpenShortMessages", "OpenGetPostMsg", "OpenSystemSet", "OpenBaseConfigSet",
                             "OpenBilVchConfig", "OpenBillNuberSet"})
        EXPECT_TRUE(TOpenerTable::Instance().Built(name)) << name;
}

TEST_F(SystemTest, PickersOfTheDefaultAccountAndTheBillType)
{
    std::vector<int> kinds;
    // Stands in for the real picker under its name. It holds a reference to the local kinds, so it
    // has to be unregistered before the test ends.
    TOpenerTable::Instance().Register(SelectBaseOpenerName, [&kinds](const TOpenerArgs& a) {
        // The request travels as an untyped pointer in Params, and the chosen rows go back through
        // its Result.
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        kinds.push_back(request->PickKind);
        TCRecord r;
        if (request->PickKind == 0) {
            // The default account may only be chosen among the accounts of this filter, so the
            // dialog has to ask for it.
            EXPECT_EQ(request->AccountFilter, stBankroll);
            r.ID = "0000100004";
            r.FullName = "银行存款";
        } else {
            r.ID = "13";
            r.FullName = "销售退货单";
        }
        request->Result.push_back(r);
        return true;
    });
    TfrmSystemSet d(nullptr);
    d.LoadData();
    bool done = false;
    // Calls the field's handler as its button would; done comes back true when a row was taken.
    d.edtDefaultAccount->OnSelectBasic(d.edtDefaultAccount, "BTNCLICK", done);
    EXPECT_TRUE(done);
    EXPECT_EQ(std::string(d.edtDefaultAccount->Text), "银行存款");
    // The save sends the account's id and not the name shown. Index 13 is its place in the save
    // order, counted from companyname at 0.
    EXPECT_EQ(d.CollectSave().Values[13], (std::pair<std::string, std::string>("DefaultAccount", "0000100004")));

    TfrmBillNuberSet b(nullptr);
    b.LoadRules();
    b.LoadBillType(2);
    Modal.ExpectForm("TfrmMessageBox", [](TForm& f) { PressKey(&f, VK_ESCAPE); });   // do not save
    // Refusing to save does not stop the change of type: the picker still opens, and its id "13"
    // becomes the bill type.
    b.SelectClick();
    EXPECT_EQ(b.BillType, 13);
    EXPECT_EQ(b.Title, "单据编号格式设置-[销售退货单]");
    // One request from each dialog, in the order of the calls: 0 for the account and 9 for the
    // bill type.
    EXPECT_EQ(kinds, (std::vector<int>{0, 9}));
    TOpenerTable::Instance().Unregister(SelectBaseOpenerName);
}
