// The piece-rate windows opened from the menu on the demo set: work
// classes and orders kept in their lists, single records added, changed
// and deleted with the amount and the list's price checked against the
// records, bad input refused with nothing written, and the period lock of
// both builds.
#include "PieceRateFixture.h"

#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "PieceRateCommon.h"
#include "uChoicePeriod.h"
#include "uInterface.h"
#include "uPayDetail.h"
#include "uPieceRate.h"
#include "uPieceRateStat.h"
#include "uPrintData.h"
#include "uWorkEdit.h"
#include "uWorkList.h"

#include <cmath>

using karst::uitest::Click;
using prtest::Num;

namespace {

class PieceRateWindowTest : public prtest::PieceRateTest {
protected:
    void TearDown() override
    {
        karst::cashpay::SetPieceRateSecondBuild(false);
        prtest::PieceRateTest::TearDown();
    }
    // Opens 计件工资 choosing the period entry `index` (0 = 本月).
    TfrmPieceRate* OpenList(int index)
    {
        Modal.ExpectForm("TfrmChoicePeriod", [index](TForm& f) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
            d.PeriodChoice->ItemIndex = index;
            Click(d.btnOk);
        });
        OpenFunctionByCaption(0, 0, "计件工资");
        return Child<TfrmPieceRate>();
    }
    // Two work classes, three orders; the class and order ids by code.
    void Plant()
    {
        Assembly = AddClass("C1", "装配");
        Packing = AddClass("C2", "包装");
        Screw = AddOrder("O1", "拧螺丝", Assembly, 0.35);
        Cover = AddOrder("O2", "上盖", Assembly, 1.25);
        Box = AddOrder("O3", "装箱", Packing, 2.05);
    }
    static void PickEmployee(TfrmPieceRateAdd& d, const char* eid, const char* name)
    {
        d.EdtEName->Typeid = eid;
        d.EdtEName->Text = name;
    }
    static int Rows(TVibGrid* g)
    {
        int n = 0;
        for (int r = 1; r < g->RowCount; ++r)
            if (!Trim(g->GetCellByName("ID", r)).empty())
                ++n;
        return n;
    }
    long long Assembly = 0, Packing = 0, Screw = 0, Cover = 0, Box = 0;
};

