// The base-record picker end to end: the business entry picks a bill type,
// a picker edit of the goods dialog finds a supplier by typed text, the
// operator window adds an employee as an operator, the shared levels, the
// marks, "all", the opening search that lands on a class, and the right
// behind 新增.
#include "BaseListFixture.h"

#include "uAdminServer.h"
#include "uBaseG.h"
#include "uInterface.h"
#include "uRightSet.h"
#include "uSelectBase.h"
#include "uBaseList.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <QTextDocument>

using namespace karst::uitest;
using masterdatatest::BaseListTest;

namespace {

class SelectBaseTest : public BaseListTest {
protected:
    TfrmSelectBase& Picker(TForm& f) { return dynamic_cast<TfrmSelectBase&>(f); }
    // Answers the next picker with an action and, unless the action closed
    // it, a cancel.
    void OnPicker(std::function<void(TfrmSelectBase&)> action)
    {
        Modal.ExpectForm("TfrmSelectBase", [this, action](TForm& f) {
            action(Picker(f));
            if (f.ModalResult == mrNone)
                f.ModalResult = mrCancel;
        });
    }
};

} // namespace

TEST_F(SelectBaseTest, BusinessEntryPicksTheBillTypeAndOpensThePurchaseBill)
{
    SetBillTypePicker(PickBillType);
    Record("OpenBilBuySale");
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(std::string(p.Caption), "单据类型");
        SelectRow(p.GrdMain, "fullName", "进货单");
        Click(p.btnSelect);
    });
    OpenFunctionByCaption(0, 0, "业务录入");
    SetBillTypePicker(nullptr);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Opener, "OpenBilBuySale");
    EXPECT_EQ(Calls[0].Args.BilType, 2);
    EXPECT_EQ(Calls[0].Args.BilId, 0);
}

TEST_F(SelectBaseTest, GoodsDialogFindsTheSupplierByTypedTextWithoutShowingThePicker)
{
    Modal.ExpectForm("TfrmBaseG", [](TForm& f) {
        auto& g = dynamic_cast<TfrmBaseG&>(f);
        Focus(g.edtUId->InnerEdit());
        TypeText(g.edtUId->InnerEdit(), "华东");
        PressKey(g.edtUId->InnerEdit(), VK_RETURN);
        EXPECT_EQ(std::string(g.edtUId->Typeid), "0000100001");
        EXPECT_EQ(std::string(g.edtUId->Text), "华东电子科技有限公司");
        Click(g.edtCanCle);
    });
    OpenBaseG("", "00001", 'A');
    Modal.Verify();

    // Several hits: the picker shows them, 上一级 off.
    TCArray chosen;
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_FALSE(p.TreeMode);
        EXPECT_FALSE(p.btnReturn->Enabled);
        EXPECT_EQ(DataRows(p.GrdMain), 2);
        SelectRow(p.GrdMain, "ID", "0000100003");
        Click(p.btnSelect);
    });
    EXPECT_TRUE(SelectBase(4, ' ', "方", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000100003");
    EXPECT_EQ(chosen[0].FullName, "北方存储器材厂");
}

TEST_F(SelectBaseTest, NewOperatorAddsThePickedEmployee)
{
    karst::admin::Hooks().SelectEmployees = PickEmployees;
    ASSERT_EQ(Scalar("select count(*) from d_LoginUser where eid='00004'").toInt(), 0);
    Modal.ExpectForm("TfrmRightSet", [this](TForm& f) {
        auto& dlg = static_cast<TfrmRightSet&>(f);
        OnPicker([](TfrmSelectBase& p) {
            EXPECT_EQ(std::string(p.Caption), "职员");
            SelectRow(p.GrdMain, "ID", "00004");
            Click(p.btnSelect);
        });
        dlg.AddOperatorClick();
        Click(dlg.btnExit);
    });
    OpenRightSet();
    karst::admin::Hooks().SelectEmployees = nullptr;
    EXPECT_EQ(Scalar("select count(*) from d_LoginUser where eid='00004'").toInt(), 1);
}

TEST_F(SelectBaseTest, ClassesAreEnteredAndTheLevelIsSharedByThePickersOfAKind)
{
    TCArray chosen;
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(std::string(p.Caption), "商品");
        EXPECT_EQ(DataRows(p.GrdMain), 3);
        SelectRow(p.GrdMain, "ID", "00002");
        Click(p.btnSelect);   // a class without pSelectClass: enter it
        EXPECT_EQ(DataRows(p.GrdMain), 4);
        EXPECT_TRUE(p.btnReturn->Enabled);
        EXPECT_EQ(std::string(p.lblPath->Caption), "\\电脑配件\\");
        // Entered at its first row, so that Enter picks what is highlighted
        // on top; 上一级 comes back to the class left.
        EXPECT_EQ(p.GrdMain->Row, 1);
        Click(p.btnReturn);
        EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), "00002");
        Click(p.btnSelect);
        Click(p.btnClose);
    });
    EXPECT_FALSE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(PickerLevels[1], "00002");

    // Without switch 22 the next picker opens at the root, and goes back to
    // the class as soon as it reloads.
    Exec("update d_SystemCon set Stats = 0 where ConId = 22");
    LoadSystemSwitches();
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(DataRows(p.GrdMain), 3);
        p.Reload("");
        EXPECT_EQ(DataRows(p.GrdMain), 4);
        SelectRow(p.GrdMain, "ID", "0000200003");
        PressKey(p.GrdMain->Grid(), VK_RETURN);
    });
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000200003");
    EXPECT_EQ(chosen[0].FullName, "内存条");
    EXPECT_EQ(chosen[0].Unit1, "条");
    EXPECT_EQ(chosen[0].costKind, 1);

    // With switch 22 it opens at the class with the last choice current.
    Exec("update d_SystemCon set Stats = 1 where ConId = 22");
    LoadSystemSwitches();
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(DataRows(p.GrdMain), 4);
        EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), "0000200003");
        PressKey(&p, VK_ESCAPE);   // 上一级
        EXPECT_EQ(DataRows(p.GrdMain), 3);
        EXPECT_EQ(std::string(p.lblPath->Caption), "");
        PressKey(&p, VK_ESCAPE);   // at the root: closes
        EXPECT_EQ(p.ModalResult, mrCancel);
    });
    EXPECT_FALSE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    EXPECT_EQ(PickerLevels[1], "00000");
}

