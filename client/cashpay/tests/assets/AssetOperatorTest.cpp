// The fixed-asset windows as an operator drives them: Tab walks the card
// row by row, Enter in a picker edit picks and moves on, a change or an
// impairment starts at its own field, and the asset list shows the figures
// and the condition line of the period asked.
#include "AssetFixture.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "MasterDataOpeners.h"
#include "uCapitalConbox.h"
#include "uCapitalDec.h"
#include "uCapitalList.h"
#include "uCapitalQuery.h"
#include "uInputCapital.h"
#include "uInuptWork.h"
#include "uInterface.h"
#include "uSelectBaseDlg.h"

#include "testing/GridTyping.h"

#include <map>
#include <tuple>

using karst::uitest::Click;

namespace {

class AssetOperatorTest : public assettest::AssetTest {
protected:
    // The real picker answers Enter in a picker edit.
    void PrepareClient() override
    {
        AssetTest::PrepareClient();
        RegisterMasterDataOpeners();
    }
    TfrmCapitalList* OpenAssetList(char kind)
    {
        const std::map<char, const char*> names = {
            {'A', "固定资产增加"}, {'B', "固定资产变更"}, {'J', "固定资产减值准备"}, {'D', "固定资产减少"}};
        OpenFunctionByCaption(0, 0, names.at(kind));
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<TfrmCapitalList*>(Main->MDIChildren(i)); f && f->Kind == kind)
                return f;
        return nullptr;
    }
    // The picker's row whose name is `name`, chosen with its 选中 button.
    void PickInPicker(const std::string& name)
    {
        Modal.ExpectForm("TfrmSelectBase", [name](TForm& form) {
            auto& p = dynamic_cast<TfrmSelectBase&>(form);
            int row = -1;
            for (int r = 1; r < p.GrdMain->RowCount; ++r)
                if (Trim(p.GrdMain->GetCellByName("FullName", r)) == name)
                    row = r;
            ASSERT_GT(row, 0) << name;
            // The picker is the active window while the operator chooses.
            karst::uitest::Focus(p.GrdMain);
            p.SetRow(row);
            Click(p.btnSelect);
        });
    }
    // The card's control that holds the focus (a labelled edit takes it in
    // its inner edit, named after it).
    static std::string FocusedName(TForm& form)
    {
        TControl* c = form.ActiveControl;
        if (!c)
            return "(none)";
        std::string name = c->Name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "Edit") == 0)
            name.resize(name.size() - 4);
        return name;
    }
};

TEST_F(AssetOperatorTest, TabWalksTheCardRowByRowAndEnterInAPickerMovesOn)
{
    TfrmCapitalList* list = OpenAssetList('A');
    ASSERT_NE(list, nullptr);
    Modal.ExpectForm("TfrmInputCapital", [this](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        // Tab from the first field: every field of the card in its row,
        // the method list after 预计净残值 and 记提折旧 after 领用人
        // (减值准备 is closed to an addition, 工作量单位 hidden).
        const std::vector<std::string> expected = {
            "edtPerSonCode", "edtFullName", "edtFixType", "edtStand",      "edtDid",         "edtAddDec",
            "edtState",      "edtOrgAmount", "AddUpAmount", "edtNetValue",  "edtPlace",       "edtDate",
            "edtPreRate",    "edtPreValue", "cobDisKind",  "edtPreMonth",  "edtEverMonth",   "edtMonthRate",
            "edtMonthAmount", "edtBid",      "edtEid",      "chkIsList"};
        karst::uitest::Focus(c.edtPerSonCode);
        std::vector<std::string> seen = {FocusedName(form)};
        for (std::size_t i = 1; i < expected.size(); ++i) {
            karst::uitest::PressKey(form.ActiveControl, VK_TAB);
            seen.push_back(FocusedName(form));
        }
        EXPECT_EQ(seen, expected);
        // Enter walks on the same way, through the method list too (it used
        // to stay there, and the life typed next went into the method).
        const std::pair<TControl*, const char*> enters[] = {
            {c.edtPreValue, "cobDisKind"}, {c.cobDisKind, "edtPreMonth"}, {c.edtMonthAmount, "edtBid"}};
        for (auto [from, to] : enters) {
            karst::uitest::Focus(from);
            karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
            EXPECT_EQ(FocusedName(form), to) << from->Name;
        }
        EXPECT_EQ(c.cobDisKind->Text, "平均年限法");

        // Enter in 固定资产类别 opens its picker; the category taken, the
        // card goes on at 规格型号 (it used to land on the page tabs, so
        // the next keys typed went nowhere or into 固定资产编号).
        struct PickCase {
            TSLabelBtnEdit* edit;
            const char* picked;
            const char* id;
            TControl* next;
        } cases[] = {{c.edtFixType, "机器设备", "2", c.edtStand},
                     {c.edtState, "使用中", "13", c.edtOrgAmount},
                     {c.edtDid, "财务部", "00002", c.edtAddDec}};
        for (const PickCase& k : cases) {
            SCOPED_TRACE(k.picked);
            karst::uitest::Focus(k.edit);
            PickInPicker(k.picked);
            karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
            Modal.Verify();
            EXPECT_EQ(std::string(k.edit->Text), k.picked);
            EXPECT_EQ(Trim(std::string(k.edit->Typeid)), k.id);
            EXPECT_EQ(FocusedName(form), std::string(k.next->Name));
        }
        form.ModalResult = mrCancel;
    });
    Click(list->btnAdd);
    Modal.Verify();
}

