// The monthly pay data window on the demo set, end to end: March inherits
// February, the taxes are computed and stored, an edit is kept, a negative
// amount writes nothing, and an allocated month shows its stored tax.
#include "PayrollFixture.h"

#include "KarstToolBar.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "SGrids.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uOpeners.h"
#include "uPayData.h"

#include "platform/core/StrUtils.h"

#include <cmath>

#include <QApplication>

using karst::uitest::Click;

namespace {

class PayDataWindowTest : public paytest::PayrollTest {
protected:
    // Opens the window choosing the period entry `index` (0 = 本月).
    TfrmPayData* Open(int index, bool inherit)
    {
        Modal.ExpectForm("TfrmChoicePeriod", [index](TForm& f) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
            d.PeriodChoice->ItemIndex = index;
            Click(d.btnOk);
        });
        if (inherit)
            ExpectMsgDlg("继承上月工资数据");
        if (!TOpenerTable::Instance().Open("OpenPayData"))
            return nullptr;
        return Child<TfrmPayData>();
    }
    double Stored(const std::string& eid, const std::string& item, int period)
    {
        TSClientDataSet ds;
        DmOpenSQL("select Amount from d_GZ_BaseSalary where Eid = '" + eid + "' and PayItemId = '" + item +
                      "' and [Date] = (select StartDate from d_MonthProc where period = " + std::to_string(period) + ")",
                  &ds);
        return ds.Eof() ? NAN : ds.Fields(0)->AsFloat();
    }
    static double Num(TVibGrid* g, const char* col, int row)
    {
        return StrToFloatLoose(Trim(g->GetCellByName(col, row)), "0.0000");
    }
};

TEST_F(PayDataWindowTest, MarchInheritsFebruaryAndAnEditIsKept)
{
    TfrmPayData* f = Open(0, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Period, "3");
    EXPECT_TRUE(f->btnSave->Enabled);
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 6 + 2);
    EXPECT_EQ(g->GetCellByName("Dname", g->RowCount - 1), "合计");
    const int row = g->FindRow("eid", "00003");
    ASSERT_GT(row, 0);
    EXPECT_DOUBLE_EQ(Num(g, "0001", row), 7000);
    EXPECT_DOUBLE_EQ(Num(g, "YFtotal", row), 8000);
    // The pension takes part in the tax: 8000 - 560 leaves 2440 above the
    // start amount, taxed at 3 %.
    EXPECT_NEAR(Num(g, "0000", row), 73.20, 0.005);
    EXPECT_NEAR(Stored("00003", "0000", 3), 73.20, 0.005);
    EXPECT_NEAR(Num(g, "SFtotal", row), 8000 - 560 - 73.20, 0.005);

    // The edit dialog: a negative amount writes nothing at all.
    g->Row = row;
    Modal.ExpectForm("TfrmEditPayDate", [this](TForm& d) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(d);
        ASSERT_EQ(e.EditItemIds, (std::vector<std::string>{"0001", "0003", "0004"}));
        EXPECT_EQ(std::string(e.edtName->Text), "王芳");
        e.Edits[0]->Text = "7500";
        e.Edits[2]->Text = "-1";
        ExpectMsgDlg("不能输入负数");
        Click(e.btnOk);
        EXPECT_DOUBLE_EQ(Stored("00003", "0001", 3), 7000);
        e.Edits[2]->Text = "600";
        Click(e.btnOk);
    });
    Click(f->btnSave);
    EXPECT_DOUBLE_EQ(Stored("00003", "0001", 3), 7500);
    EXPECT_DOUBLE_EQ(Stored("00003", "0004", 3), 600);
    EXPECT_DOUBLE_EQ(Num(g, "0001", g->FindRow("eid", "00003")), 7500);
    // 8500 - 600 leaves 2900: 3 %.
    EXPECT_NEAR(Stored("00003", "0000", 3), 87, 0.005);
}