// The demo records carry their quick codes: typed into a picker, the
// pinyin initials of a name find the one record.
TEST_F(SelectBaseTest, DemoRecordsAreFoundByTheirPinyinInitials)
{
    struct Case {
        int kind;
        const char* typed;
        const char* id;
    };
    for (const Case& c : {Case{1, "NCT", "0000200003"}, Case{5, "MSBCK", "00002"}, Case{4, "HDDZKJ", "0000100001"}}) {
        TCArray chosen;
        ASSERT_TRUE(SelectBase(c.kind, ' ', c.typed, "", "", "", stAll, {}, chosen, ' ')) << c.typed;
        ASSERT_EQ(chosen.size(), 1u) << c.typed;
        EXPECT_EQ(chosen[0].ID, c.id) << c.typed;
        Modal.Verify();
    }
}

// A typed goods code that no goods holds is said so before the list opens,
// and the text waits in its 查找 box; corrected there, 查找 finds the goods.
TEST_F(SelectBaseTest, AnUnknownTypedCodeIsToldAndKeptInTheSearchBox)
{
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
        EXPECT_NE(std::string(m.Find<TLabel>("Message")->Caption).find("“0309”"), std::string::npos);
        PressKey(&m, VK_RETURN);
    });
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(std::string(p.edtQueryStr->Text), "0309");
        p.edtQueryStr->Text = "";
        Focus(p.edtQueryStr);
        TypeText(p.edtQueryStr, "0303");
        Click(p.btnLooK);
        SelectRow(p.GrdMain, "ID", "0000300003");
        PressKey(p.GrdMain->Grid(), VK_RETURN);
    });
    TCArray chosen;
    ASSERT_TRUE(SelectBase(1, ' ', "0309", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000300003");
}

// By keys alone: a code typed into the search box and Enter lists what it
// finds and puts the keys in the list, where Enter takes the record.
TEST_F(SelectBaseTest, EnterInTheSearchBoxSearchesAndTheNextEnterTakesTheRecord)
{
    OnPicker([](TfrmSelectBase& p) {
        Focus(p.edtQueryStr);
        TypeText(p.edtQueryStr, "0303");
        PressKey(p.edtQueryStr, VK_RETURN);
        EXPECT_EQ(DataRows(p.GrdMain), 1);
        EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), "0000300003");
        EXPECT_EQ(p.ModalResult, mrNone);
        EXPECT_TRUE(p.GrdMain->Grid()->hasFocus());
        PressKey(p.GrdMain->Grid(), VK_RETURN);
    });
    TCArray chosen;
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000300003");
}