TEST_F(PieceRateWindowTest, ClassesAndOrdersAreKeptAndEveryOpenListReloaded)
{
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenWorkList", TOpenerArgs{0, 0, 'C'}));
    auto* classes = Child<TfrmWorkList>();
    ASSERT_NE(classes, nullptr);
    OpenFunctionByCaption(0, 0, "计件工序");
    TfrmWorkList* orders = nullptr;
    for (int i = 0; i < Main->MDIChildCount(); ++i)
        if (auto* w = dynamic_cast<TfrmWorkList*>(Main->MDIChildren(i)); w && w->ListKind == 'O')
            orders = w;
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Caption, "计件工序");

    // An order before any class: nothing to choose.
    Modal.ExpectForm("TfrmWorkEdit", [](TForm& f) {
        auto& d = dynamic_cast<TfrmWorkEdit&>(f);
        d.btnOPersonCode->Text = "O1";
        d.btnOName->Text = "拧螺丝";
        d.btnOPrice->Text = "0.35";
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("工种为空，不能增加新的工序！");
    Click(orders->btnAdd);

    // Two classes in one sitting, a duplicate code and name refused between them.
    Modal.ExpectForm("TfrmWorkEdit", [](TForm& f) {
        auto& d = dynamic_cast<TfrmWorkEdit&>(f);
        EXPECT_EQ(d.Caption, "增加工种");
        d.edtCPerson->Text = "C1";
        d.edtCName->Text = "装配";
        karst::uitest::Focus(d.edtCName->InnerEdit());   // the name was typed last
        Click(d.btnOk);
        EXPECT_EQ(std::string(d.edtCName->Text), "");   // ready for the next one
        // ... typed from its code at once.
        EXPECT_EQ(d.ActiveControl, static_cast<TControl*>(d.edtCPerson->InnerEdit()));
        d.edtCPerson->Text = "C1";
        d.edtCName->Text = "包装";
        Click(d.btnOk);
        d.edtCPerson->Text = "C2";
        d.edtCName->Text = "装配";
        Click(d.btnOk);
        d.edtCName->Text = "包装";
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("工种编码不能相同！");
    ExpectMsgDlg("工种名称不能相同！");
    Click(classes->btnAdd);
    EXPECT_EQ(Rows(classes->GrdMain), 2);
    EXPECT_EQ(classes->GrdMain->GetCellByName("CFullName", 2), "包装");

    // Orders: the price checks, the same name in one class refused, in another accepted.
    Modal.ExpectForm("TfrmWorkEdit", [](TForm& f) {
        auto& d = dynamic_cast<TfrmWorkEdit&>(f);
        ASSERT_EQ(d.boxCName->Items->Count(), 2);
        EXPECT_EQ(d.boxCName->ItemIndex, 0);
        d.btnOPersonCode->Text = "O1";
        d.btnOName->Text = "拧螺丝";
        d.btnOPrice->Text = "";
        Click(d.btnOk);
        d.btnOPrice->Text = "0.00";
        Click(d.btnOk);
        d.btnOPrice->Text = "0.35";
        karst::uitest::Focus(d.btnOPrice->InnerEdit());
        Click(d.btnOk);
        EXPECT_EQ(d.ActiveControl, static_cast<TControl*>(d.btnOPersonCode->InnerEdit()));
        d.btnOPersonCode->Text = "O2";
        d.btnOName->Text = "拧螺丝";
        d.btnOPrice->Text = "0.5";
        Click(d.btnOk);
        d.boxCName->ItemIndex = 1;
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("工序单价不能为空！");
    ExpectMsgDlg("工序单价不能为零！");
    ExpectMsgDlg("同一工种内不能有相同名字的两个工序,请修改！");
    Click(orders->btnAdd);
    ASSERT_EQ(Rows(orders->GrdMain), 2);
    EXPECT_EQ(orders->GrdMain->GetCellByName("CFullName", 2), "包装");
    EXPECT_DOUBLE_EQ(Num(orders->GrdMain->GetCellByName("Price", 1)), 0.35);

    // Renaming a class shows in the order list too.
    classes->GrdMain->Row = 2;
    Modal.ExpectForm("TfrmWorkEdit", [](TForm& f) {
        auto& d = dynamic_cast<TfrmWorkEdit&>(f);
        EXPECT_EQ(d.Caption, "修改工种信息");
        EXPECT_EQ(std::string(d.edtCPerson->Text), "C2");
        d.edtCName->Text = "打包";
        Click(d.btnOk);
    });
    Click(classes->btnEdit);
    EXPECT_EQ(orders->GrdMain->GetCellByName("CFullName", 2), "打包");

    // A class in use stays; an unused order goes.
    classes->GrdMain->Row = 1;
    ExpectMsgDlg("是否删除当前项目", "Yes");
    ExpectMsgDlg("该工种已使用，不能删除！");
    Click(classes->btnDelete);
    EXPECT_EQ(Rows(classes->GrdMain), 2);
    orders->GrdMain->Row = 2;
    ExpectMsgDlg("是否删除当前项目", "Yes");
    Click(orders->btnDelete);
    EXPECT_EQ(Rows(orders->GrdMain), 1);
    EXPECT_EQ(Count("d_Gz_WorkOrder"), 1);
}

// Keyed with Enter alone, as a clerk does: the code, the name, the price,
// the class list (the second class picked with the arrow key), then OK.
TEST_F(PieceRateWindowTest, AnOrderIsKeyedWithEnterAloneThroughTheClassList)
{
    Plant();
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenWorkList", TOpenerArgs{0, 0, 'O'}));
    auto* orders = Child<TfrmWorkList>();
    ASSERT_NE(orders, nullptr);
    Modal.ExpectForm("TfrmWorkEdit", [](TForm& f) {
        auto& d = dynamic_cast<TfrmWorkEdit&>(f);
        auto key = [](WORD k) { karst::uitest::PressKeyOn(QApplication::focusWidget(), k); };
        karst::uitest::Focus(d.btnOPersonCode->InnerEdit());
        karst::uitest::TypeText(d.btnOPersonCode->InnerEdit(), "O9");
        key(VK_RETURN);
        karst::uitest::TypeText(d.btnOName->InnerEdit(), "Sand");
        key(VK_RETURN);
        karst::uitest::TypeText(d.btnOPrice->InnerEdit(), "0.8");
        key(VK_RETURN);
        EXPECT_TRUE(d.boxCName->Focused());
        key(VK_DOWN);
        EXPECT_EQ(d.boxCName->ItemIndex, 1);
        key(VK_RETURN);
        EXPECT_FALSE(d.boxCName->Focused());
        key(VK_RETURN);
        EXPECT_EQ(std::string(d.btnOPersonCode->Text), "");   // saved, ready for the next
        Click(d.btnCancel);
    });
    Click(orders->btnAdd);
    ASSERT_EQ(Rows(orders->GrdMain), 4);
    EXPECT_EQ(orders->GrdMain->GetCellByName("CFullName", 4), "包装");
    EXPECT_DOUBLE_EQ(Num(orders->GrdMain->GetCellByName("Price", 4)), 0.8);
}

TEST_F(PieceRateWindowTest, RecordsAreAddedChangedAndDeletedWithTheirAmounts)
{
    Plant();
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Period, 3);
    EXPECT_TRUE(f->btnAdd->Enabled);

    struct Entry {
        const char* eid;
        const char* name;
        int cls, order;   // items of the two lists
        const char* num;
        double price;
    };
    const Entry entries[] = {{"00001", "张伟", 0, 0, "12", 0.35}, {"00002", "李娜", 0, 1, "3.5", 1.25},
                             {"00001", "张伟", 1, 0, "7", 2.05}};
    for (const Entry& e : entries) {
        Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
            auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
            EXPECT_EQ(d.Caption, "增加计件工资");
            EXPECT_EQ(d.LabDate->DateText(), LoginDateText);
            PickEmployee(d, e.eid, e.name);
            karst::uitest::SelectItem(d.BoxWorkClass, e.cls);
            karst::uitest::SelectItem(d.BoxWorkOrder, e.order);
            EXPECT_DOUBLE_EQ(Num(d.EdtPrice->Text), e.price);
            d.EdtNum->Text = e.num;
            EXPECT_DOUBLE_EQ(Num(d.EdtAmount->Text), std::round(Num(e.num) * e.price * 100) / 100);
            Click(d.btnOk);
        });
        Click(f->btnAdd);
    }
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(Rows(g), 3);
    double total = 0;
    for (int r = 1; r <= 3; ++r) {
        const double num = Num(g->GetCellByName("Num", r)), amount = Num(g->GetCellByName("Amount", r));
        EXPECT_NEAR(Num(g->GetCellByName("Price", r)), std::round(amount / num * 100) / 100, 1e-9) << r;
        total += amount;
    }
    // 12 × 0.35 + 3.5 × 1.25 (4.375 → 4.38) + 7 × 2.05
    EXPECT_NEAR(total, 4.2 + 4.38 + 14.35, 1e-9);
    EXPECT_NEAR(Scalar("select sum(Amount) from d_Gz_PieceRate").toDouble(), total, 1e-9);

    // Typing the amount gives the quantity; with no price the quantity stays.
    g->Row = 1;
    const std::string firstId = g->GetCellByName("ID", 1);
    Modal.ExpectForm("TfrmPieceRateAdd", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        EXPECT_EQ(d.Caption, "修改计件工资");
        EXPECT_EQ(std::string(d.EdtEName->Text), "张伟");
        EXPECT_EQ(d.BoxWorkOrder->Text, "拧螺丝");
        d.EdtAmount->Text = "7";
        EXPECT_DOUBLE_EQ(Num(d.EdtNum->Text), 20);
        EXPECT_DOUBLE_EQ(Num(d.EdtAmount->Text), 7);
        d.EdtPrice->Text = "";
        d.EdtAmount->Text = "9";
        EXPECT_DOUBLE_EQ(Num(d.EdtNum->Text), 20);
        d.EdtPrice->Text = "0.35";
        d.EdtAmount->Text = "7";
        Click(d.btnOk);
    });
    Click(f->btnEdit);
    const int row = g->FindRow("ID", firstId);
    ASSERT_GT(row, 0);
    EXPECT_DOUBLE_EQ(Num(g->GetCellByName("Num", row)), 20);
    EXPECT_DOUBLE_EQ(Num(g->GetCellByName("Amount", row)), 7);

    g->Row = row;
    ExpectMsgDlg("是否删除当前数据，删除后将不能恢复？", "No");
    Click(f->btnDeleted);
    EXPECT_EQ(Rows(g), 3);
    ExpectMsgDlg("是否删除当前数据，删除后将不能恢复？", "Yes");
    Click(f->btnDeleted);
    EXPECT_EQ(Rows(g), 2);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 2);
}