// The operator double-clicks an employee and types at once: the first
// amount has the focus with its text selected, so the typed figure takes
// its place.
TEST_F(PayDataWindowTest, TheEditDialogTakesTheTypedAmountAtOnce)
{
    TfrmPayData* f = Open(0, true);
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    const int row = g->FindRow("eid", "00003");
    ASSERT_GT(row, 0);
    g->Row = 1;
    Modal.ExpectForm("TfrmEditPayDate", [](TForm& d) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(d);
        ASSERT_FALSE(e.Edits.empty());
        EXPECT_EQ(std::string(e.edtName->Text), "王芳");
        EXPECT_EQ(e.ActiveControl, static_cast<TControl*>(e.Edits[0]));
        karst::uitest::TypeText(&d, "7600");
        EXPECT_EQ(std::string(e.Edits[0]->Text), "7600");
        // Enter goes on amount by amount, each selected for a typed figure
        // to replace; only Enter after the last one saves.
        ASSERT_GE(e.Edits.size(), 2u);
        for (std::size_t i = 1; i < e.Edits.size(); ++i) {
            karst::uitest::PressKey(&d, VK_RETURN);
            karst::uitest::ProcessEvents();
            EXPECT_EQ(e.ModalResult(), mrNone) << "saved after amount " << i;
            EXPECT_EQ(QApplication::focusWidget(), e.Edits[i]->Widget()) << i;
            EXPECT_EQ(e.Edits[i]->SelText(), e.Edits[i]->Text()) << i;
        }
        karst::uitest::PressKey(&d, VK_RETURN);
    });
    const TRect cell = g->Grid()->CellRect(g->Columns->ColumnIndex("ename"), row);
    ASSERT_GT(cell.Right, cell.Left);
    karst::uitest::DoubleClick(g->Grid(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Stored("00003", "0001", 3), 7600);
    // 8600 - 560 leaves 3040 above the start: 10 % less 210.
    EXPECT_NEAR(Stored("00003", "0000", 3), 94, 0.005);
    EXPECT_NEAR(Num(g, "SFtotal", g->FindRow("eid", "00003")), 8600 - 560 - 94, 0.005);
}

// The clerk goes down the list entering each one's pay: after 修改 the
// employee just edited stays the current row (the reload put the first
// employee there, so the next 修改 opened 张伟 again), and an employee
// added with 增加职员 becomes current, ready for his pay.
TEST_F(PayDataWindowTest, TheEmployeeEditedOrAddedStaysCurrent)
{
    TfrmPayData* f = Open(0, true);
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    std::string opened;
    const auto editOnce = [&] {
        Modal.ExpectForm("TfrmEditPayDate", [&opened](TForm& d) {
            auto& e = dynamic_cast<TfrmEditPayDate&>(d);
            opened = std::string(e.edtName->Text);
            Click(e.btnOk);
        });
        Click(f->btnSave);
        Modal.Verify();
    };
    g->Row = g->FindRow("eid", "00006");
    editOnce();
    EXPECT_EQ(opened, "赵刚");
    EXPECT_EQ(g->Row, g->FindRow("eid", "00006"));
    editOnce();
    EXPECT_EQ(opened, "赵刚");

    ASSERT_EQ(DmExecuteSQL("insert into d_Employee (Id, ParId, PersonCode, FullName, Did) "
                           "values ('00099', '00000', '099', '新员工', '00002')"),
              1);
    PickRecord("00099", "新员工");
    Click(f->btnAddEmployee);
    ASSERT_GT(g->FindRow("eid", "00099"), 0);
    EXPECT_EQ(g->Row, g->FindRow("eid", "00099"));
    editOnce();
    EXPECT_EQ(opened, "新员工");
}