// A code or a name typed into a picker edit names one record, also when the
// search finds others that hold the text: the list opens at that record,
// before the record chosen last, and Enter goes on from it. The goods class
// 03 is listed after 启明一体机 (0103), the client class 02 after 南方办公设备公司
// (01002), and 硒鼓 after 硒鼓架.
TEST_F(SelectBaseTest, ATypedCodeOrNameOpensTheListAtItsRecord)
{
    Exec("update d_Goods set FullName = '硒鼓架' where Id = '0000300002'");
    struct Case {
        int kind;
        const char* typed;
        const char* lastChoice;   // also the first hit
        const char* named;
        const char* enterTakes;   // Enter on the record named, then Enter again
    };
    for (const Case& c : {Case{1, "03", "0000100003", "00003", "0000300001"},
                          Case{2, "02", "0000100002", "00002", "0000200001"},
                          Case{1, "硒鼓", "0000300002", "0000300003", "0000300003"}}) {
        SCOPED_TRACE(c.typed);
        PickerLevels.fill("");
        PickerLastChoices[static_cast<std::size_t>(c.kind)] = c.lastChoice;
        OnPicker([&c](TfrmSelectBase& p) {
            ASSERT_GT(DataRows(p.GrdMain), 1);
            EXPECT_EQ(Cell(p.GrdMain, "ID", 1), c.lastChoice);
            EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), c.named);
            PressKey(p.GrdMain->Grid(), VK_RETURN);
            if (p.ModalResult == mrNone)   // a class was entered: its first record
                PressKey(p.GrdMain->Grid(), VK_RETURN);
        });
        TCArray chosen;
        ASSERT_TRUE(SelectBase(c.kind, ' ', c.typed, "", "", "", stAll, {}, chosen, ' '));
        Modal.Verify();
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0].ID, c.enterTakes);
    }

    // The same from the 查找 box of a picker opened empty.
    OnPicker([](TfrmSelectBase& p) {
        Focus(p.edtQueryStr);
        TypeText(p.edtQueryStr, "03");
        PressKey(p.edtQueryStr, VK_RETURN);
        EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), "00003");
        Click(p.btnClose);
    });
    TCArray chosen;
    EXPECT_FALSE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
}

// Alt+F, the key the label 查找(F) shows, takes the keys from the list to
// the search box, where the code is typed and found.
TEST_F(SelectBaseTest, AltFGoesFromTheListToTheSearchBox)
{
    OnPicker([](TfrmSelectBase& p) {
        Focus(p.GrdMain->Grid());
        PressKey(p.GrdMain->Grid(), 'F', {ssAlt});
        EXPECT_TRUE(p.edtQueryStr->hasFocus());
        TypeText(p.edtQueryStr, "0303");
        PressKey(p.edtQueryStr, VK_RETURN);
        PressKey(p.GrdMain->Grid(), VK_RETURN);
    });
    TCArray chosen;
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000300003");
}

