/*
 * Drives the column dialog in two ways: directly on the form the fixture creates, and through the
 * modal dialogs that a grid or the filter and locate functions open. The direct tests declare
 * columns in a TColumns, copy them into the form's table, act on its rows, then read the cells or
 * rebuild the model from them. The modal tests queue a handler first and then make the call that
 * opens the dialog, because the handler must answer while that call is still running. The fixture
 * gives each test a new model, form and home directory.
 */
#include "colDo.h"

#include "ClientDataSet.h"
#include "DateTime.h"
#include "Forms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "UiTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using karst::uitest::UiTest;
using karst::uitest::Click;
using karst::uitest::SelectItem;
using karst::uitest::Focus;
using karst::uitest::PressKey;
using karst::uitest::TypeText;

namespace {

// M is the program's column model and Frm the dialog under test. M is a plain member declared
// before Frm, so it outlives the form even without the reset in TearDown.
struct ColDoTest : UiTest {
    TColumns M;
    std::unique_ptr<TcolDoFrm> Frm;
    fs::path Home;

    void SetUp() override
    {
        UiTest::SetUp();
        // The directory carries the name of the running test, so tests do not see one another's
        // files; clearing it first drops what an aborted run may have left.
        Home = fs::temp_directory_path() /
               ("coldo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Home);
        fs::create_directories(Home / "data");
        // The variable is set before the form is created. The last argument 1 replaces the value
        // that an earlier test in the same process has set.
        setenv("TILLANE_HOME", Home.c_str(), 1);
        M.DefaultWidth = 70;
        Frm = std::make_unique<TcolDoFrm>(nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the home directory and the base fixture still exist.
        Frm.reset();
        fs::remove_all(Home);
        UiTest::TearDown();
    }
    TStringKarstGrid* T() const { return Frm->Gridcol; }
    // Cells are addressed as column, then row, and row 0 holds the headings. Column 7 carries the
    // field name and has width -1, so it serves as a row's identity whatever its title says. The
    // tests also read column 0 for the order, 4 for the alignment, 5 for the fixed mark and 14 for
    // the shown mark.
    std::string Field(int row) const { return T()->GetCells(7, row); }
};

TEST_F(ColDoTest, TheTableListsTheProgramsColumnsByOrderAndTheRebuildKeepsTheirPlaces)
{
    const char* names[] = {"FIX", "Name", "H1", "H2", "H3", "Qty", "Amount", "Price", "Memo", "Date"};
    for (const char* n : names) M.AddColumn(n, n, colkind::Text, -1, 50, true);
    M.SetKind("Qty", colkind::Qty);
    M.SetKind("Amount", colkind::Amount);
    M.SetRedColumn("Amount", true);
    // Visible is written directly rather than through SetVisible, which would change the order to
    // 500. The three columns thus keep their places between Name and Qty, and Qty keeps order 6.
    for (const char* h : {"H1", "H2", "H3"}) M.ByName(h)->Visible = false;   // orders 3, 4, 5
    M.ByName("Memo")->Width = -1;   // hidden by the operator
    M.ByName("Name")->Order = 20;   // listed last
    // Sorted by order, the rows become FIX 1, Qty 6, Amount 7, Price 8, Memo 9, Date 10 and Name
    // 20.
    Frm->FillColumnTable(M, true);

    // Ten columns less the three that the program hides give seven rows, plus the heading. Memo,
    // hidden by its width, still has a row, so the operator can show it again.
    ASSERT_EQ(T()->RowCount, 8);
    EXPECT_EQ(Frm->Caption(), "列配置");
    EXPECT_EQ(Field(1), "FIX");
    EXPECT_EQ(Field(2), "Qty");
    EXPECT_EQ(Field(7), "Name");
    EXPECT_EQ(T()->GetCells(0, 2), "6");   // the order
    EXPECT_EQ(T()->GetCells(4, 3), "右对齐");
    EXPECT_EQ(T()->GetCells(14, 5), "");     // Memo
    EXPECT_EQ(T()->GetCells(14, 4), "*");
    EXPECT_EQ(T()->GetCells(1, 0), "列名");
    EXPECT_EQ(T()->GetColWidths(7), -1);
    EXPECT_EQ(T()->GetColorRow(1), TColor(0xC2DADA));   // no group

    Frm->RebuildModel(M);
    ASSERT_EQ(M.Count(), 10);
    // Shown columns in table order, then the operator's hidden, then the program's.
    const char* want[] = {"FIX", "Qty", "Amount", "Price", "Date", "Name", "Memo", "H1", "H2", "H3"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(M.Strings(i), want[i]) << i;
    // The new order is the table row, not the index in the rebuilt list: Date is on row 6 but at
    // index 4, since Memo on row 5 is listed after the shown columns.
    EXPECT_EQ(M.ByName("Date")->Order, 6);
    EXPECT_EQ(M.ByName("Name")->Order, 7);
    EXPECT_EQ(M.ByName("Memo")->Width, -1);
    EXPECT_EQ(M.ByName("Memo")->Order, 5);
    EXPECT_FALSE(M.ByName("H2")->Visible);
    // The table has to leave untouched what it does not edit, so the red mark, sum, kind and width
    // come through the rebuild.
    EXPECT_TRUE(M.ByName("Amount")->RedColumn);
    EXPECT_TRUE(M.ByName("Amount")->Sum);
    EXPECT_EQ(M.ByName("Qty")->Kind, colkind::Qty);
    EXPECT_EQ(M.ByName("Qty")->Width, 50);
}

TEST_F(ColDoTest, MovesStayOutOfFixedColumnsAndGroups)
{
    // Rows 1 to 5 are FIX, Code, A, B and C. The first two are fixed and C alone is in a group, so
    // A and B are the pair that may trade places.
    for (const char* n : {"FIX", "Code", "A", "B", "C"}) M.AddColumn(n, n, colkind::Text, -1, 50, true);
    M.SetFixed("FIX", true);
    M.SetFixed("Code", true);
    M.SetGroup("C", 1);
    Frm->FillColumnTable(M, true);
    T()->Row = 3;
    // The argument true moves the row up and false moves it down. Down and then up must leave A on
    // row 3 with the selection on it.
    Frm->MoveRow(false);
    Frm->MoveRow(true);
    EXPECT_EQ(Field(3), "A");
    EXPECT_EQ(T()->Row, 3);
    T()->Row = 4;
    Frm->MoveRow(true);
    EXPECT_EQ(Field(3), "B");
    EXPECT_EQ(Field(4), "A");
    // The selection follows the moved row, so repeated presses carry the same column further.
    EXPECT_EQ(T()->Row, 3);
    T()->Row = 4;   // A next to the grouped C: groups differ
    Frm->MoveRow(false);
    EXPECT_EQ(Field(5), "C");
    T()->Row = 1;   // FIX never moves
    Frm->MoveRow(false);
    EXPECT_EQ(Field(1), "FIX");
}

TEST_F(ColDoTest, ShowingHidingAndFixingFollowTheirRules)
{
    for (const char* n : {"FIX", "A", "B", "C", "G1", "G2"}) M.AddColumn(n, n, colkind::Text, -1, 50, true);
    M.SetFixed("FIX", true);
    M.SetGroup("G1", 0);
    M.SetGroup("G2", 0);
    // With G2 hidden by its width, G1 is the one shown member of group 0, which the group check
    // further down depends on.
    M.ByName("G2")->Width = -1;
    Frm->FillColumnTable(M, true);

    // Ungrouped: a column is hidden while two other rows stay shown.
    T()->Row = 2;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 2), "");
    T()->Row = 3;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 3), "");
    T()->Row = 4;
    // Before this call FIX, C and G1 are shown. Hiding C leaves two of them, the smallest number
    // allowed; a grouped row counts as well.
    Frm->ToggleShown();   // FIX and G1 remain
    EXPECT_EQ(T()->GetCells(14, 4), "");
    T()->Row = 2;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 2), "*");
    T()->Row = 4;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 4), "*");
    // The last shown column of a group stays.
    T()->Row = 5;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 5), "*");
    // FIX is never toggled; a fixed row tells why not.
    T()->Row = 1;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 1), "*");

    // Fixing: only right under the last fixed row, and not for groups.
    Frm->TableDblClick(5, 2);
    EXPECT_EQ(T()->GetCells(5, 2), "*");
    Modal.ExpectMessage("列固定必须连续");
    // Row 3 is not fixed, so fixing row 4 would leave a gap in the fixed columns.
    Frm->TableDblClick(5, 4);
    EXPECT_EQ(T()->GetCells(5, 4), "");
    Modal.ExpectMessage("不能对组设置列固定");
    Frm->TableDblClick(5, 5);
    Modal.ExpectMessage("列固定必须连续");
    // Releasing row 1 would leave row 2 fixed behind a free column, so the run can be shortened
    // from its lower end only.
    Frm->TableDblClick(5, 1);   // FIX stays fixed while row 2 is
    Frm->TableDblClick(5, 2);   // the last fixed row lets go
    EXPECT_EQ(T()->GetCells(5, 2), "");
    // Row 2 is fixed again so that the next double click, on the title column, meets a fixed row
    // and is refused with the message.
    Frm->TableDblClick(5, 2);
    Modal.ExpectMessage("不能对固定列设置显示");
    Frm->TableDblClick(1, 2);
    EXPECT_EQ(T()->GetCells(14, 2), "*");
}