// A quantity with decimals at a unit price is paid what it comes to by
// hand, rounded half up to the cent: 0.7 × 0.35 = 0.245 is 0.25, although
// the binary product lies a hair below 0.245. The line dialog of a
// template shows the amount its template lists, and a typed amount gives
// the quantity it buys the same way.
TEST_F(PieceRateWindowTest, AQuantityWithDecimalsIsPaidWhatItComesToByHand)
{
    Plant();
    const long long sand = AddOrder("O4", "打磨", Packing, 0.15), wipe = AddOrder("O5", "擦拭", Packing, 0.4);
    ASSERT_GT(sand, 0);
    ASSERT_GT(wipe, 0);
    struct Case {
        int cls, order;
        const char* num;
        const char* amount;
    };
    // 0.7 × 0.35, 1.5 × 0.15, 0.9 × 2.05 = 1.845, 3.3 × 0.15 = 0.495
    const Case cases[] = {{0, 0, "0.7", "0.25"}, {1, 1, "1.5", "0.23"}, {1, 0, "0.9", "1.85"}, {1, 1, "3.3", "0.5"}};
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    for (const Case& k : cases) {
        Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
            auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
            PickEmployee(d, "00001", "张伟");
            karst::uitest::SelectItem(d.BoxWorkClass, k.cls);
            karst::uitest::SelectItem(d.BoxWorkOrder, k.order);
            d.EdtNum->Text = k.num;
            EXPECT_EQ(std::string(d.EdtAmount->Text), k.amount) << k.num << " at " << std::string(d.EdtPrice->Text);
            Click(d.btnOk);
        });
        Click(f->btnAdd);
    }
    EXPECT_NEAR(Scalar("select sum(Amount) from d_Gz_PieceRate").toDouble(), 0.25 + 0.23 + 1.85 + 0.5, 1e-9);

    // 0.09 at 0.4 buys 0.225 pieces: 0.23.
    Modal.ExpectForm("TfrmPieceRateAdd", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        karst::uitest::SelectItem(d.BoxWorkClass, 1);
        karst::uitest::SelectItem(d.BoxWorkOrder, 2);
        ASSERT_DOUBLE_EQ(Num(d.EdtPrice->Text), 0.4);
        d.EdtAmount->Text = "0.09";
        EXPECT_EQ(std::string(d.EdtNum->Text), "0.23");
        Click(d.btnCancel);
    });
    Click(f->btnAdd);

    // The template line of 0.7 at 0.35: the same 0.25 in its list and its dialog.
    const long long mid = Templ("A", 0, "白班");
    ASSERT_GT(mid, 0);
    const long long line = Line("A", mid, "00002", Screw, 0.7);
    ASSERT_GT(line, 0);
    TSClientDataSet lines;
    Line("S", mid, "", 0, 0, 0, line, &lines);
    EXPECT_DOUBLE_EQ(Num(prtest::RowsOf(lines).at(0).at("amount")), 0.25);
    Modal.ExpectForm("TfrmPayDetail", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPayDetail&>(form);
        EXPECT_EQ(std::string(d.btnAmount->Text), "0.25");
        d.btnNum->Text = "1.5";
        d.btnNum->Text = "0.7";
        EXPECT_EQ(std::string(d.btnAmount->Text), "0.25");
        Click(d.btnCancel);
    });
    OpenPayDetail('R', std::to_string(line), std::to_string(mid));
}