// With the mouse: a click on a goods name only makes the row current; a
// click on the 选择 cell ticks the row, as Space does.
TEST_F(SelectBaseTest, AClickTicksOnlyOnTheSelectCell)
{
    TCArray chosen;
    OnPicker([](TfrmSelectBase& p) {
        SelectRow(p.GrdMain, "ID", "00002");
        p.GridDblClick();
        p.GrdMain->Width = 800;
        p.GrdMain->Height = 400;
        TStringKarstGrid* g = p.GrdMain->Grid();
        auto clickCell = [&](const char* field, const char* id) {
            const int row = RowOf(p.GrdMain, "ID", id);
            ASSERT_GT(row, 0) << id;
            const TRect r = g->CellRect(p.GrdMain->Columns->ColumnIndex(field), row);
            ASSERT_GT(r.Width(), 0) << field;
            ClickAt(g, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
        };
        clickCell("FullName", "0000200001");
        EXPECT_EQ(Cell(p.GrdMain, "ID", p.GrdMain->Row), "0000200001");
        EXPECT_EQ(g->GetCol(), p.GrdMain->Columns->ColumnIndex("FullName"));
        clickCell("PersonCode", "0000200004");
        clickCell("SEL", "0000200003");
        p.SetRow(RowOf(p.GrdMain, "ID", "0000200002"));
        PressKey(g, VK_SPACE);
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200001")), "");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200004")), "");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200003")), "√");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200002")), "√");
        Click(p.btnSelect);
    });
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {pMultiSelect}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].ID, "0000200002");
    EXPECT_EQ(chosen[1].ID, "0000200003");
}

// A class entered by Enter lists its records from the first: the row of
// the class in the list before is no choice in the new one.
TEST_F(SelectBaseTest, AClassEnteredByKeyStartsAtItsFirstRecord)
{
    TCArray chosen;
    std::string first;
    OnPicker([&first](TfrmSelectBase& p) {
        ASSERT_EQ(DataRows(p.GrdMain), 3);
        SelectRow(p.GrdMain, "ID", "00003");   // the last class
        ASSERT_EQ(p.GrdMain->Row, 3);
        PressKey(p.GrdMain->Grid(), VK_RETURN);   // enters it
        ASSERT_GE(DataRows(p.GrdMain), 3);
        EXPECT_EQ(p.GrdMain->Row, 1);
        first = Trim(p.GrdMain->GetCellByName("ID", 1));
        PressKey(p.GrdMain->Grid(), VK_RETURN);   // takes the record shown current
    });
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, first);
}