TEST_F(PayDataWindowTest, AnAllocatedMonthShowsItsStoredTaxAndCannotBeEdited)
{
    TfrmPayData* f = Open(2, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Period, "2");
    EXPECT_FALSE(f->btnSave->Enabled);
    EXPECT_FALSE(f->btnAddEmployee->Enabled);
    TVibGrid* g = f->GrdMain;
    for (const char* eid : {"00001", "00006"}) {
        SCOPED_TRACE(eid);
        const int row = g->FindRow("eid", eid);
        ASSERT_GT(row, 0);
        EXPECT_NEAR(Num(g, "0000", row), Stored(eid, "0000", 2), 0.005);
        EXPECT_NEAR(Num(g, "SFtotal", row),
                    Stored(eid, "0001", 2) + Stored(eid, "0003", 2) - Stored(eid, "0004", 2) - Stored(eid, "0000", 2),
                    0.005);
    }
}

// The first month of a new year: the year close keeps what the staff were
// paid in December, so January asks to take it over like any other month
// and then shows December's pay; the allocation and payment marks and a
// stopped employee's pay stay behind. It used to open empty and ask
// nothing: every employee had to be added and every amount typed again.
TEST_F(PayDataWindowTest, JanuaryOfTheNewYearInheritsDecember)
{
    const TProcNames names = {"@cMode", "@eid", "@payid", "@amount", "@Period"};
    const auto pay = [&](const char* mode, int period, const char* eid = "", const char* item = "", double amount = 0) {
        return DmExecuteProc("D_GZ_PayData;1", names,
                             {Variant(mode), Variant(eid), Variant(item), Variant(amount), Variant(std::to_string(period))});
    };
    const TProcNames info = {"@cMode", "@name", "@kind", "@deleted", "@tax", "@bid", "@id"};
    std::string bonus;
    // Each month takes over the month before, up to December, where one
    // allowance changes, a bonus is paid and 00005 leaves.
    for (int m = Period(); m <= 12; m = Period()) {
        ASSERT_EQ(pay("C", m), 0) << m;
        if (m == 12) {
            ASSERT_EQ(pay("W", 12, "00003", "0003", 1234.5), 1);
            ASSERT_EQ(pay("W", 12, "00003", "0000", 88), 1);
            ASSERT_EQ(pay("W", 12, "00005", "0001", 5300), 1);
            // A bonus paid in December only.
            ASSERT_EQ(DmExecuteProc("d_GZ_PayInfo;1", info, {Variant("A"), Variant("年终奖"), Variant("I"), Variant(0),
                                                              Variant(1), Variant(""), Variant("")}),
                      0);
            bonus = Scalar("select ID from d_GZ_PayItem where name = '年终奖'").toString();
            ASSERT_EQ(pay("W", 12, "00001", bonus.c_str(), 3000), 1);
            ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount)"
                                   " select '-1', '-1', StartDate, 1 from d_MonthProc where period = 12"),
                      1);
        }
        CloseMonth();
    }
    // 00006 is paid, and named nowhere else: he stays while a month of the
    // books holds his pay.
    const auto removeEmployee = [](const char* id) {
        return DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant("E"), Variant(id), Variant("")});
    };
    EXPECT_EQ(removeEmployee("00006"), -2);
    ASSERT_EQ(DmExecuteSQL("update d_Employee set deleted = 1 where Id = '00005'"), 1);
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    ASSERT_EQ(Period(), 1);
    LoadCurrentPeriod();
    EXPECT_EQ(Scalar("select count(*) from d_GZ_BaseSalary where Eid like '-%' or Eid = '00005'").toInt(), 0);
    EXPECT_EQ(pay("B", 12), 0);   // the new year's December has nothing before it
    // December kept for January is no month of the new books: the bonus,
    // paid in no month of them, can go before January takes it over.
    EXPECT_EQ(DmExecuteProc("d_GZ_PayInfo;1", info, {Variant("D"), Variant(""), Variant(""), Variant(0), Variant(0),
                                                      Variant(""), Variant(bonus)}),
              0);
    // So can an employee paid in no month of them, with his December.
    EXPECT_EQ(removeEmployee("00006"), 0);
    EXPECT_EQ(Scalar("select count(*) from d_GZ_BaseSalary where Eid = '00006'").toInt(), 0);

    TfrmPayData* f = Open(0, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Period, "1");
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 4 + 2);
    EXPECT_LT(g->FindRow("eid", "00005"), 1);
    EXPECT_LT(g->FindRow("eid", "00006"), 1);
    const int row = g->FindRow("eid", "00003");
    ASSERT_GT(row, 0);
    EXPECT_DOUBLE_EQ(Num(g, "0001", row), 7000);
    EXPECT_DOUBLE_EQ(Num(g, "0003", row), 1234.5);
    EXPECT_DOUBLE_EQ(Stored("00003", "0003", 1), 1234.5);
    // The tax is January's own, not December's 88: 8234.50 - 560 leaves
    // 2674.50 above the start amount, taxed at 3 %.
    EXPECT_NEAR(Num(g, "0000", row), 80.235, 0.006);
    EXPECT_TRUE(f->btnSave->Enabled);
    // Taken over once: January has pay now.
    EXPECT_EQ(pay("B", 1), 0);
    EXPECT_EQ(pay("C", 1), -3);
}