TEST_F(PieceRateWindowTest, BadInputIsRefusedAndNothingIsWritten)
{
    // No work order yet: 增加 says so and opens nothing.
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("没有工序信息，请在工序基本信息中增加！");
    Click(f->btnAdd);
    Click(f->btnAddM);   // no template either: silently nothing

    Plant();
    struct Case {
        const char* what;
        const char* eid;
        const char* num;
        std::string date;
        std::string message;
    };
    const std::string after = End.substr(0, 5) + "04-01";
    const Case cases[] = {
        {"no employee", "", "1", End, "请选择员工！"},
        {"quantity 0", "00001", "0", End, "计件数量不能为零！"},
        {"quantity blank", "00001", "", End, "计件数量不能为零！"},
        {"date after the period", "00001", "1", after, "起止时间为从【" + Begin + "】到【" + End + "】！"},
        {"date before the period", "00001", "1", Begin.substr(0, 5) + "02-28", "生产日期应该在本会计期间内"},
    };
    for (const Case& k : cases) {
        Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
            auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
            d.EdtEName->Typeid = k.eid;
            d.EdtEName->Text = *k.eid ? "张伟" : "";
            d.EdtNum->Text = k.num;
            d.LabDate->Date = DateTextToDayNumber(k.date);
            Click(d.btnOk);
            EXPECT_EQ(d.ModalResult, mrNone) << k.what;
            Click(d.btnCancel);
        });
        ExpectMsgDlg(k.message);
        Click(f->btnAdd);
        EXPECT_EQ(Count("d_Gz_PieceRate"), 0) << k.what;
    }
    // A deleted employee and an order removed behind the dialog's back.
    Exec("update d_Employee set deleted = 1 where Id = '00005'");
    Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        d.EdtEName->Typeid = "00005";
        d.EdtEName->Text = "陈静";
        Click(d.btnOk);
        d.EdtEName->Typeid = "00001";
        d.EdtEName->Text = "张伟";
        Exec("delete from d_Gz_WorkOrder where id = " + std::to_string(Screw));
        Click(d.btnOk);
        EXPECT_EQ(d.ModalResult, mrNone);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("该职员已被删除！");
    ExpectMsgDlg("该工序已被删除！");
    Click(f->btnAdd);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
}