TEST_F(SelectBaseTest, MarksAllAndClassChoices)
{
    TCArray chosen;
    // Marked rows come back in grid order, whatever the order of marking.
    OnPicker([](TfrmSelectBase& p) {
        SelectRow(p.GrdMain, "ID", "00002");
        p.GridDblClick();
        for (const char* id : {"0000200004", "0000200001", "0000200003"}) {
            p.SetRow(RowOf(p.GrdMain, "ID", id));
            PressKey(p.GrdMain->Grid(), VK_SPACE);
        }
        p.SetRow(RowOf(p.GrdMain, "ID", "0000200003"));
        PressKey(p.GrdMain->Grid(), VK_SPACE);   // unmarked again
        // A click on the SEL cell of a row marks it too; one reached with
        // the arrow keys does not.
        p.LastKey = VK_DOWN;
        SelectRow(p.GrdMain, "ID", "0000200002");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200002")), "");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200001")), "√");
        EXPECT_EQ(Cell(p.GrdMain, "SEL", RowOf(p.GrdMain, "ID", "0000200003")), "");
        Click(p.btnSelect);
    });
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {pMultiSelect}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].ID, "0000200001");
    EXPECT_EQ(chosen[1].ID, "0000200004");

    // A kind without the SEL column marks nothing: a double-click on a leaf
    // chooses nothing, Enter chooses the row.
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(p.GrdMain->Columns->ColumnIndex("SEL"), -1);
        SelectRow(p.GrdMain, "ID", "00005");
        PressKey(p.GrdMain->Grid(), VK_SPACE);
        p.GridDblClick();
        EXPECT_EQ(p.ModalResult, mrNone);
        PressKey(p.GrdMain->Grid(), VK_RETURN);
    });
    ASSERT_TRUE(SelectBase(6, ' ', "", "", "", "", stAll, {pMultiSelect}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "00005");
    EXPECT_EQ(chosen[0].dFullName, "销售部");
    EXPECT_EQ(chosen[0].dPerSonCode, "04");

    // 全部 gives the one element for everything.
    PickerLevels.fill("");
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_TRUE(p.btnSelectAll->Enabled);
        Click(p.btnSelectAll);
    });
    ASSERT_TRUE(SelectBase(5, ' ', "", "", "", "", stAll, {pAllSelect}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "00000");
    EXPECT_EQ(chosen[0].FullName, "全部");
    EXPECT_EQ(chosen[0].PersonCode, "");
    EXPECT_EQ(chosen[0].SonNum, 100);

    // A class may be chosen with pSelectClass.
    OnPicker([](TfrmSelectBase& p) {
        SelectRow(p.GrdMain, "ID", "00003");
        EXPECT_TRUE(p.btnSelectClass->Enabled);
        Click(p.btnSelect);
    });
    ASSERT_TRUE(SelectBase(1, ' ', "", "", "", "", stAll, {pSelectClass}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "00003");
    EXPECT_EQ(chosen[0].SonNum, 3);

    // The cost-account picker starts inside 成本类 wherever the kind was last.
    PickerLevels[0] = "00001";
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(Cell(p.GrdMain, "ID", 1).substr(0, 5), "00006");
        EXPECT_EQ(DataRows(p.GrdMain), 2);
    });
    EXPECT_FALSE(SelectBase(0, ' ', "", "", "", "", stCost, {}, chosen, ' '));

    // A folder opened under one filter is not where another filter's
    // picker starts: that one opens at its own top, not on an empty list.
    PickerLevels.fill("");
    OnPicker([](TfrmSelectBase& p) {
        SelectRow(p.GrdMain, "ID", "00001");
        p.GridDblClick();
        EXPECT_EQ(Cell(p.GrdMain, "ID", 1).substr(0, 5), "00001");
    });
    EXPECT_FALSE(SelectBase(0, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    EXPECT_EQ(PickerLevels[0], "00001");
    OnPicker([](TfrmSelectBase& p) { EXPECT_GT(DataRows(p.GrdMain), 0); });
    EXPECT_FALSE(SelectBase(0, ' ', "", "", "", "", stExpenses, {}, chosen, ' '));
    // The same filter again finds its folder.
    OnPicker([](TfrmSelectBase& p) { EXPECT_EQ(Cell(p.GrdMain, "ID", 1).substr(0, 5), "00001"); });
    EXPECT_FALSE(SelectBase(0, ' ', "", "", "", "", stAll, {}, chosen, ' '));
}

TEST_F(SelectBaseTest, AnOpeningSearchThatFindsOneClassShowsThePickerInsideIt)
{
    TCArray chosen;
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_TRUE(p.TreeMode);
        EXPECT_EQ(DataRows(p.GrdMain), 3);
        EXPECT_EQ(std::string(p.lblPath->Caption), "\\办公用品\\");
        SelectRow(p.GrdMain, "ID", "0000300002");
        p.GridDblClick();
    });
    ASSERT_TRUE(SelectBase(1, ' ', "办公用品", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000300002");

    // One leaf: chosen at once, no window.
    ASSERT_TRUE(SelectBase(1, ' ', "复印纸", "", "", "", stAll, {}, chosen, ' '));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ID, "0000300002");
    Modal.Verify();
}

TEST_F(SelectBaseTest, NewInThePickerNeedsTheRightToAddInTheKindsList)
{
    const int module = Scalar("select ModuleNo from d_MenuList where OnClick = '商品'").toInt();
    ASSERT_GT(module, 0);
    Record("OpenBaseG");
    struct Case {
        const char* detail;   // the business group's rights on 商品
        bool enabled;
    };
    const std::vector<Case> cases{{"1", false}, {"11", true}, {"10111", false}};
    LoginAs("00001");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        Exec("delete from d_Right where GroupId = 3 and ModuleNO = " + std::to_string(module));
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, " + std::to_string(module) + ", '" +
             c.detail + "')");
        Calls.clear();
        TCArray chosen;
        OnPicker([&c](TfrmSelectBase& p) {
            EXPECT_EQ(p.btnNew->Enabled, c.enabled);
            p.NewClick();
        });
        SelectBase(1, ' ', "", "", "", "", stAll, {pInsert}, chosen, ' ');
        EXPECT_EQ(Calls.size(), c.enabled ? 1u : 0u);
        if (c.enabled && !Calls.empty()) {
            EXPECT_EQ(Calls[0].Args.Kind, 'A');
            EXPECT_EQ(Calls[0].Text1, "");
            EXPECT_EQ(Calls[0].Text2, "00000");
        }
    }
    // The trading-unit and bill-type pickers never add.
    LoginAs("00000");
    for (int kind : {2, 9}) {
        TCArray chosen;
        OnPicker([](TfrmSelectBase& p) { EXPECT_FALSE(p.btnNew->Enabled); });
        SelectBase(kind, ' ', "", "", "", "", stAll, {pInsert}, chosen, ' ');
    }
}