// The monthly figures follow every field they are worked from, in whatever
// order the operator fills them: a residual rate, a residual value or a net
// value typed after the life used to leave the amount of a card without
// them (12,000 over 36 months showed 333.33 with a residual of 600).
TEST_F(AssetOperatorTest, TheMonthlyDepreciationFollowsFiguresTypedAfterTheLife)
{
    TfrmCapitalList* list = OpenAssetList('A');
    ASSERT_NE(list, nullptr);
    Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        const auto type = [&](TSLabelBtnEdit* e, const char* text) {
            e->Text = "";
            karst::uitest::Focus(e);
            TControl* typed = form.ActiveControl;
            karst::uitest::TypeText(typed, text);
            karst::uitest::PressKey(typed, VK_TAB);
        };
        const auto shown = [](TSLabelBtnEdit* e) { return Trim(std::string(e->Text)); };
        type(c.edtOrgAmount, "12000");
        type(c.edtPreMonth, "36");
        EXPECT_EQ(shown(c.edtMonthAmount), "333.33");
        struct Step {
            TSLabelBtnEdit* edit;
            const char* typed;
            const char* amount;   // (net value - residual value) / 36
            const char* rate;     // of the cost, 12,000
        } steps[] = {{c.edtPreRate, "5", "316.67", "2.64"},          // residual 600
                     {c.edtPreValue, "1200", "300", "2.5"},          // residual 1,200
                     {c.edtNetValue, "9000", "216.67", "1.81"}};     // 3,000 depreciated
        for (const Step& k : steps) {
            SCOPED_TRACE(k.edit->Name);
            type(k.edit, k.typed);
            EXPECT_EQ(shown(c.edtMonthAmount), k.amount);
            EXPECT_EQ(shown(c.edtMonthRate), k.rate);
        }
        EXPECT_EQ(shown(c.edtPreValue), "1200");
        EXPECT_EQ(shown(c.AddUpAmount), "3000");
        form.ModalResult = mrCancel;
    });
    Click(list->btnAdd);
    Modal.Verify();
}