// A minus typed into 合计金额 turns the quantity negative behind the
// quantity's own refusal of negatives: the save refuses it, and the server
// takes no record of a negative quantity, nor of an amount against the
// order's price.
TEST_F(PieceRateWindowTest, ANegativeAmountIsRefusedLikeANegativeQuantity)
{
    Plant();
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        d.EdtEName->Typeid = "00001";
        d.EdtEName->Text = "张伟";
        d.EdtAmount->Text = "-35";   // as a paste puts it
        EXPECT_EQ(std::string(d.EdtNum->Text), "-100");
        ExpectMsgDlg("不能录入负数！");
        Click(d.btnOk);
        EXPECT_EQ(d.ModalResult, mrNone);
        Click(d.btnCancel);
    });
    Click(f->btnAdd);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
    // Straight to the server.
    for (const auto& [num, amount] : {std::pair{-100.0, -35.0}, {100.0, -35.0}, {-100.0, 35.0}})
        EXPECT_LT(DmExecuteProc("d_Gz_PieceRate;1",
                                {"@szMode", "@szID", "@szEID", "@szDateBegin", "@szDateEnd", "@szDate", "@szOID", "@szNum",
                                 "@szAmount"},
                                {Variant("A"), Variant(0), Variant("00001"), Variant(Begin), Variant(End), Variant(End),
                                 Variant(Screw), Variant(num), Variant(amount)}),
                  0)
            << num << " " << amount;
    EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
}