TEST_F(SelectBaseTest, NewRecordParentsFollowTheAccountFilter)
{
    Record("OpenBaseB");
    for (auto [filter, parent] : {std::pair{stYf, "0000200001"}, std::pair{stYs, "0000100005"}}) {
        Calls.clear();
        TCArray chosen;
        OnPicker([](TfrmSelectBase& p) { p.NewClick(); });
        SelectBase(0, ' ', "", "", "", "", filter, {pInsert}, chosen, ' ');
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Text2, parent);
    }
}

TEST_F(SelectBaseTest, OpenBaseRecordTellsSuppliersFromClients)
{
    Record("OpenBaseU");
    Record("OpenBaseK");
    OpenBaseRecord(2, "0000100002", "00001", 'E');
    OpenBaseRecord(2, "0000200002", "00002", 'R');
    OpenBaseRecord(2, "x' or '1'='1", "00000", 'R');
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0].Opener, "OpenBaseU");
    EXPECT_EQ(Calls[1].Opener, "OpenBaseK");
    EXPECT_EQ(Calls[2].Opener, "OpenBaseU");
    EXPECT_EQ(Calls[1].Args.Kind, 'R');
}

TEST_F(SelectBaseTest, PickerStockAndBalancesAreTheSumsOfTheMovements)
{
    Exec("update d_SystemCon set Stats = 1 where ConId in (9, 26)");
    LoadSystemSwitches();
    for (const std::string stock : {"00000", "00001", "00002"}) {
        SCOPED_TRACE(stock);
        PickerLevels[1] = "00002";
        TCArray chosen;
        OnPicker([&](TfrmSelectBase& p) {
            EXPECT_TRUE(p.GrdMain->Columns->GetVisible("Num"));
            for (int r = 1; r < p.GrdMain->RowCount; ++r) {
                const std::string id = Cell(p.GrdMain, "ID", r);
                if (id.empty())
                    continue;
                const std::string where = "Gid = '" + id + "'" + (stock == "00000" ? "" : " and Sid = '" + stock + "'");
                EXPECT_NEAR(StrToFloatDef(Cell(p.GrdMain, "Num", r), -1),
                            Scalar("select coalesce(sum(Num), 0) from d_StockMove where " + where).toDouble(), 1e-6)
                    << id;
                EXPECT_NEAR(StrToFloatDef(Cell(p.GrdMain, "Amount", r), -1),
                            Scalar("select coalesce(sum(Amount), 0) from d_StockMove where " + where).toDouble(), 0.005)
                    << id;
            }
        });
        SelectBase(1, ' ', "", stock, "", "", stAll, {}, chosen, ' ');
    }
    PickerLevels[2] = "00002";
    TCArray chosen;
    OnPicker([&](TfrmSelectBase& p) {
        EXPECT_EQ(DataRows(p.GrdMain), 4);
        for (int r = 1; r < p.GrdMain->RowCount; ++r) {
            const std::string id = Cell(p.GrdMain, "ID", r);
            if (id.empty())
                continue;
            EXPECT_NEAR(StrToFloatDef(Cell(p.GrdMain, "YSamount", r), -1),
                        Scalar("select coalesce(sum(YSAmount), 0) from d_ArapMove where Uid = '" + id + "'").toDouble(),
                        0.005)
                << id;
        }
    });
    SelectBase(2, ' ', "", "", "", "", stAll, {}, chosen, ' ');
}