TEST_F(AssetOperatorTest, ImpairmentAndChangeStartAtTheirOwnField)
{
    const long long gd1 = CardId("GD001");
    const double ori = Card(gd1, "OriAmount");
    TfrmCapitalList* j = OpenAssetList('J');
    ASSERT_NE(j, nullptr);
    j->GrdMain->Row = j->GrdMain->FindRow("PerSoncode", "GD001");
    Modal.ExpectForm("TfrmInputCapital", [this](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        // The operator types the new impairment at once.
        ASSERT_EQ(FocusedName(form), "edtLessFix");
        TControl* typed = form.ActiveControl;
        karst::uitest::Focus(typed);   // the dialog is the active window
        karst::uitest::TypeText(typed, "800");
        EXPECT_EQ(Trim(std::string(c.edtLessFix->Text)), "800");   // over the "0" shown, not after it
        karst::uitest::PressKey(typed, VK_TAB);
        // Net value and the month follow: (60000 - 14000 - 800) / (72 - 26).
        EXPECT_EQ(Trim(std::string(c.edtNetValue->Text)), "45200");
        EXPECT_EQ(Trim(std::string(c.edtMonthAmount->Text)), "982.61");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(j->btnChange);
    Modal.Verify();
    EXPECT_NEAR(Card(gd1, "ReduceAmount"), 800, 1e-9);
    const long long bil = Scalar("select BilId from d_GD_Change where Kind = 'J' and Cid = " + std::to_string(gd1)).toInt64();
    EXPECT_EQ(VoucherLines(bil), (std::vector<std::string>{"0000100013:0.00:800.00", "0000400009:800.00:0.00"}));
    ExpectBooksHold("impairment typed at its field");

    TfrmCapitalList* b = OpenAssetList('B');
    ASSERT_NE(b, nullptr);
    b->GrdMain->Row = b->GrdMain->FindRow("PerSoncode", "GD001");
    // 变更 and 修改 of the changes list both open the change card.
    for (TKarstTButton* button : {b->btnChange, b->btnEdit}) {
        SCOPED_TRACE(std::string(button->Caption));
        ASSERT_TRUE(button->Visible);
        Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
            EXPECT_EQ(dynamic_cast<TfrmInputCapital&>(form).Title, "固定资产变更");
            EXPECT_EQ(FocusedName(form), "edtState");
            form.ModalResult = mrCancel;
        });
        Click(button);
        Modal.Verify();
    }
    EXPECT_NEAR(Card(gd1, "OriAmount"), ori, 1e-9);
}