// The lock rule: PaySet "1", a period before the current one, and in the
// first build only the list read's return value 1.
TEST_F(PieceRateWindowTest, TheLockRuleOfBothBuilds)
{
    struct Case {
        const char* paySet;
        int period;
        int listResult;
        bool lockedFirst, lockedSecond;
    };
    const Case cases[] = {
        {"1", 3, 0, true, true},   {"1", 4, 1, true, true},   {"0", 2, 0, true, true}, {"", 2, 1, true, true},
        {"0", 3, 1, true, false},  {"", 3, 1, true, false},   {"0", 3, 0, false, false}, {"", 4, 0, false, false},
        {" 1 ", 3, 0, true, true}, {"0", 4, -1, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PieceRatePeriodLocked(k.paySet, k.period, 3, k.listResult, false), k.lockedFirst)
            << k.paySet << " " << k.period << " " << k.listResult;
        EXPECT_EQ(PieceRatePeriodLocked(k.paySet, k.period, 3, k.listResult, true), k.lockedSecond)
            << k.paySet << " " << k.period << " " << k.listResult;
    }

    // On the demo: March allocated without records (empty list, return 1),
    // February before the current period, April open.
    Plant();
    AllocateMarch();
    struct Window {
        int index;
        bool second;
        bool enabled;
    };
    for (const Window& w : {Window{0, false, false}, Window{0, true, true}, Window{2, false, false},
                            Window{2, true, false}, Window{4, false, true}, Window{4, true, true}}) {
        karst::cashpay::SetPieceRateSecondBuild(w.second);
        TfrmPieceRate* f = OpenList(w.index);
        ASSERT_NE(f, nullptr);
        for (TKarstTButton* b : {f->btnAddM, f->btnAdd, f->btnEdit, f->btnDeleted})
            EXPECT_EQ(b->Enabled, w.enabled) << "period entry " << w.index << (w.second ? " second build" : "");
        delete f;
    }
    // The second build leaves March's buttons on, but the server refuses.
    karst::cashpay::SetPieceRateSecondBuild(true);
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    Modal.ExpectForm("TfrmPieceRateAdd", [](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        d.EdtEName->Typeid = "00001";
        d.EdtEName->Text = "张伟";
        Click(d.btnOk);
        Click(d.btnCancel);
    });
    ExpectMsgDlg("数据操作失败!(错误编码：-3)");
    Click(f->btnAdd);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
    delete f;

    // With records, every row carries PaySet "1": locked in both builds, and
    // double-click does nothing.
    Exec("delete from d_GZ_BaseSalary where Eid = '-1'");
    ASSERT_GT(Piece("A", 0, "00001", Begin, Screw, 2, 0.7), 0);
    AllocateMarch();
    f = OpenList(0);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnAdd->Enabled);
    f->GrdMain->Row = 1;
    f->GridDblClick();   // an unexpected dialog would fail the test
}

TEST_F(PieceRateWindowTest, CancellingThePeriodOpensNothing)
{
    Modal.AnswerForm("TfrmChoicePeriod", mrCancel);
    OpenFunctionByCaption(0, 0, "计件工资");
    EXPECT_EQ(Child<TfrmPieceRate>(), nullptr);
}

} // namespace