TEST_F(ColDoTest, TheLastButOneShownColumnStays)
{
    for (const char* n : {"FIX", "A", "B"}) M.AddColumn(n, n, colkind::Text, -1, 50, true);
    Frm->FillColumnTable(M, true);
    // Hiding A leaves FIX and B, which is still two rows. Hiding B next would leave one.
    T()->Row = 2;
    Frm->ToggleShown();
    EXPECT_EQ(T()->GetCells(14, 2), "");
    T()->Row = 3;
    Frm->ToggleShown();   // only FIX would remain: refused silently
    EXPECT_EQ(T()->GetCells(14, 3), "*");
}

TEST_F(ColDoTest, AlignmentChooserWritesTheCell)
{
    for (const char* n : {"FIX", "A"}) M.AddColumn(n, n, colkind::Text, -1, 50, true);
    Frm->FillColumnTable(M, false);
    T()->Row = 2;
    // Selecting a cell in the alignment column brings up the chooser, set to that cell's value:
    // index 0 for a text column, 2 for centred.
    Frm->TableSelectCell(4, 2);
    ASSERT_TRUE(Frm->ComboBox1->Visible);
    EXPECT_EQ(Frm->ComboBox1->ItemIndex, 0);
    Frm->ComboBox1->ItemIndex = 2;
    Frm->AlignmentChosen();
    EXPECT_FALSE(Frm->ComboBox1->Visible);
    EXPECT_EQ(T()->GetCells(4, 2), "居中");
    // Selecting a cell in another column must keep the chooser away.
    Frm->TableSelectCell(2, 2);
    EXPECT_FALSE(Frm->ComboBox1->Visible);
    // The table holds the alignment as text, so the rebuild has to turn 居中 back into 2. The
    // missing group must likewise come back as -1.
    Frm->RebuildModel(M);
    EXPECT_EQ(M.ByName("A")->Alignment, 2);
    EXPECT_EQ(M.ByName("A")->Group, -1);
}