// A residual rate worked out from a typed residual value has more than two
// decimals (888.92 of 40000 is 2.2223%): the card keeps them, so the
// residual value it works from the rate is the card's own and the rate a
// change saves is the one the card had. Read as an amount (2.22) the
// impairment card showed 888 and a month of 1091.91 where the server books
// 1091.88, and a change of the original value saved 2.22% and a residual
// value of 1154.40.
TEST_F(AssetOperatorTest, ResidualRateKeepsItsDecimalsThroughImpairmentAndChange)
{
    const long long gd2 = CardId("GD002");
    const double rate = Card(gd2, "RemainRate");
    ASSERT_NEAR(rate, 2.2223, 1e-9);
    TfrmCapitalList* j = OpenAssetList('J');
    ASSERT_NE(j, nullptr);
    j->GrdMain->Row = j->GrdMain->FindRow("PerSoncode", "GD002");
    Modal.ExpectForm("TfrmInputCapital", [this](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        karst::uitest::Focus(c.edtLessFix);
        c.edtLessFix->Text = "500";
        karst::uitest::PressKey(form.ActiveControl, VK_TAB);
        EXPECT_EQ(Trim(std::string(c.edtNetValue->Text)), "29277.78");
        EXPECT_EQ(Trim(std::string(c.edtPreValue->Text)), "888.92");
        // (29277.78 - 888.92) / 26
        EXPECT_EQ(Trim(std::string(c.edtMonthAmount->Text)), "1091.88");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(j->btnChange);
    Modal.Verify();
    EXPECT_NEAR(Card(gd2, "MonthAmount"), 1091.88, 1e-9);
    EXPECT_NEAR(Card(gd2, "PreValue"), 888.92, 1e-9);

    TfrmCapitalList* b = OpenAssetList('B');
    ASSERT_NE(b, nullptr);
    b->GrdMain->Row = b->GrdMain->FindRow("PerSoncode", "GD002");
    Modal.ExpectForm("TfrmInputCapital", [this](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        karst::uitest::Focus(c.edtOrgAmount);
        c.edtOrgAmount->Text = "52000";
        karst::uitest::PressKey(form.ActiveControl, VK_TAB);
        // 52000 * 2.2223%
        EXPECT_EQ(Trim(std::string(c.edtPreValue->Text)), "1155.596");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(b->btnChange);
    Modal.Verify();
    EXPECT_NEAR(Card(gd2, "OriAmount"), 52000, 1e-9);
    EXPECT_NEAR(Card(gd2, "RemainRate"), rate, 1e-9);
    // Saved as an amount, in cents.
    EXPECT_NEAR(Card(gd2, "PreValue"), 1155.60, 1e-9);
    ExpectBooksHold("residual rate through an impairment and a change");
}

// From the keyboard alone: a new card takes the first keys typed into its
// number (the page tabs held the focus), and a decrease picks its asset and
// its way with Enter (both fields take no typing, and Enter only moved on,
// so no decrease could be made without the mouse).
TEST_F(AssetOperatorTest, NewCardAndDecreaseAreFilledFromTheKeyboard)
{
    TfrmCapitalList* a = OpenAssetList('A');
    ASSERT_NE(a, nullptr);
    Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        ASSERT_EQ(FocusedName(form), "edtPerSonCode");
        karst::uitest::TypeText(form.ActiveControl, "GD901");
        EXPECT_EQ(std::string(c.edtPerSonCode->Text), "GD901");
        form.ModalResult = mrCancel;
    });
    Click(a->btnAdd);
    Modal.Verify();

    const long long gd2 = CardId("GD002");
    TfrmCapitalList* d = OpenAssetList('D');
    ASSERT_NE(d, nullptr);
    Modal.ExpectForm("TfrmCapitalDec", [this](TForm& form) {
        auto& dec = dynamic_cast<TfrmCapitalDec&>(form);
        karst::uitest::Focus(dec.edtPerSonCode);   // the dialog is the active window
        PickInPicker("服务器");
        karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
        Modal.Verify();
        EXPECT_EQ(std::string(dec.edtPerSonCode->Text), "GD002");
        EXPECT_EQ(std::string(dec.edtFullNAME->Text), "服务器");
        // Enter goes on past the name and the date to the way.
        karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
        karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
        ASSERT_EQ(FocusedName(form), "edtAddDec");
        PickInPicker("报废");
        karst::uitest::PressKey(form.ActiveControl, VK_RETURN);
        Modal.Verify();
        EXPECT_EQ(std::string(dec.edtAddDec->Text), "报废");
        EXPECT_EQ(FocusedName(form), "edtMemo");
        ExpectMsg("保存成功！");
        Click(dec.btnOk);
    });
    Click(d->btnAdd);
    Modal.Verify();
    EXPECT_EQ(Card(gd2, "kind"), 1);
    EXPECT_EQ(Num("select WayId from d_GD_Change where Kind = 'D' and Cid = " + std::to_string(gd2)), 10);
    ExpectBooksHold("decrease from the keyboard");
}

// An impairment typed exactly down to the residual value (40000 - 10222.22
// - 888.92) is taken: the card and the server compare the amounts in cents.
TEST_F(AssetOperatorTest, ImpairmentDownToTheResidualValueIsTaken)
{
    const long long gd2 = CardId("GD002");
    TfrmCapitalList* j = OpenAssetList('J');
    ASSERT_NE(j, nullptr);
    j->GrdMain->Row = j->GrdMain->FindRow("PerSoncode", "GD002");
    Modal.ExpectForm("TfrmInputCapital", [this](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        TControl* typed = form.ActiveControl;
        karst::uitest::Focus(typed);
        karst::uitest::TypeText(typed, "28888.86");
        karst::uitest::PressKey(typed, VK_TAB);
        EXPECT_EQ(Trim(std::string(c.edtNetValue->Text)), "888.92");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(j->btnChange);
    Modal.Verify();
    EXPECT_NEAR(Card(gd2, "ReduceAmount"), 28888.86, 1e-9);
    ExpectBooksHold("impaired down to the residual value");
}

TEST_F(AssetOperatorTest, ConditionLineNamesThePeriodQueried)
{
    // The period list of the box: 本月, 01 .. 12.
    struct Case {
        int index;
        const char* line;
    } cases[] = {{1, "会计期间:1  "}, {0, "会计期间:3  "}, {2, "会计期间:2  "}};
    Modal.ExpectForm("TfrmCapitalConbox", [](TForm& f) { Click(dynamic_cast<TfrmCapitalConbox&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "固定资产折旧表");
    auto* q = Child<TfrmCapitalQuery>();
    ASSERT_NE(q, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        Modal.ExpectForm("TfrmCapitalConbox", [&k](TForm& f) {
            auto& box = dynamic_cast<TfrmCapitalConbox&>(f);
            karst::uitest::SelectItem(box.cobPeriod, k.index);
            Click(box.btnOk);
        });
        Click(q->btnCondition);
        Modal.Verify();
        EXPECT_EQ(std::string(q->edtCondition->Text), k.line);
        // The table holds the period asked: a run row of period 2 only
        // when period 2 or later is queried.
        const int periodTwo = q->GrdMain->FindRow("Period", "2");
        EXPECT_EQ(periodTwo > 0, k.index == 0 || k.index >= 2);
    }
}

// The box is run from the keyboard: Enter in the period list moves on to
// 确定, and Enter there confirms it.
TEST_F(AssetOperatorTest, TheConditionBoxIsConfirmedWithEnterFromThePeriodList)
{
    bool movedOn = false;
    Modal.ExpectForm("TfrmCapitalConbox", [&movedOn](TForm& f) {
        auto& box = dynamic_cast<TfrmCapitalConbox&>(f);
        karst::uitest::SelectItem(box.cobPeriod, 2);
        karst::uitest::Focus(box.cobPeriod);
        karst::uitest::PressKey(box.cobPeriod, VK_RETURN);
        karst::uitest::ProcessEvents();
        movedOn = QApplication::focusWidget() == box.btnOk;
        if (movedOn) karst::uitest::PressKey(box.btnOk, VK_RETURN);
        if (box.ModalResult() == mrNone) Click(box.btnCancel);
    });
    OpenFunctionByCaption(0, 0, "固定资产折旧表");
    Modal.Verify();
    EXPECT_TRUE(movedOn) << "Enter in the period list left the focus where it was";
    auto* q = Child<TfrmCapitalQuery>();
    ASSERT_NE(q, nullptr) << "the box was not confirmed";
    EXPECT_EQ(std::string(q->edtCondition->Text), "会计期间:2  ");
}

TEST_F(AssetOperatorTest, OpeningCardWithADayThatDoesNotExistIsRefused)
{
    // Before the books start a card is an opening asset: no voucher, whose
    // store would have checked its date.
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const auto cards = [this] { return Num("select count(*) from d_GD_Captial"); };
    const double before = cards();
    TfrmCapitalList* list = OpenAssetList('A');
    ASSERT_NE(list, nullptr);
    Modal.ExpectForm("TfrmInputCapital", [&](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        const std::pair<TSLabelBtnEdit*, const char*> typed[] = {
            {c.edtPerSonCode, "GD601"}, {c.edtFullName, "叉车"}, {c.edtOrgAmount, "36000"}, {c.AddUpAmount, "6000"},
            {c.edtPreMonth, "60"},      {c.edtEverMonth, "10"}};
        for (auto [edit, text] : typed) {
            karst::uitest::Focus(edit);
            karst::uitest::TypeText(form.ActiveControl, text);
            karst::uitest::PressKey(form.ActiveControl, VK_TAB);
        }
        for (auto [edit, text, id] : {std::tuple{c.edtFixType, "运输设备", "3"}, {c.edtDid, "销售部", "00004"},
                                      {c.edtAddDec, "购入", "5"}, {c.edtState, "使用中", "13"},
                                      {c.edtBid, "管理费用", "0000400007"}}) {
            edit->Text = text;
            edit->Typeid = id;
        }
        // (36000 - 6000) / (60 - 10)
        EXPECT_EQ(Trim(std::string(c.edtMonthAmount->Text)), "600");
        const auto typeDate = [&](const char* text) {
            c.edtDate->Text = "";
            karst::uitest::Focus(c.edtDate);
            karst::uitest::TypeText(form.ActiveControl, text);
            EXPECT_EQ(std::string(c.edtDate->Text), text);
        };
        typeDate("2025-12-32");
        ExpectMsg("输入日期错误！");
        Click(c.btnOk);
        EXPECT_EQ(cards(), before);
        typeDate("2025-12-31");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(list->btnAdd);
    Modal.Verify();
    EXPECT_EQ(cards(), before + 1);
    const long long id = CardId("GD601");
    EXPECT_EQ(Scalar("select substr(InDate, 1, 10) from d_GD_Captial where Id = " + std::to_string(id)).toString(),
              "2025-12-31");
    EXPECT_EQ(Card(id, "BilId"), 0);
    EXPECT_NEAR(Card(id, "MonthAmount"), 600, 1e-9);
}

TEST_F(AssetOperatorTest, WorkTypedRunAndReportedWithTheAssetsTotalWork)
{
    // A drilling rig of 12000 depreciated by its work: 8000 hours in all,
    // 2000 of them before; entered in February, so March runs it.
    assettest::CardInput c;
    c.code = "GD701";
    c.name = "钻机";
    c.method = "工作量法";
    c.life = 8000;
    c.used = 2000;
    ASSERT_EQ(SaveCard(c).rc, 0);
    Exec("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where PersonCode = 'GD701'");
    const long long id = CardId("GD701");

    // The operator types this month's 120 hours and saves.
    OpenFunctionByCaption(0, 0, "工作量录入");
    auto* w = Child<TfrmInuptWork>();
    ASSERT_NE(w, nullptr);
    const int wr = w->GrdMain->FindRow("PerSoncode", "GD701");
    ASSERT_GT(wr, 0);
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, w->GrdMain->Columns->ColumnIndex("Num"), wr, "120"));
    ExpectMsg("保存成功！");
    Click(w->btnSave);

    // Marked in the run's list and depreciated: 12000 / (8000 - 2000) * 120.
    OpenFunctionByCaption(0, 0, "计提折旧");
    TfrmCapitalList* run = nullptr;
    for (int i = Main->MDIChildCount() - 1; i >= 0 && !run; --i)
        if (auto* f = dynamic_cast<TfrmCapitalList*>(Main->MDIChildren(i)); f && f->Kind == 'Z')
            run = f;
    ASSERT_NE(run, nullptr);
    const int rr = run->GrdMain->FindRow("PerSoncode", "GD701");
    ASSERT_GT(rr, 0);
    EXPECT_NEAR(StrToAmount(Trim(run->GrdMain->GetCellByName("MonthAmount", rr))), 240, 0.001);
    run->GrdMain->Row = rr;
    run->GridDblClick();
    ExpectMsg("折旧成功");
    Click(run->btnDepreciate);
    EXPECT_NEAR(Card(id, "AddupAmount"), 240, 1e-9);
    ExpectBooksHold("work run through the windows");

    // The work report of March: the rig's total work, the work before the
    // year, March's hours with the running total, the year's subtotal.
    Modal.ExpectForm("TfrmCapitalConbox", [](TForm& f) { Click(dynamic_cast<TfrmCapitalConbox&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "累计工作量查询");
    Modal.Verify();
    auto* q = Child<TfrmCapitalQuery>();
    ASSERT_NE(q, nullptr);
    const int head = q->GrdMain->FindRow("PerSoncode", "GD701");
    ASSERT_GT(head, 0);
    const auto cell = [q](const char* field, int row) { return StrToFloatDef(Trim(q->GrdMain->GetCellByName(field, row)), -1); };
    EXPECT_EQ(cell("PreMonth", head), 8000);
    EXPECT_EQ(Trim(q->GrdMain->GetCellByName("Period", head)), "期初");
    EXPECT_EQ(cell("Num", head), 2000);
    EXPECT_EQ(cell("Period", head + 1), 3);
    EXPECT_EQ(cell("Num", head + 1), 120);
    EXPECT_EQ(cell("NumTotal", head + 1), 2120);
    EXPECT_EQ(Trim(q->GrdMain->GetCellByName("FullName", head + 2)), "小计");
    EXPECT_EQ(cell("Num", head + 2), 120);
}

TEST_F(AssetOperatorTest, AssetListShowsTheValuesOfThePeriodAsked)
{
    // GD001 of the demo: 60000 at the start of the year with 12000
    // depreciated before it, 1000 a month in January and February. In March
    // it is written down by 800 and its original value raised to 66000.
    const long long gd1 = CardId("GD001");
    assettest::CardInput c;
    const auto card = Query("select Did, Eid, StateId, RemainRate, PreValue, DisKind, Life, BId from d_GD_Captial where Id = " +
                            std::to_string(gd1));
    ASSERT_EQ(card.rows.size(), 1u);
    const auto& v = card.rows[0];
    c.did = Trim(v[0].toString());
    c.eid = Trim(v[1].toString());
    c.state = v[2].toInt64();
    c.rate = v[3].toDouble();
    c.preValue = v[4].toDouble();
    c.method = Trim(v[5].toString());
    c.life = v[6].toDouble();
    c.bid = Trim(v[7].toString());
    c.ori = 60000;
    ASSERT_EQ(Change('J', gd1, c, 800).rc, 0);
    c.ori = 66000;
    ASSERT_EQ(Change('B', gd1, c, 800).rc, 0);
    ExpectBooksHold("impairment and change");

    // 24 months were depreciated before the year, one more each month.
    struct Case {
        int index;   // in the box's period list: 0 本月 (March), else the month
        double ori, lessFix, openingNet, net, year, used;
    } cases[] = {
        // The opening net value is the start of the year's: 60000 - 12000.
        {0, 66000, 800, 48000, 66000 - 12000 - 2000 - 800, 2000, 26},
        {1, 60000, 0, 48000, 60000 - 12000 - 1000, 1000, 25},
        {2, 60000, 0, 48000, 60000 - 12000 - 2000, 2000, 26},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        Modal.ExpectForm("TfrmCapitalConbox", [&k](TForm& f) {
            auto& box = dynamic_cast<TfrmCapitalConbox&>(f);
            karst::uitest::SelectItem(box.cobPeriod, k.index);
            Click(box.btnOk);
        });
        OpenFunctionByCaption(0, 0, "固定资产清单");
        Modal.Verify();
        auto* q = Child<TfrmCapitalQuery>();
        ASSERT_NE(q, nullptr);
        const int row = q->GrdMain->FindRow("PerSoncode", "GD001");
        ASSERT_GT(row, 0);
        const auto cell = [&](const char* field) { return StrToAmount(Trim(q->GrdMain->GetCellByName(field, row))); };
        EXPECT_NEAR(cell("OriAmount"), k.ori, 0.001);
        EXPECT_NEAR(cell("LessFix"), k.lessFix, 0.001);
        EXPECT_NEAR(cell("IiniAmount"), 12000, 0.001);
        EXPECT_NEAR(cell("AddUpAmount"), k.year, 0.001);
        EXPECT_NEAR(cell("INetvalue"), k.openingNet, 0.001);
        EXPECT_NEAR(cell("Netvalue"), k.net, 0.001);
        EXPECT_NEAR(cell("Evermonth"), k.used, 0.001);
        // Net value = original - accumulated - impairment, as shown.
        EXPECT_NEAR(cell("Netvalue"), cell("OriAmount") - cell("Total") - cell("LessFix"), 0.001);
        delete q;
    }
    // The depreciation table of January shows January's original value
    // and months.
    Modal.ExpectForm("TfrmCapitalConbox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmCapitalConbox&>(f);
        karst::uitest::SelectItem(box.cobPeriod, 1);
        Click(box.btnOk);
    });
    OpenFunctionByCaption(0, 0, "固定资产折旧表");
    Modal.Verify();
    auto* d = Child<TfrmCapitalQuery>();
    ASSERT_NE(d, nullptr);
    const int head = d->GrdMain->FindRow("PerSoncode", "GD001");
    ASSERT_GT(head, 0);
    EXPECT_NEAR(StrToAmount(Trim(d->GrdMain->GetCellByName("OriAmount", head))), 60000, 0.001);
    EXPECT_NEAR(StrToAmount(Trim(d->GrdMain->GetCellByName("Evermonth", head))), 25, 0.001);
}

} // namespace