namespace {

// A report library that records what it is handed.
class PieceRatePrintRecorder : public TPrintLibrary {
public:
    struct Call {
        std::string name;
        int rows = 0;
    };
    std::vector<Call> calls;
    int RunPrint(void*, const TDataPacket*, const TDataPacket* body, const std::string& name) override
    {
        calls.push_back({name, body ? body->RowCount() : -1});
        return 0;
    }
    int Run_PriveFrm(void*, const TDataPacket*, const TDataPacket* body, const std::string& name, unsigned char) override
    {
        calls.push_back({name, body ? body->RowCount() : -1});
        return 0;
    }
};

TEST_F(PieceRateWindowTest, PrintingHandsTheShownRowsToTheReportLibrary)
{
    Plant();
    ASSERT_GT(Piece("A", 0, "00001", Begin, Screw, 2, 0.7), 0);
    ASSERT_GT(Piece("A", 0, "00002", Begin, Box, 3, 6.15), 0);
    PieceRatePrintRecorder printer;
    TPrintLibrary* previous = SetPrintLibrary(&printer);
    TfrmPieceRate* list = OpenList(0);
    ASSERT_NE(list, nullptr);
    Click(list->btnPrint);
    Modal.ExpectForm("TfrmChoicePeriod", [](TForm& f) { Click(dynamic_cast<TfrmChoicePeriod&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "计件工资查询");
    auto* pivot = Child<TfrmPieceRateStat>();
    ASSERT_NE(pivot, nullptr);
    Click(pivot->btnPrint);
    SetPrintLibrary(previous);
    ASSERT_EQ(printer.calls.size(), 2u);
    EXPECT_EQ(printer.calls[0].name, "计件工资录入.KTX");
    EXPECT_EQ(printer.calls[1].name, "计件工资查询.KTX");
    // Two records or employees and the totals row.
    EXPECT_EQ(printer.calls[0].rows, 3);
    EXPECT_EQ(printer.calls[1].rows, 3);
}

} // namespace

// A record whose work order has since moved to another class opens with
// the order where it now stands, so that a change of its quantity keeps
// its order; the record keeps the class it was entered with until then.
TEST_F(PieceRateWindowTest, ARecordWhoseOrderMovedClassKeepsItsOrderWhenChanged)
{
    Plant();
    TfrmPieceRate* f = OpenList(0);
    ASSERT_NE(f, nullptr);
    Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        PickEmployee(d, "00001", "张伟");
        karst::uitest::SelectItem(d.BoxWorkClass, 0);
        karst::uitest::SelectItem(d.BoxWorkOrder, 0);
        ASSERT_EQ(d.BoxWorkOrder->Text, "拧螺丝");
        d.EdtNum->Text = "100";
        Click(d.btnOk);
    });
    Click(f->btnAdd);
    ASSERT_EQ(Count("d_Gz_PieceRate"), 1);
    // 拧螺丝 moves from 装配 to 包装.
    Exec("update d_Gz_WorkOrder set Wid = " + std::to_string(Packing) + " where id = " + std::to_string(Screw));
    TVibGrid* g = f->GrdMain;
    g->Row = 1;
    Modal.ExpectForm("TfrmPieceRateAdd", [&](TForm& form) {
        auto& d = dynamic_cast<TfrmPieceRateAdd&>(form);
        EXPECT_EQ(d.BoxWorkClass->Text, "包装");
        EXPECT_EQ(d.BoxWorkOrder->Text, "拧螺丝");
        EXPECT_DOUBLE_EQ(Num(d.EdtPrice->Text), 0.35);
        d.EdtNum->Text = "200";
        EXPECT_DOUBLE_EQ(Num(d.EdtAmount->Text), 70);
        Click(d.btnOk);
    });
    Click(f->btnEdit);
    EXPECT_EQ(Id("select Oid from d_Gz_PieceRate"), Screw);
    EXPECT_DOUBLE_EQ(Scalar("select Num from d_Gz_PieceRate").toDouble(), 200);
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Gz_PieceRate").toDouble(), 70);
}