TEST_F(ColDoTest, ColumnSetThroughTheListGridRenamesAndKeepsTheLayout)
{
    TForm form(nullptr);
    auto* g = new TVibGrid(&form);
    // Both grids below must be declared alike: the layout is looked up by LayoutKey, and a stored
    // layout whose count or field names differ is ignored.
    auto declare = [](TVibGrid* v) {
        v->Columns->AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
        v->Columns->AddColumn("Name", "名称", colkind::Text, -1, 80, true);
        v->Columns->AddColumn("Amount", "金额", colkind::Amount, 2, 80, true);
        v->Columns->AddColumn("Red", "", colkind::Text, -1, 20, true);
        v->Columns->AddColumn("RedOld", "", colkind::Text, -1, 20, true);
        v->Columns->SetRedColumn("Amount", true);
        v->Columns->LayoutKey = "TVibGrid1测试";
        v->RedDisplay = true;
    };
    declare(g);
    g->ApplyColumns();
    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds.FieldDefs().Add("Red", TFieldType::ftString, 1);
    ds.FieldDefs().Add("RedOld", TFieldType::ftString, 1);
    ds.CreateDataSet();
    // Values follow the order of the field definitions, so the first record has Red set and RedOld
    // clear, and the second has neither set.
    ds.AppendRecord({Variant("甲"), Variant(5.0), Variant("T"), Variant("F")});
    ds.AppendRecord({Variant("乙"), Variant(7.0), Variant("F"), Variant("F")});
    g->LoadFromDataSet(&ds);
    EXPECT_TRUE(g->RedRows.Empty());   // only both flags make a red row on load

    Modal.ExpectForm("TcolDoFrm", [this](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        // Rows are FIX, Name, Amount. The selection moves up to row 2 with Amount, so the rename
        // that follows reaches Amount and not Name.
        frm.Gridcol->Row = 3;   // Amount up above Name
        Click(frm.btnup);
        // The input form opens from inside the column dialog, so its handler has to be queued
        // before the click on BtinInputName.
        Modal.ExpectForm("TInputTextForm", [](TForm& in) {
            in.Find<TEdit>("Edit")->Text = "金额合计";
            Click(in.Find<TButton>("OkButton"));
        });
        Click(frm.BtinInputName);
        Click(frm.btnChangOk);
    });
    g->ShowColumnSet();
    EXPECT_EQ(g->Columns->Strings(1), "Amount");
    EXPECT_EQ(g->GetCellAt(1, 0), "金额合计");
    // The data moved with the columns: the second record's 7.0 is now in column 1, still shown
    // with Amount's two decimals, and the name is in column 2.
    EXPECT_EQ(g->GetCellAt(1, 2), "7.00");
    EXPECT_EQ(g->GetCellAt(2, 1), "甲");
    // Either red flag now marks the row.
    ASSERT_EQ(g->RedRows.Count(), 1);
    EXPECT_EQ(g->Grid()->GetCellFont(1, 1)->Color, clRed);

    // The next start shows the new order and title.
    auto* next = new TVibGrid(&form);
    declare(next);
    next->ApplyColumns();
    EXPECT_EQ(next->Columns->Strings(1), "Amount");
    EXPECT_EQ(next->GetCellAt(1, 0), "金额合计");

    // Cancel leaves the model alone.
    Modal.ExpectForm("TcolDoFrm", [](TForm& f) { Click(static_cast<TcolDoFrm&>(f).btnChangCancle); });
    g->ShowColumnSet();
    EXPECT_EQ(g->Columns->Strings(1), "Amount");
}