TEST_F(PayDataWindowTest, CancelledPeriodOpensNothing)
{
    Modal.ExpectForm("TfrmChoicePeriod", [](TForm& f) { Click(dynamic_cast<TfrmChoicePeriod&>(f).btnCancel); });
    EXPECT_FALSE(TOpenerTable::Instance().Open("OpenPayData"));
    EXPECT_EQ(Child<TfrmPayData>(), nullptr);
}

// The keyboard alone: Esc cancels the period choice, Enter in the list takes
// the period shown.
TEST_F(PayDataWindowTest, PeriodChoiceAnswersEscAndEnter)
{
    Modal.ExpectForm("TfrmChoicePeriod", [](TForm& f) { karst::uitest::PressKey(dynamic_cast<TfrmChoicePeriod&>(f).PeriodChoice, VK_ESCAPE); });
    EXPECT_FALSE(TOpenerTable::Instance().Open("OpenPayData"));
    Modal.Verify();
    std::string chosen;
    Modal.ExpectForm("TfrmChoicePeriod", [](TForm& f) {
        auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
        d.PeriodChoice->ItemIndex = 2;   // "2"
        karst::uitest::PressKey(d.PeriodChoice, VK_RETURN);
    });
    chosen = ChoosePeriod();
    Modal.Verify();
    EXPECT_EQ(chosen, "2");
}

} // namespace

namespace {

// March allocated from another workstation while the clerk has its pay
// open: 确定 in 修改工资数据 stored nothing and said nothing, the dialog
// staying open however often it was pressed. It now says why, closes, and
// the window shows March as it now stands, read-only.
TEST_F(PayDataWindowTest, AnEditOfAMonthAllocatedMeanwhileIsRefusedAloud)
{
    TfrmPayData* f = Open(0, true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->btnSave->Enabled);
    ASSERT_EQ(DmExecuteSQL("insert into d_GZ_BaseSalary (Eid, PayItemId, [Date], Amount) "
                           "values ('-1', '-1', '2026-03-01', 33437.88)"),
              1);
    TVibGrid* g = f->GrdMain;
    g->Row = g->FindRow("eid", "00003");
    ASSERT_GT(g->Row, 0);
    Modal.ExpectForm("TfrmEditPayDate", [this](TForm& d) {
        auto& e = dynamic_cast<TfrmEditPayDate&>(d);
        e.Edits[0]->Text = "7500";
        ExpectMsgDlg("本月工资已经分配或已经结账，不能再修改工资数据！");
        Click(e.btnOk);
        EXPECT_EQ(e.ModalResult, mrAbort);
    });
    Click(f->btnSave);
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Stored("00003", "0001", 3), 7000);
    EXPECT_FALSE(f->btnSave->Enabled);
    EXPECT_FALSE(f->btnAddEmployee->Enabled);
    EXPECT_FALSE(f->btnDelEmployee->Enabled);
    EXPECT_DOUBLE_EQ(Num(g, "0001", g->FindRow("eid", "00003")), 7000);
}

} // namespace