// The operator's column widths in a picker are the picker's: a column
// widened is as wide when a picker of the kind opens again, and a picker of
// another kind keeps its own.
TEST_F(SelectBaseTest, AColumnWidenedInAPickerIsAsWideWhenItOpensAgain)
{
    struct Case {
        int kind;
        const char* field;
        int width;
    };
    for (const Case& c : {Case{1, "FullName", 177}, Case{5, "FullName", 143}, Case{1, "PersonCode", 121}}) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.field);
        TCArray chosen;
        OnPicker([&c](TfrmSelectBase& p) {
            const int col = p.GrdMain->Columns->ColumnIndex(c.field);
            ASSERT_GT(col, 0);
            p.GrdMain->Grid()->SetColWidths(col, c.width);
            p.GrdMain->GridColWidthsChanged(col, 1);
        });
        EXPECT_FALSE(SelectBase(c.kind, ' ', "", "", "", "", stAll, {}, chosen, ' '));
        OnPicker([&c](TfrmSelectBase& p) {
            EXPECT_EQ(p.GrdMain->Grid()->GetColWidths(p.GrdMain->Columns->ColumnIndex(c.field)), c.width);
        });
        EXPECT_FALSE(SelectBase(c.kind, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    }
    // The warehouse picker's widening left the goods picker's alone.
    TCArray chosen;
    OnPicker([](TfrmSelectBase& p) {
        EXPECT_EQ(p.GrdMain->Grid()->GetColWidths(p.GrdMain->Columns->ColumnIndex("FullName")), 177);
    });
    EXPECT_FALSE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));
}

// The path over a picker's list and over the base list names the classes
// entered as they are called: a class 电脑&配件 showed as 电脑配件 with 配
// underlined, its "&" taken for an accelerator.
TEST_F(SelectBaseTest, ThePathShowsAClassNameWithAnAmpersandAsItIs)
{
    const auto shown = [](const TLabel* l) {
        if (l->textFormat() != Qt::RichText) return l->text().toStdString();
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.toPlainText().toStdString();
    };
    Exec("update d_Goods set FullName = '电脑&配件' where Id = '00002'");
    TCArray chosen;
    OnPicker([&shown](TfrmSelectBase& p) {
        SelectRow(p.GrdMain, "ID", "00002");
        Click(p.btnSelect);
        EXPECT_EQ(shown(p.lblPath), "\\电脑&配件\\");
    });
    EXPECT_FALSE(SelectBase(1, ' ', "", "", "", "", stAll, {}, chosen, ' '));

    OpenFunctionByCaption(0, 0, "商品");
    ASSERT_EQ(Main->MDIChildCount(), 1);
    auto* list = dynamic_cast<TfrmBaseList*>(Main->MDIChildren(0));
    ASSERT_NE(list, nullptr);
    SelectRow(list->GrdMain, "ID", "00002");
    list->GridDblClick();
    EXPECT_EQ(shown(list->lblPath), "\\电脑&配件\\");
}

// An account is found by what its code, name or quick code begins with; a
// "%" typed there is a character like any other: "%1" listed every account
// whose code holds a 1.
TEST_F(SelectBaseTest, APercentTypedInTheAccountSearchStandsForItself)
{
    Exec("update d_Bursary set FullName = '%1备用金' where Id = '0000100003'");
    const struct {
        const char* typed;
        std::vector<std::string> ids;   // none: the search missed and the level shows
    } cases[] = {
        {"%1", {"0000100003"}},
        {"%", {"0000100003"}},
        {"%2", {}},
        {"_0", {}},
        {"1001", {"0000100003"}},   // a code still finds its account by its start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OnPicker([&c](TfrmSelectBase& p) {
            Focus(p.edtQueryStr);
            TypeText(p.edtQueryStr, c.typed);
            PressKey(p.edtQueryStr, VK_RETURN);
            EXPECT_EQ(p.SearchMissed, c.ids.empty());
            if (c.ids.empty()) return;
            std::vector<std::string> ids;
            for (int r = 1; r <= DataRows(p.GrdMain); ++r)
                ids.push_back(Cell(p.GrdMain, "ID", r));
            EXPECT_EQ(ids, c.ids);
        });
        TCArray chosen;
        EXPECT_FALSE(SelectBase(0, ' ', "", "", "", "", stAll, {}, chosen, ' '));
    }
}