TEST_F(ColDoTest, FilterDialogPresetsAndTakesTheFields)
{
    M.AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    M.AddColumn("Name", "名称", colkind::Text, -1, 80, true);
    M.AddColumn("Qty", "数量", colkind::Qty, 2, 80, true);
    M.AddColumn("BillDate", "日期", colkind::Date, -1, 80, true);
    M.AddColumn("Narrow", "窄", colkind::Text, -1, 0, true);
    // AddColumn turns a width of 0 into the default width, so the zero has to be written
    // afterwards.
    M.ByName("Narrow")->Width = 0;
    M.FilterField = "BillDate";
    M.FilterFrom = "2004-01-01";
    M.FilterTo = "2004-01-31";
    M.FilterScope = 1;
    // The choices are Name, Qty and BillDate, which puts the preset BillDate at index 2. Its kind
    // decides that the date panel is shown and not the quantity panel.
    Frm->FillFilter(M);
    ASSERT_EQ(Frm->cbxfilter->Items->Count(), 3);   // not 行号, not width 0
    EXPECT_EQ(Frm->cbxfilter->ItemIndex, 2);
    EXPECT_EQ(Frm->Datebegin->DateText(), "2004-01-01");
    EXPECT_EQ(Frm->Dateend->DateText(), "2004-01-31");
    EXPECT_TRUE(Frm->Paneldate->Visible);
    EXPECT_FALSE(Frm->Panelqty->Visible);
    EXPECT_EQ(Frm->rgfilter->ItemIndex, 1);

    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        // Index 1 is Qty, so the form must switch to the pair of number fields. Their text goes
        // into FilterFrom and FilterTo as typed, sign and decimals included.
        SelectItem(frm.cbxfilter, 1);
        EXPECT_TRUE(frm.Panelqty->Visible);
        EXPECT_FALSE(frm.editfilter->Visible);
        frm.Editx->Text = "-5";
        frm.editd->Text = "20.5";
        Click(frm.bbfilter);
    });
    ASSERT_TRUE(ShowFilterDialog(M));
    EXPECT_EQ(M.FilterField, "Qty");
    EXPECT_EQ(M.FilterFrom, "-5");
    EXPECT_EQ(M.FilterTo, "20.5");
    EXPECT_FALSE(M.FilterRestore);

    Modal.ExpectForm("TcolDoFrm", [](TForm& f) { Click(static_cast<TcolDoFrm&>(f).btnRestore); });
    ASSERT_TRUE(ShowFilterDialog(M));
    EXPECT_TRUE(M.FilterRestore);

    M.FilterRestore = false;
    // Leaving through BitBtn5 returns false and the limits taken earlier stay in the model.
    Modal.ExpectForm("TcolDoFrm", [](TForm& f) { Click(static_cast<TcolDoFrm&>(f).BitBtn5); });
    EXPECT_FALSE(ShowFilterDialog(M));
    EXPECT_EQ(M.FilterFrom, "-5");
}

namespace {
// A grid of four codes under 编码, "XA1" on row 3 and "B" on the others.
TVibGrid* codeGrid(TForm& form)
{
    auto* g = new TVibGrid(&form);
    g->Columns->AddColumn("FIX", "行号", colkind::Text, -1, 30, true);
    g->Columns->AddColumn("Code", "编码", colkind::Text, -1, 80, true);
    g->DispTotal = false;
    g->ApplyColumns();
    // One heading row and four data rows. The cells are written after ApplyColumns and the row
    // count, when the column and rows exist.
    g->RowCount = 5;
    for (int r = 1; r < 5; ++r) g->SetCellAt(1, r, r == 3 ? "XA1" : "B");
    return g;
}
} // namespace

TEST_F(ColDoTest, LocateDialogRunsTheSearch)
{
    TForm form(nullptr);
    TVibGrid* g = codeGrid(form);

    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        // The row number column is not offered, so Code is the single choice, and nothing is
        // preselected while the model holds no earlier search.
        EXPECT_EQ(frm.cbxlocate->Items->Count(), 1);
        EXPECT_EQ(frm.cbxlocate->ItemIndex, -1);
        Click(frm.bbFind);   // nothing typed: the dialog stays
        EXPECT_TRUE(f.ModalResult == mrNone);
        SelectItem(frm.cbxlocate, 0);
        // The blanks are trimmed and the rest is matched inside the cell: "A1" finds "XA1" on row
        // 3. The trimmed text and the field are then kept in the model.
        frm.editlocate->Text = " A1 ";
        Click(frm.bbFind);
    });
    g->ShowLocate();
    EXPECT_EQ(g->Row, 3);
    EXPECT_EQ(g->Columns->LocateText, "A1");
    EXPECT_EQ(g->Columns->LocateField, "Code");

    // The text is offered again; 下一个 searches on below the current row.
    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        EXPECT_EQ(frm.editlocate->GetText(), "A1");
        EXPECT_EQ(frm.cbxlocate->ItemIndex, 0);
        Click(frm.bbAgain);
    });
    // Below row 3 there is just the "B" on row 4. The search does not wrap round to row 3, reports
    // that nothing was found and leaves the row where it was.
    Modal.ExpectMessage("没找到符合条件的数据");
    EXPECT_TRUE(ShowLocateDialog(*g->Columns));
    EXPECT_EQ(g->Row, 3);
}

// By keys alone: the column chosen with the arrows, the text typed and
// Enter searches; Enter with no text leaves the dialog open, Esc closes it.
TEST_F(ColDoTest, LocateIsTypedAndRunWithEnter)
{
    TForm form(nullptr);
    TVibGrid* g = codeGrid(form);

    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        auto& frm = static_cast<TcolDoFrm&>(f);
        Focus(frm.cbxlocate);
        // Nothing is selected at first, so one press of the down key goes from -1 to the first
        // column.
        PressKey(frm.cbxlocate, VK_DOWN);
        EXPECT_EQ(frm.cbxlocate->ItemIndex, 0);
        Focus(frm.editlocate);
        PressKey(frm.editlocate, VK_RETURN);
        EXPECT_TRUE(f.ModalResult == mrNone);
        TypeText(frm.editlocate, "A1");
        PressKey(frm.editlocate, VK_RETURN);
        EXPECT_TRUE(f.ModalResult == mrOk);
    });
    g->ShowLocate();
    Modal.Verify();
    EXPECT_EQ(g->Row, 3);

    // The model still holds "A1" from the search above. If Escape ran the search, the row would go
    // back to 3.
    g->Row = 1;
    Modal.ExpectForm("TcolDoFrm", [](TForm& f) {
        PressKey(static_cast<TcolDoFrm&>(f).editlocate, VK_ESCAPE);
    });
    g->ShowLocate();
    Modal.Verify();
    EXPECT_EQ(g->Row, 1);
}

}  // namespace
